/*
 * Builds an installation's record: recorded_choices turns the chosen language, mode, Firebird
 * version and shortcuts into the record's terms, and record_installation lists the run's kept tree
 * files and the configuration files found on disk, each keyed by its path inside the folder.
 */
#include "InstallRecording.h"

#include "InstallConfiguration.h"
#include "files/InstallFiles.h"
#include "files/LayoutManifest.h"
#include "liveupdate/liveUpdateTypes.h"

#include <QFileInfo>

InstallRecord::Choices recorded_choices(const TInstalation_info &info,
                                        const TActiveShortCuts &shortcuts, int firebird_version)
{
    InstallRecord::Choices choices;
    choices.language = language_code(info.Language);
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    // Only a client install records a server and a database path.
    const bool client = mode.Install_mode == imClient;
    choices.mode = client ? QStringLiteral("client") : QStringLiteral("server");
    if (client) {
        choices.server = mode.Server;
        choices.database_path = mode.Database_path;
    }
    choices.firebird_version = firebird_version;
    choices.shortcuts = shortcut_names(shortcuts);
    return choices;
}

InstallRecord record_installation(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                  const QString &install_folder, InstallRecord::Choices choices,
                                  const QString &service, const QString &version)
{
    InstallRecord record;
    record.written = QDateTime::currentDateTimeUtc();
    record.service = service;
    record.version = version;
    record.choices = std::move(choices);
    // Paths inside the folder, "/" between folders, whatever the system's separator.
    const auto inside = [&install_folder](const QString &path) {
        // Assumes each path starts with install_folder: with "C:\App\" (7 characters),
        // "C:\App\bin\x.dll" gives "bin/x.dll".
        return QString(path).mid(install_folder.size()).replace(u'\\', u'/');
    };
    for (const auto &job : jobs) {
        // Only file jobs that are kept, not refused and with no miss are recorded.
        if (!job->file || !job->keep || !job->refused.isEmpty() || !job->result.miss.isEmpty())
            continue;
        const QString target = job->target();
        record.files.insert(inside(target),
                            {*job->file->file_name, job->file->length,
                             job->sha256.isEmpty() ? sha256_of(target) : job->sha256,
                             job->version});
    }
    for (const QString &name : configuration_files()) {
        const QString path = install_folder + name;
        const QFileInfo written(path);
        if (!written.isFile())
            continue;
        // A configuration file also listed in the tree overwrites that entry's length and hash and
        // marks it as configuration, keeping its other fields.
        InstallRecord::File &file = record.files[name];
        file.length = written.size();
        file.sha256 = sha256_of(path);
        file.configuration = true;
    }
    return record;
}
