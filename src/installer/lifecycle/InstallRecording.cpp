/*
 * Turns an installation's choices into the strings its record keeps and back again, and builds the
 * record a run leaves behind: each file it kept, with its length and SHA-256, then the
 * configuration files it wrote. installed_choices() reverses recorded_choices() and refuses
 * anything this installer does not know. recorded_login_name() and installation_folders() read
 * names and folders back out of a record and the disk.
 */
#include "InstallRecording.h"

#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/LayoutManifest.h"
#include "installer/files/RecordedFile.h"
#include "installer/files/RemoteNames.h"
#include "installer/setup/InstallConfiguration.h"
#include "liveupdate/liveUpdateTypes.h"

#include "platform/VelmarError.h"

#include <QFileInfo>

InstallRecord::Choices recorded_choices(const TInstalation_info &info,
                                        const TActiveShortCuts &shortcuts, int firebird_version)
{
    InstallRecord::Choices choices;
    choices.language = language_code(info.Language);
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    const bool client = mode.Install_mode == imClient;
    choices.mode = client ? QStringLiteral("client") : QStringLiteral("server");
    // Only a client keeps its server and database path; a server's record leaves them empty.
    if (client) {
        choices.server = mode.Server;
        choices.database_path = mode.Database_path;
    }
    choices.firebird_version = firebird_version;
    choices.shortcuts = shortcut_names(shortcuts);
    return choices;
}

InstalledChoices installed_choices(const InstallRecord::Choices &choices,
                                   const QString &install_folder)
{
    const auto refuse = [](const QString &what) {
        return VelmarError(
            QStringLiteral("The installation's record names %1, which this installer "
                           "does not know.")
                .arg(what));
    };
    InstalledChoices installed;
    installed.info.install_folder = install_folder;
    const std::optional<TLanguage> language = language_from_code(choices.language);
    if (!language)
        throw refuse(QStringLiteral("the language \"%1\"").arg(choices.language));
    installed.info.Language = *language;
    TInstalation_mode_info &mode = installed.info.Instalation_mode_info;
    if (choices.mode == u"client") {
        // Whitespace alone counts as empty, so a client record must carry both values to be
        // accepted.
        if (choices.server.trimmed().isEmpty() || choices.database_path.trimmed().isEmpty())
            throw refuse(QStringLiteral("a client without its server and database path"));
        mode.Install_mode = imClient;
        mode.Server = choices.server;
        mode.Database_path = choices.database_path;
    } else if (choices.mode != u"server") {
        throw refuse(QStringLiteral("the mode \"%1\"").arg(choices.mode));
    }
    for (const QString &name : choices.shortcuts) {
        const std::optional<TActiveShortCut> shortcut = shortcut_from_name(name);
        if (!shortcut)
            throw refuse(QStringLiteral("the shortcut \"%1\"").arg(name));
        installed.shortcuts.insert(*shortcut);
    }
    // Only versions 2 and 4 are accepted; any other number is refused rather than passed on.
    if (choices.firebird_version != 2 && choices.firebird_version != 4)
        throw refuse(QStringLiteral("Firebird version %1").arg(choices.firebird_version));
    installed.firebird_version = choices.firebird_version;
    return installed;
}

QString recorded_login_name(const InstallRecord &record, int firebird_version)
{
    const QString listed =
        firebird_version == 4 ? QStringLiteral("LOGIN.FB4") : QStringLiteral("LOGIN.GDB");
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        const QString name = it.key().section(u'/', -1);
        // The match needs a site-data file that sits exactly one folder deep ("X/Y" but not
        // "X/Y/Z") and has a plain name. Its remote name's last component is compared with the
        // listed name, case ignored. The first match in key order wins, and its local name is what
        // is returned.
        if (is_site_data(it.key()) && it.key().count(u'/') == 1 && is_plain_remote_name(name)
            && last_path_component(it->remote).compare(listed, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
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
        // For example, with the folder "C:\V\", the target "C:\V\bin\a.dll" becomes "bin/a.dll".
        return QString(path).mid(install_folder.size()).replace(u'\\', u'/');
    };
    for (const auto &job : jobs) {
        // A job with no file, one not kept, one refused, or one whose result.miss is non-empty
        // leaves no entry.
        if (!job->file || !job->keep || !job->refused.isEmpty() || !job->result.miss.isEmpty())
            continue;
        const QString target = job->target();
        // A file kept as the installation had it takes its earlier record entry unchanged.
        if (job->as_installed) {
            record.files.insert(inside(target), *job->as_installed);
            continue;
        }
        record.files.insert(inside(target),
                            {*job->file->file_name, job->file->length,
                             job->sha256.isEmpty() ? sha256_of(target) : job->sha256,
                             job->version});
    }
    for (const QString &name : configuration_files()) {
        const QString path = install_folder + name;
        const QFileInfo written(path);
        // A configuration file the run did not write is left out of the record.
        if (!written.isFile())
            continue;
        // operator[] adds an entry when the tree had none, or overwrites the length and hash of an
        // existing one while keeping its other fields. Either way the entry is marked as
        // configuration.
        InstallRecord::File &file = record.files[name];
        file.length = written.size();
        file.sha256 = sha256_of(path);
        file.configuration = true;
    }
    return record;
}

QStringList installation_folders(const QString &install_folder, const QStringList &recorded,
                                 const QStringList &made)
{
    QStringList folders = recorded;
    for (const QString &path : made) {
        // A path that yields no relative name is dropped.
        if (const QString inside = DownloadJournal::relative(install_folder, path);
            !inside.isEmpty())
            folders << inside;
    }
    folders.removeDuplicates();
    // Any folder that is no longer a folder on disk is dropped, recorded ones included.
    folders.removeIf([&install_folder](const QString &folder) {
        return !QFileInfo(install_folder + folder).isDir();
    });
    return folders;
}
