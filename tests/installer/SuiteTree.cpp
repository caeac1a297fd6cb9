/*
 * Writes a fixed suite tree to disk, serves it through a mirror process, and checks an
 * installation against it. compare walks the suite's entries and expects each at the same path
 * with the same bytes, except the login database, which must appear as one renamed file. It then
 * compares the full sorted listing and finally the installation's record. ServedSuite owns the
 * temporary folders and the mirror: start runs once, renew runs before each test, and workFolder,
 * workPath and installFolder work only after renew.
 */
#include "SuiteTree.h"

#include "InstallTestSupport.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using InstallTestSupport::readFile;

namespace SuiteTree {

QString write(const QString &root)
{
    // Eleven files: mixed-case names, a 300001-byte and a 5000-byte pattern, an empty file,
    // Cyrillic names, and both login databases in DataBases.
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("a.txt"), "alpha\r\n"},
        {QStringLiteral("B.bin"), TestSupport::pattern(300001)},
        {QStringLiteral("empty.dat"), QByteArray()},
        {QStringLiteral("midas.dll"), "MZ runtime library of the sample"},
        {QStringLiteral("DataBases/login.gdb"), TestSupport::pattern(5000)},
        {QStringLiteral("DataBases/LOGIN.FB4"), "firebird 4 login database"},
        {QStringLiteral("Options/Languages/bg/information.ini"),
         "[settings]\r\nlanguage=Български\r\n"},
        {QStringLiteral("Options/Languages/en/information.ini"),
         "[settings]\r\nlanguage=English\r\n"},
        {QStringLiteral("Options/Languages/ru/information.ini"),
         "[settings]\r\nlanguage=Русский\r\n"},
        {QStringLiteral("Level1/Level2/deep.txt"), "deep"},
        {QStringLiteral("Кирилица/файл.txt"), "unicode names"},
    };
    for (const auto &[relative, bytes] : files) {
        // Stops at the first file that cannot be written and names it.
        if (!InstallTestSupport::writeFile(root + u'/' + relative, bytes))
            return QStringLiteral("cannot write %1").arg(relative);
    }
    // Level3 holds nothing, so an installation must reproduce an empty folder.
    if (!QDir().mkpath(root + QStringLiteral("/Level1/Level2/Level3")))
        return QStringLiteral("cannot create the empty folder");
    return QString();
}

QStringList entries(const QString &folder)
{
    QStringList found;
    // Folders are listed as well as files, hidden ones included, so an empty folder appears too.
    // Paths are relative with forward slashes and sorted case-sensitively.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// The installation's record names every file of `entries` (but itself) as it is on the disk,
// and nothing else; the configuration and language files as the installer's.
static QString compare_record(const QString &installed, const QStringList &entries)
{
    std::optional<InstallRecord> record;
    try {
        // A VelmarError while reading becomes the reported difference; an empty optional means the
        // installation has no record.
        record = InstallRecord::read(installed + u'/');
    } catch (const VelmarError &error) {
        return error.message();
    }
    if (!record)
        return QStringLiteral("no record of the installation");
    qsizetype files = 0;
    for (const QString &relative : entries) {
        const QString path = installed + u'/' + relative;
        // Only regular files other than the record itself are counted and checked; folders are
        // skipped.
        if (relative == InstallRecord::FileName || !QFileInfo(path).isFile())
            continue;
        ++files;
        const InstallRecord::File file = record->files.value(relative);
        const QByteArray bytes = readFile(path);
        if (file.length != bytes.size()
            || file.sha256 != QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
            return QStringLiteral("the record has %1 otherwise").arg(relative);
        // Configuration files are those whose names start with VelmarStart, plus the language
        // file. Only these may carry the flag, and every other file must have a remote name.
        const bool configuration = relative.startsWith(u"VelmarStart")
                                   || relative == u"Language/information.ini";
        if (file.configuration != configuration || (!configuration && file.remote.isEmpty()))
            return QStringLiteral("the record has %1 as of the wrong kind").arg(relative);
    }
    // Every file on disk was found in the record, so an equal count means the record names nothing
    // else.
    if (record->files.size() != files)
        return QStringLiteral("the record names %1 files, %2 are there")
            .arg(record->files.size())
            .arg(files);
    return QString();
}

QString compare(const QString &root, const QString &installed, int firebird_version,
                QString *loginName)
{
    static const QRegularExpression LoginName(QStringLiteral("^Login_[0-9]{7}\\.vs$"));
    // Version 2 keeps LOGIN.GDB and any other version keeps LOGIN.FB4; the suite's lower-case
    // login.gdb still matches through toUpper.
    const QString kept =
        firebird_version == 2 ? QStringLiteral("LOGIN.GDB") : QStringLiteral("LOGIN.FB4");
    // The configuration and language entries the installer writes itself, expected in addition to
    // the suite's entries.
    QStringList expected = {QStringLiteral("Language"), QStringLiteral("Language/information.ini"),
                            QStringLiteral("VelmarStart.ini"), QStringLiteral("VelmarStart_.ini")};
    for (const QString &relative : entries(root)) {
        const QFileInfo source(root + u'/' + relative);
        const QString upper = source.fileName().toUpper();
        // Non-login entries, folders included, are expected at the same path, and only files have
        // their bytes compared.
        if (upper != u"LOGIN.GDB" && upper != u"LOGIN.FB4") {
            expected << relative;
            if (source.isFile()
                && readFile(source.filePath()) != readFile(installed + u'/' + relative))
                return QStringLiteral("%1 differs").arg(relative);
            continue;
        }
        // The other version's database is never added to the expected list, so an installed copy
        // of it makes the listing check fail.
        if (upper != kept)
            continue;
        const QString folder = QFileInfo(relative).path();
        // A database at the top level has the folder ".", so no prefix is added.
        const QString prefix = folder == u"." ? QString() : folder + u'/';
        const QStringList candidates =
            QDir(installed + u'/' + folder).entryList({QStringLiteral("Login_*")}, QDir::Files);
        // Exactly one Login_* file must be present. For example, with version 2,
        // DataBases/login.gdb must be installed as DataBases/Login_ plus seven digits plus .vs,
        // with the same bytes.
        if (candidates.size() != 1 || !LoginName.match(candidates.first()).hasMatch())
            return QStringLiteral("no single login database in %1: %2")
                .arg(folder, candidates.join(u' '));
        if (readFile(source.filePath()) != readFile(installed + u'/' + prefix + candidates.first()))
            return QStringLiteral("the login database differs");
        // The renamed database takes the source file's place in the expected listing.
        expected << prefix + candidates.first();
        if (loginName)
            *loginName = candidates.first();
    }
    expected << InstallRecord::FileName;
    expected.sort();
    // Where the system lists installed programs, the programs that remove the installation
    // are beside it, none of its files.
    QStringList actual = entries(installed);
    actual.removeIf([](const QString &entry) {
        return entry == UninstallerFolder || entry.startsWith(UninstallerFolder + u'/');
    });
    // Both listings are sorted, so any extra, missing or renamed entry makes them differ; both are
    // printed in full.
    if (actual != expected) {
        return QStringLiteral("installed %1\nexpected  %2")
            .arg(actual.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
    }
    // The record is checked against the installed entries only once the listing has matched.
    return compare_record(installed, actual);
}

ServedSuite::ServedSuite() = default;
ServedSuite::~ServedSuite() = default;

QString ServedSuite::start()
{
    // Both folders live inside m_dir, which exists as long as the object does.
    m_root = m_dir.filePath(QStringLiteral("suite"));
    m_program = m_dir.filePath(QStringLiteral("program"));
    const QString written = write(m_root);
    if (!written.isEmpty())
        return written;
    if (!QDir().mkpath(m_program))
        return QStringLiteral("cannot create %1").arg(m_program);
    // The mirror serves m_root; if it is not ready, its output is returned as the failure.
    m_mirror = ServerProcess::mirror(m_root);
    return m_mirror->isReady() ? QString() : m_mirror->output();
}

QUrl ServedSuite::url() const
{
    // Empty until start has created the mirror.
    return m_mirror ? m_mirror->url() : QUrl();
}

void ServedSuite::renew()
{
    const QString configuration = m_program + QStringLiteral("/velmarsoft.conf");
    // A folder with the configuration's name may be in the way, so it is removed recursively
    // before the file removal.
    QDir(configuration).removeRecursively();
    QFile::remove(configuration);
    QFile::remove(m_program + QStringLiteral("/velmar_install.ini"));
    // Replacing the pointer destroys the previous test's work folder together with its contents.
    m_work = std::make_unique<QTemporaryDir>();
}

QString ServedSuite::workFolder() const
{
    // renew must have been called first, because m_work is null until then.
    Q_ASSERT(m_work);
    return m_work->path();
}

QString ServedSuite::workPath(const QString &relative) const
{
    Q_ASSERT(m_work);
    return m_work->filePath(relative);
}

} // namespace SuiteTree
