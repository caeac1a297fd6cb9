#pragma once

#include "installer/fetch/FileJob.h"
#include "installer/files/InstallRecord.h"
#include "installer/shared/firebird_metadata.h"

#include <memory>
#include <vector>

// The choices of an installation as its record keeps them.
InstallRecord::Choices recorded_choices(const TInstalation_info &info,
                                        const TActiveShortCuts &shortcuts, int firebird_version);

// The choices an installation was made with, as a run that updates or repairs it takes them
// from its record (`install_folder` ends with a separator). Raises VelmarError for choices that
// are none of this installer's.
struct InstalledChoices
{
    TInstalation_info info;
    TActiveShortCuts shortcuts;
    int firebird_version = 2;
};
InstalledChoices installed_choices(const InstallRecord::Choices &choices,
                                   const QString &install_folder);

// The name the installation keeps its login database of `firebird_version` under, as its record
// names it; empty when it names none.
QString recorded_login_name(const InstallRecord &record, int firebird_version);

// The record of the installation a run has just made in `install_folder` (which ends with a
// separator): each file of the tree it keeps, as it came (its SHA-256 as it arrived, or from
// the disk for one an interrupted run left and the service confirmed; as recorded before for
// one kept as the installation had it), then the configuration files as the run wrote them.
// Reads the files it has no SHA-256 of.
InstallRecord record_installation(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                  const QString &install_folder, InstallRecord::Choices choices,
                                  const QString &service, const QString &version);

// The folders an installation in `install_folder` made, as its record keeps them (relative,
// "/" between folders) and as they are there still: those its record names already
// (`recorded`) and those this run made (`made`, absolute); the installation folder and those
// above it are none of the installation's.
QStringList installation_folders(const QString &install_folder, const QStringList &recorded,
                                 const QStringList &made);
