#pragma once

#include "FileJob.h"
#include "files/InstallRecord.h"
#include "firebird_metadata.h"

#include <memory>
#include <vector>

// The choices of an installation as its record keeps them.
InstallRecord::Choices recorded_choices(const TInstalation_info &info,
                                        const TActiveShortCuts &shortcuts, int firebird_version);

// The record of the installation a run has just made in `install_folder` (which ends with a
// separator): each file of the tree it keeps, as it came (its SHA-256 as it arrived, or from
// the disk for one an interrupted run left and the service confirmed), then the configuration
// files as the run wrote them. Reads the files it has no SHA-256 of.
InstallRecord record_installation(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                  const QString &install_folder, InstallRecord::Choices choices,
                                  const QString &service, const QString &version);
