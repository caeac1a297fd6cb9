#include "FaultServer.h"
#include "FileKinds.h"
#include "InstallTestSupport.h"
#include "ServerProcess.h"
#include "SuiteTree.h"
#include "TestSupport.h"
#include "installer/fetch/FileFetch.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "installer/files/RemoteNames.h"
#include "installer/files/TargetFile.h"
#include "installer/report/InstallerTexts.h"
#include "installer/run/InstallProgram.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/liveUpdate.h"
#include "platform/FolderLock.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

using namespace std::chrono_literals;
using namespace InstallTestSupport;
using Outcome = TInstallProgram::Outcome;

Q_DECLARE_METATYPE(FaultServer::Reply)
Q_DECLARE_METATYPE(dir_info)

namespace {

struct Message
{
    ProgressCode code;
    qint64 value;
    QString text;

    bool operator==(const Message &) const = default;
};

char *toString(const Message &message)
{
    return QTest::toString(
        QStringLiteral("(%1, %2, \"%3\")")
            .arg(int(message.code))
            .arg(message.value)
            .arg(message.text));
}

// Every key of an INI file as "section/key=value", in the file's order.
QStringList keysOf(const QString &path)
{
    QStringList keys;
    QString section;
    const QByteArray bytes = readFile(path);
    QStringDecoder decode(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    for (const QString &line : QString(decode(bytes)).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'['))
            section = trimmed.mid(1, trimmed.size() - 2);
        else if (const qsizetype equals = trimmed.indexOf(u'='); equals > 0)
            keys << section + u'/' + trimmed.left(equals).trimmed() + u'='
                        + trimmed.mid(equals + 1).trimmed();
    }
    return keys;
}

// The offsets the get_stream requests asked for, in order.
QList<qint64> streamOffsets(const FaultServer &server)
{
    static const QRegularExpression Offset(QStringLiteral("<(?:\\w+:)?offset>([0-9]+)<"));
    QList<qint64> offsets;
    for (const FaultServer::Request &request : server.requests()) {
        const QRegularExpressionMatch match = Offset.match(QString::fromUtf8(request.body));
        if (match.hasMatch())
            offsets << match.captured(1).toLongLong();
    }
    return offsets;
}

// The file a get_stream request asks for and from where; no name for other requests.
std::pair<QString, qint64> streamRequest(const FaultServer::Request &request)
{
    static const QRegularExpression Name(QStringLiteral("<(?:\\w+:)?file_name>([^<]*)<"));
    static const QRegularExpression Offset(QStringLiteral("<(?:\\w+:)?offset>([0-9]+)<"));
    const QString body = QString::fromUtf8(request.body);
    return {Name.match(body).captured(1), Offset.match(body).captured(1).toLongLong()};
}

// A listed file whose bytes are its own remote name, as served by answerFromNames().
file_information namedFile(const QString &name)
{
    return remoteFile(name, name.toUtf8().size());
}

// Answers the listing with `tree` and each chunk with the bytes of the file's remote name.
std::function<FaultServer::Reply(const FaultServer::Request &)>
answerFromNames(const dir_info &tree)
{
    return [tree](const FaultServer::Request &request) {
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        return chunkReply(name.toUtf8().mid(offset));
    };
}

// Answers the listing with `tree` and each chunk with the bytes of `data` it asks for: a tree of
// one file.
std::function<FaultServer::Reply(const FaultServer::Request &)>
answerFromBytes(const dir_info &tree, const QByteArray &data)
{
    return [tree, data](const FaultServer::Request &request) {
        static const QRegularExpression Count(QStringLiteral("<(?:\\w+:)?count>([0-9]+)<"));
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        const qint64 count = Count.match(QString::fromUtf8(request.body)).captured(1).toLongLong();
        return chunkReply(data.mid(offset, count));
    };
}

// A service of one large file, "large.bin", sent in the chunks asked for.
struct LargeFileService
{
    static constexpr qint64 Length = 9 * 1024 * 1024;
    const QByteArray data = TestSupport::pattern(Length);
    const dir_info tree = remoteFolder(QString(), {remoteFile(u"large.bin"_qs, Length)});
    FaultServer server;

    LargeFileService()
    {
        server.setKeepAlive(true);
        server.setAnswer(answerFromBytes(tree, data));
    }
};

// Checks that the messages after the start (ClockStart, OverallPercent 0, OverallMaximum 100)
// follow the files in `lines`: each file's line, its bar from 0 to 100, the overall bar never
// going back and ending full.
void checkProgress(const QList<Message> &messages, const QStringList &lines)
{
    QCOMPARE(messages.first(), (Message{ProgressCode::ClockStart, 0, QString()}));
    QCOMPARE(messages.at(1), (Message{ProgressCode::OverallPercent, 0, QString()}));
    QCOMPARE(messages.at(2), (Message{ProgressCode::OverallMaximum, 100, QString()}));
    QCOMPARE(messages.last(), (Message{ProgressCode::ClockStop, 0, QString()}));

    QStringList shown;
    qint64 overall = 0;
    qint64 file = -1; // the current file's last percentage
    for (qsizetype i = 3; i + 1 < messages.size(); ++i) {
        const Message &message = messages[i];
        switch (message.code) {
        case ProgressCode::FileText:
            // Each file starts at 0 and the one before it ended at 100.
            if (file >= 0)
                QCOMPARE(file, 100);
            shown << message.text;
            QCOMPARE(messages.at(i + 1), (Message{ProgressCode::FilePercent, 0, QString()}));
            break;
        case ProgressCode::FilePercent:
            QVERIFY(message.value >= 0 && message.value <= 100);
            file = message.value;
            break;
        case ProgressCode::OverallPercent:
            QVERIFY(message.value >= overall);
            overall = message.value;
            break;
        default:
            QFAIL(toString(message));
        }
    }
    QCOMPARE(file, 100);
    QCOMPARE(shown, lines);
    QCOMPARE(overall, 100);
}

// One worker run as the main form runs it: progress handled on this thread, and the outcome
// read once the worker has finished.
class Installation : public QObject
{
    Q_OBJECT

public:
    Installation(const TInstalation_info &info, const QUrl &url, int firebird_version = 2,
                 TActiveShortCuts shortcuts = default_active_shortcuts(),
                 std::chrono::milliseconds timeout = 10s)
        : m_info(info)
        , m_firebird_version(firebird_version)
        , m_shortcuts(shortcuts)
    {
        service = LiveUpdateSettings::defaults();
        service.url = url.toString();
        service.idleTimeout = timeout;
        create();
    }

    ~Installation() override
    {
        if (!finished) {
            worker->stop();
            if (!waitForEnd())
                qFatal("the worker does not end after stop()");
        }
    }

    // Call before start(): the worker is made anew for it.
    void setConnections(int connections)
    {
        service.connections = connections;
        create();
    }
    void start() { worker->start(); }
    // Runs this thread's events, progress messages among them, until the worker has ended.
    bool waitForEnd()
    {
        QEventLoop loop;
        connect(this, &Installation::ended, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!finished)
            loop.exec();
        return finished;
    }
    bool run()
    {
        start();
        return waitForEnd();
    }

    QList<ProgressCode> codes() const
    {
        QList<ProgressCode> codes;
        for (const Message &message : messages)
            codes << message.code;
        return codes;
    }

    LiveUpdateSettings service;
    std::unique_ptr<TInstallProgram> worker;
    QList<Message> messages;
    std::function<void(const Message &)> onMessage;
    bool finished = false;
    Outcome outcome = Outcome::Running;
    QString failure;
    QStringList misses; // TInstallEnding::misses
    QStringList notRun;
    QStringList logged;
    QList<std::pair<qint64, qint64>> counts; // received(): bytes, total

signals:
    void ended();

private:
    void create()
    {
        const TInstallerTexts &texts = installer_texts(m_info.Language);
        worker = std::make_unique<TInstallProgram>(m_info, m_shortcuts, m_firebird_version,
                                                   texts.msg_downloading,
                                                   texts.msg_cannot_create_folder, service);
        connect(worker.get(), &TInstallProgram::progress, this, &Installation::record,
                Qt::DirectConnection);
        connect(
            worker.get(), &TInstallProgram::received, this,
            [this](qint64 bytes, qint64 total) {
                counts.append({bytes, total});
            },
            Qt::QueuedConnection);
        // Queued like the end below, so every line is in before the end is marked.
        connect(
            worker.get(), &TInstallProgram::logged, this,
            [this](const QString &line) { logged.append(line); }, Qt::QueuedConnection);
        connect(
            worker.get(), &QThread::finished, this,
            [this] {
                const TInstallEnding ending = worker->ending();
                outcome = ending.outcome;
                failure = ending.failure;
                misses = ending.misses;
                notRun = ending.steps_not_run;
                finished = true;
                emit ended();
            },
            Qt::QueuedConnection);
    }

    const TInstalation_info m_info;
    const int m_firebird_version;
    const TActiveShortCuts m_shortcuts;

private slots:
    void record(ProgressCode code, qint64 value, const QString &text)
    {
        messages.append({code, value, text});
        if (onMessage)
            onMessage(messages.constLast());
    }
};

} // namespace

class tst_InstallProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void installsTheSuite_data();
    void installsTheSuite();
    void recordThatCannotBeWrittenIsTold();
    void progressFollowsTheProtocol_data();
    void progressFollowsTheProtocol();
    void keepsOtherKeysOfTheStartFiles();
    void unreachableServiceEndsQuietly();
    void folderThatCannotBeCreated_data();
    void folderThatCannotBeCreated();
    void folderThatCannotBeLocked();
    void runStateThatIsNotTheRunsOwn_data();
    void runStateThatIsNotTheRunsOwn();
    void stopEndsTheInstallation_data();
    void stopEndsTheInstallation();
    void recoversFromFaults_data();
    void recoversFromFaults();
    void keepsConnectionsAlive();
    void fullMirrorIsWaitedOut();
    void barsMoveWhileAChunkArrives();
    void requestsInFlight_data();
    void requestsInFlight();
    void stopWithRequestsInFlight();
    void holderMayDeleteAStoppedWorker();
    void refusesNamesLeavingTheFolder_data();
    void refusesNamesLeavingTheFolder();
    void collidingNamesAreNotInstalled_data();
    void collidingNamesAreNotInstalled();
    void linksAreNotWrittenThrough_data();
    void linksAreNotWrittenThrough();
    void folderThatCannotBeMadeSkipsOnlyItsFiles();
    void longNamesInstall();
    void filesKeptFromAnInterruptedRunAreNotFetched();
    void layoutTurnsTheCopyOnlyOnceEverythingCame();
    void updateKilledInALargeFileTakesItUp();
    void receivedCountsOnlyWhatArrives_data();
    void receivedCountsOnlyWhatArrives();
    void fileThatChangesWhileFetchedStartsOver_data();
    void fileThatChangesWhileFetchedStartsOver();
    void fileOfAnotherLengthIsNotInstalled_data();
    void fileOfAnotherLengthIsNotInstalled();
    void fullDiskLeavesNoHalfFile_data();
    void fullDiskLeavesNoHalfFile();
    void noRoomIsSaidBeforeTheFirstByte_data();
    void noRoomIsSaidBeforeTheFirstByte();
    void programFolderThatTakesNoFilesIsSaidBeforeTheFirstByte();
    void givesUpWithoutProgress();
    void givesUpOnTimeWhenTheServiceStalls_data();
    void givesUpOnTimeWhenTheServiceStalls();
    void listingIsAskedForAgain_data();
    void listingIsAskedForAgain();
    void postInstallLogLines_data();
    void postInstallLogLines();

private:
    TInstalation_info serverInstallation(TLanguage language = lBulgara) const;
    // An installation folder that already holds the language files, for trees without them.
    QString folderWithLanguages() const;

    SuiteTree::ServedSuite m_served;
};

void tst_InstallProgram::initTestCase()
{
    const QString failure = m_served.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ProgramFolder::setOverride(m_served.programFolder());
}

void tst_InstallProgram::cleanupTestCase()
{
    ProgramFolder::setOverride(QString());
}

void tst_InstallProgram::init()
{
    m_served.renew();
}

TInstalation_info tst_InstallProgram::serverInstallation(TLanguage language) const
{
    TInstalation_info info;
    info.install_folder = m_served.installFolder() + u'/';
    info.Language = language;
    return info;
}

QString tst_InstallProgram::folderWithLanguages() const
{
    const QString folder = m_served.installFolder() + u'/';
    writeFile(folder + u"Options/Languages/bg/information.ini"_qs, "[settings]\nlanguage=bg\n");
    return folder;
}

void tst_InstallProgram::installsTheSuite_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("firebird");
    QTest::addColumn<quint16>("shortcuts");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("databasePath");
    QTest::addColumn<int>("connections");

    QTest::newRow("server-bulgarian")
        << int(imServer) << int(lBulgara) << 2 << quint16(0x0023) << QString() << QString() << 4;
    QTest::newRow("server-bulgarian-one-connection")
        << int(imServer) << int(lBulgara) << 2 << quint16(0x0023) << QString() << QString() << 1;
    QTest::newRow("client-english")
        << int(imClient) << int(lEnglish) << 2 << quint16(0x1FFF) << u" 10.0.0.5 "_qs
        << u"C:\\Program Files\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb"_qs << 8;
    QTest::newRow("server-russian-firebird-4")
        << int(imServer) << int(lRussian) << 4 << quint16(0) << QString() << QString() << 4;
}

void tst_InstallProgram::installsTheSuite()
{
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(int, firebird);
    QFETCH(quint16, shortcuts);
    QFETCH(QString, server);
    QFETCH(QString, databasePath);
    QFETCH(int, connections);

    TInstalation_info info;
    // A folder whose parents do not exist yet, with a space in its name.
    // As the form passes it: native separators, ending with one.
    info.install_folder = QDir::toNativeSeparators(m_served.workPath(u"Program Files/Velmar 6"_qs))
                          + QDir::separator();
    info.Language = TLanguage(language);
    info.Instalation_mode_info = {TInstall_mode(mode), server, databasePath};
    Installation installation(info, m_served.url(), firebird,
                              TActiveShortCuts::fromBits(shortcuts));
    installation.setConnections(connections);
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    QVERIFY2(installation.failure.isEmpty(), qPrintable(installation.failure));

    QString login;
    const QString difference =
        SuiteTree::compare(m_served.root(), info.install_folder, firebird, &login);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const QString loginDb = mode == imServer
                                ? info.install_folder + u"DataBases"_qs + QDir::separator() + login
                                : server + u':' + databasePath;
    QCOMPARE(keysOf(m_served.programFolder() + u"/velmarsoft.conf"_qs),
             QStringList{u"Configuration/Firebird_version="_qs + QString::number(firebird)});
    const QStringList loginKeys = {u"Settings/LoginDB_1="_qs + loginDb.trimmed(),
                                   u"Settings/LoginDB="_qs + loginDb.trimmed(),
                                   u"Settings/ActiveServer=1"_qs};
    QCOMPARE(keysOf(info.install_folder + u"VelmarStart_.ini"_qs), loginKeys);
    QStringList startKeys = loginKeys;
    startKeys << u"Settings/set_desktop_icons=1"_qs << u"Settings/Show=0"_qs;
    const QStringList names = installationKeys();
    for (int bit = 0; bit < names.size(); ++bit)
        startKeys << u"installation/"_qs + names[bit] + u'='
                         + QString::number((shortcuts >> bit) & 1);
    QCOMPARE(keysOf(info.install_folder + u"VelmarStart.ini"_qs), startKeys);
    // The server address and path are kept as typed, blanks included.
    QCOMPARE(
        ProfileIni(info.install_folder + u"VelmarStart.ini"_qs).find(u"Settings"_qs, u"LoginDB"_qs),
        mode == imServer ? loginDb : u"10.0.0.5 :"_qs + databasePath);

    const QString code = language_code(TLanguage(language));
    QCOMPARE(readFile(info.install_folder + u"Language/information.ini"_qs),
             readFile(m_served.root() + u"/Options/Languages/"_qs + code + u"/information.ini"_qs));

    // The record keeps the choices as the options name them, and where the files came from.
    const std::optional<InstallRecord> record = InstallRecord::read(info.install_folder);
    QVERIFY(record);
    QCOMPARE(record->choices.language, code);
    QCOMPARE(record->choices.mode, mode == imServer ? u"server"_qs : u"client"_qs);
    QCOMPARE(record->choices.server, mode == imServer ? QString() : server);
    QCOMPARE(record->choices.database_path, mode == imServer ? QString() : databasePath);
    QCOMPARE(record->choices.firebird_version, firebird);
    QStringList chosen;
    for (int bit = 0; bit < names.size(); ++bit) {
        if ((shortcuts >> bit) & 1)
            chosen << names[bit];
    }
    QCOMPARE(record->choices.shortcuts, chosen);
    QCOMPARE(record->service, m_served.url().toString());
    QVERIFY(qAbs(record->written.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    QCOMPARE(record->files.value(u"DataBases/"_qs + login).remote,
             firebird == 2 ? u"DataBases\\login.gdb"_qs : u"DataBases\\LOGIN.FB4"_qs);
}

// The suite is installed all the same when its record cannot be written, and the person is told.
void tst_InstallProgram::recordThatCannotBeWrittenIsTold()
{
    const TInstalation_info info = serverInstallation();
    QVERIFY(QDir().mkpath(info.install_folder + InstallRecord::FileName));
    Installation installation(info, m_served.url());
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(installation.notRun.filter(InstallRecord::FileName).size(), 1);
    QVERIFY2(installation.notRun.filter(InstallRecord::FileName).constFirst().startsWith(u"Cannot write "_qs),
             qPrintable(installation.notRun.join(u'\n')));
    QVERIFY(QFileInfo(info.install_folder + InstallRecord::FileName).isDir());
}

void tst_InstallProgram::progressFollowsTheProtocol_data()
{
    QTest::addColumn<bool>("busyHolder");
    QTest::newRow("holder-keeps-up") << false;
    // The holder takes long over the first file's line: the worker goes on meanwhile, and what
    // it has to tell waits for the holder, all of it and in order.
    QTest::newRow("busy-holder") << true;
}

void tst_InstallProgram::progressFollowsTheProtocol()
{
    QFETCH(bool, busyHolder);
    // The suite and a folder of many small files, more than a batch of messages would hold.
    const QString tree = m_served.workPath(u"tree"_qs);
    QVERIFY(SuiteTree::write(tree).isEmpty());
    for (int i = 0; i < 300; ++i)
        QVERIFY(writeFile(tree + u"/Many/file%1.txt"_qs.arg(i), QByteArray::number(i)));
    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    // The files in the order the service lists them: each folder's files, then its folders.
    QStringList lines;
    QString last; // the last file's path in the installation folder
    std::function<void(const dir_info &, const QString &)> walk = [&](const dir_info &folder,
                                                                      const QString &path) {
        for (const file_information &file : *folder.files) {
            const QString name = file.file_name->split(u'\\').constLast();
            lines << u"Сваляне на "_qs + name;
            last = path + name;
        }
        for (const dir_info &subfolder : *folder.directories)
            walk(subfolder, path + *subfolder.name_ + u'/');
    };
    const TInstalation_info info = serverInstallation();
    walk(get_live_update_service(false, mirror->url().toString())->get_install_files_information(),
         info.install_folder);

    Installation installation(info, mirror->url());
    bool cameMeanwhile = false;
    if (busyHolder) {
        installation.onMessage = [&](const Message &message) {
            if (message.code != ProgressCode::FileText || message.text != lines.first())
                return;
            // Without taking this thread's events: the holder is busy.
            for (QDeadlineTimer deadline(10s); !cameMeanwhile && !deadline.hasExpired();) {
                std::this_thread::sleep_for(10ms);
                cameMeanwhile = QFileInfo::exists(last);
            }
        };
    }
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    checkProgress(installation.messages, lines);
    QCOMPARE(cameMeanwhile, busyHolder);
}

void tst_InstallProgram::keepsOtherKeysOfTheStartFiles()
{
    const TInstalation_info info = serverInstallation();
    QVERIFY(writeFile(info.install_folder + u"VelmarStart.ini"_qs,
                      "[Settings]\r\nLoginDB=old\r\nOther=kept\r\n[Mine]\r\nx=1\r\n"));
    Installation installation(info, m_served.url());
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    const ProfileIni start(info.install_folder + u"VelmarStart.ini"_qs);
    QVERIFY(start.readString(u"Settings"_qs, u"LoginDB"_qs).contains(u"Login_"));
    QCOMPARE(start.readString(u"Settings"_qs, u"Other"_qs), u"kept"_qs);
    QCOMPARE(start.readString(u"Mine"_qs, u"x"_qs), u"1"_qs);
}

void tst_InstallProgram::unreachableServiceEndsQuietly()
{
    TInstalation_info info = serverInstallation();
    info.install_folder = m_served.workPath(u"new/parents/inst"_qs) + u'/';
    Installation installation(info, closedPort());
    QVERIFY(installation.run());
    QCOMPARE(installation.codes(), (QList{ProgressCode::ClockStart, ProgressCode::ClockStop}));
    QCOMPARE(installation.outcome, Outcome::TreeNotFetched);
    QVERIFY(!installation.failure.isEmpty());
    // The installation folder, which comes first, goes again, and its parents the run made,
    // up to the folder that was there.
    QVERIFY(!QFileInfo::exists(info.install_folder));
    QCOMPARE(SuiteTree::entries(m_served.workFolder()), QStringList());
    QVERIFY(!QFile::exists(m_served.programFolder() + u"/velmarsoft.conf"_qs));
}

void tst_InstallProgram::folderThatCannotBeCreated_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");
    QTest::newRow("bulgarian") << int(lBulgara) << u"Не може да се създаде папката"_qs;
    QTest::newRow("english") << int(lEnglish) << u"Folder could not be created"_qs;
}

void tst_InstallProgram::folderThatCannotBeCreated()
{
    QFETCH(int, language);
    QFETCH(QString, message);

    // A file where a parent folder should be stops even an administrator.
    QVERIFY(writeFile(m_served.workPath(u"file"_qs), "x"));
    TInstalation_info info = serverInstallation(TLanguage(language));
    info.install_folder = m_served.workPath(u"file/Velmar 6"_qs) + u'/';
    Installation installation(info, m_served.url());
    QVERIFY(installation.run());
    // The folder, then the system's reason.
    QCOMPARE(installation.codes(),
             (QList{ProgressCode::ClockStart, ProgressCode::Error, ProgressCode::ClockStop}));
    const QString said = installation.messages[1].text;
    const QString prefix = message + u' ' + info.install_folder + u": "_qs;
    QVERIFY2(said.startsWith(prefix) && said.size() > prefix.size(), qPrintable(said));
    QCOMPARE(installation.outcome, Outcome::FolderNotCreated);
}

void tst_InstallProgram::folderThatCannotBeLocked()
{
    // A folder whose path leaves no room for the lock's name: the system refuses the lock for
    // a reason that is neither another run nor the folder's permissions.
    QString folder = m_served.workPath(u"long"_qs);
    while (folder.size() < 4060)
        folder += u'/' + QString(std::min<qsizetype>(200, 4080 - folder.size()), u'd');
    if (!QDir().mkpath(folder))
        QSKIP("This system makes no folder of so long a path.");
    FolderLock probe(folder + u"/.velmar_install.lock"_qs);
    if (probe.lock() != FolderLock::Result::Failed)
        QSKIP("This system locks a file of so long a path or says why it does not.");

    TInstalation_info info = serverInstallation();
    info.install_folder = folder + u'/';
    Installation installation(info, m_served.url());
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::FolderNotCreated);
    QCOMPARE(installation.codes(),
             (QList{ProgressCode::ClockStart, ProgressCode::Error, ProgressCode::ClockStop}));
    const QString said = installation.messages[1].text;
    QVERIFY2(said.startsWith(u"Cannot lock the folder %1 against other installations: "_qs.arg(
                 info.install_folder)),
             qPrintable(said));
}

void tst_InstallProgram::runStateThatIsNotTheRunsOwn_data()
{
    QTest::addColumn<QString>("name"); // of the run's state in the folder
    QTest::addColumn<QString>("kind"); // what stands there
    QTest::addColumn<QString>("said"); // the failure, at its start; empty: installed

    const QString lock = u".velmar_install.lock"_qs;
    const QString journal = u".velmar_install.journal"_qs;
    // A power loss may leave a lock file empty: no run holds it.
    QTest::newRow("empty-lock") << lock << u"empty"_qs << QString();
    QTest::newRow("pipe-at-the-lock") << lock << u"pipe"_qs << u"@ is a pipe, not the lock"_qs;
    QTest::newRow("folder-at-the-lock")
        << lock << u"folder"_qs << u"@ is a folder, not the lock"_qs;
    QTest::newRow("link-at-the-lock") << lock << u"link"_qs << u"@ is a link, not the lock"_qs;
    // The journal is the run's to replace.
    QTest::newRow("pipe-at-the-journal") << journal << u"pipe"_qs << QString();
    QTest::newRow("link-at-the-journal") << journal << u"link"_qs << QString();
}

void tst_InstallProgram::runStateThatIsNotTheRunsOwn()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, said);

    const TInstalation_info info = serverInstallation();
    const QString folder = info.install_folder;
    QVERIFY(QDir().mkpath(folder));
    const QString outside = m_served.workPath(u"outside"_qs);
    QVERIFY(writeFile(outside, "outside"));
    const QString path = folder + name;
    const bool made =
        kind == u"empty" ? writeFile(path, QByteArray()) : FileKinds::make(kind, path, outside);
    if (!made)
        QSKIP("This system makes no such thing here.");

    // Whatever stands there, the run does not wait on it.
    Installation installation(info, m_served.url());
    QVERIFY(installation.run());
    if (said.isEmpty()) {
        QCOMPARE(installation.outcome, Outcome::Installed);
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    } else {
        QCOMPARE(installation.outcome, Outcome::FolderNotCreated);
        const QString expected = QString(said).replace(u"@"_qs, path);
        QVERIFY2(installation.failure.startsWith(expected), qPrintable(installation.failure));
        QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink()); // left alone
    }
    QCOMPARE(readFile(outside), QByteArray("outside"));
}

void tst_InstallProgram::stopEndsTheInstallation_data()
{
    QTest::addColumn<QList<FaultServer::Reply>>("replies");
    QTest::addColumn<ProgressCode>("stopAt");    // stop from the handler of this message...
    QTest::addColumn<qint64>("stopAtValue");     // ...with this value...
    QTest::addColumn<int>("stopAtTime");         // ...the time it comes with it
    QTest::addColumn<int>("requestsBeforeStop"); // or once the server has seen as many
    QTest::addColumn<int>("requests");           // the most the server sees in all
    // The file came whole and took the old one's place (1), or not (0), or either (-1): never
    // anything half-written.
    QTest::addColumn<int>("replaced");

    const QByteArray chunk = TestSupport::pattern(1000);
    // One chunk shorter than asked for brings the whole file: no request confirms its end.
    const QList<FaultServer::Reply> complete = {
        listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 1000)})), chunkReply(chunk)};
    FaultServer::Reply stalled = chunkReply(chunk);
    stalled.behaviour = FaultServer::Behaviour::StallAfter;
    stalled.count = 100;
    const FaultServer::Reply busy = {
        FaultServer::http(500, SoapEnvelope::fault(u"soap:Server"_qs, u"busy"_qs))};

    // The file's request may be on its way by the time its line is shown, and its reply may
    // come before the stop does.
    QTest::newRow("at-the-file-line")
        << complete << ProgressCode::FileText << qint64(0) << 1 << 0 << 2 << -1;
    // The file is told complete once it is in its place; nothing comes after it.
    QTest::newRow("at-the-end-of-the-file")
        << complete << ProgressCode::OverallPercent << qint64(100) << 1 << 0 << 2 << 1;
    QTest::newRow("during-a-stalled-request")
        << QList{complete[0], stalled} << ProgressCode() << qint64(0) << 0 << 2 << 2 << 0;
    QTest::newRow("while-retrying")
        << QList{complete[0], busy} << ProgressCode() << qint64(0) << 0 << 3 << -1 << 0;
}

void tst_InstallProgram::stopEndsTheInstallation()
{
    QFETCH(QList<FaultServer::Reply>, replies);
    QFETCH(ProgressCode, stopAt);
    QFETCH(qint64, stopAtValue);
    QFETCH(int, stopAtTime);
    QFETCH(int, requestsBeforeStop);
    QFETCH(int, requests);
    QFETCH(int, replaced);

    FaultServer server;
    server.setReplies(replies);
    const TInstalation_info info = serverInstallation();
    // A good file from before must survive a download that is stopped.
    QVERIFY(writeFile(info.install_folder + u"f.bin"_qs, "good"));
    Installation installation(info, server.url());
    // The messages to stop at are those of one file after the other.
    installation.setConnections(1);
    qsizetype messagesAtStop = -1;
    qsizetype requestsAtStop = -1;
    int seen = 0; // read by the message handler until the installation ends
    if (stopAt != ProgressCode()) {
        installation.onMessage = [&](const Message &message) {
            if (message.code == stopAt && message.value == stopAtValue
                && ++seen == stopAtTime) {
                installation.worker->stop();
                messagesAtStop = installation.messages.size();
                requestsAtStop = server.requests().size();
            }
        };
        installation.start();
    } else {
        installation.start();
        QTRY_VERIFY(server.requests().size() >= requestsBeforeStop);
        installation.worker->stop();
        messagesAtStop = installation.messages.size();
        requestsAtStop = server.requests().size();
    }
    QVERIFY(installation.waitForEnd());
    QCOMPARE(installation.outcome, Outcome::Stopped);
    QVERIFY(messagesAtStop > 0);
    QCOMPARE(installation.messages.size(), messagesAtStop);
    // Give a stray request the chance to show: none starts after the stop, and the one
    // connection had at most one on its way.
    QTest::qWait(300);
    QVERIFY2(
        server.requests().size() <= requestsAtStop + 1,
        qPrintable(
            u"%1 requests, %2 at the stop"_qs.arg(server.requests().size()).arg(requestsAtStop)));
    if (requests >= 0)
        QVERIFY(server.requests().size() <= requests);
    const QByteArray kept = readFile(info.install_folder + u"f.bin"_qs);
    const bool came = kept == TestSupport::pattern(1000);
    QVERIFY2(came || kept == "good", kept.left(16).toHex().constData());
    if (replaced >= 0)
        QCOMPARE(came, bool(replaced));
    // Nothing half-written, and no step after the stop: no configuration, no language file. A
    // file that came whole is in the journal, for the next run to keep.
    QStringList left{u"f.bin"_qs};
    if (came)
        left.prepend(u".velmar_install.journal"_qs);
    QCOMPARE(SuiteTree::entries(info.install_folder), left);
}

void tst_InstallProgram::recoversFromFaults_data()
{
    QTest::addColumn<FaultServer::Reply>("fault");
    QTest::addColumn<int>("timeoutMs");

    // Broken after the client has decoded and handed over several blocks of it.
    const QByteArray chunk = chunkReply(TestSupport::pattern(1000000)).bytes;
    QTest::newRow("connection-dropped-mid-chunk")
        << FaultServer::Reply{chunk, FaultServer::Behaviour::DropAfter, chunk.size() * 3 / 4}
        << 10000;
    QTest::newRow("stalled-request")
        << FaultServer::Reply{chunk, FaultServer::Behaviour::StallAfter, chunk.size() * 3 / 4}
        << 1000;
    QTest::newRow("malformed-reply")
        << FaultServer::Reply{FaultServer::http(200, "<not xml")} << 10000;
    QTest::newRow("reply-cut-short") << FaultServer::Reply{FaultServer::http(
        200, chunk.mid(chunk.indexOf("\r\n\r\n") + 4, 300), "text/xml; charset=utf-8", false)}
                                     << 10000;
    QTest::newRow("soap-fault") << FaultServer::Reply{FaultServer::http(
        500, SoapEnvelope::fault(u"soap:Server"_qs, u"The service is busy."_qs))}
                                << 10000;
    QTest::newRow("http-error") << FaultServer::Reply{FaultServer::http(503, "<html>busy</html>",
                                                                        "text/html")}
                                << 10000;
}

void tst_InstallProgram::recoversFromFaults()
{
    QFETCH(FaultServer::Reply, fault);
    QFETCH(int, timeoutMs);

    const QByteArray data = TestSupport::pattern(1500000);
    FaultServer server;
    server.setReplies({listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 1500000)})),
                       fault, chunkReply(data.left(1000000)), chunkReply(data.mid(1000000))});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url(), 2, default_active_shortcuts(),
                              std::chrono::milliseconds(timeoutMs));
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    // The failed chunk is asked for again from where it began, and nothing of it is kept; the
    // chunk that completes the file ends it.
    QCOMPARE(streamOffsets(server), (QList<qint64>{0, 0, 1000000}));
    QCOMPARE(readFile(info.install_folder + u"f.bin"_qs), data);
    QVERIFY2(installation.logged.contains(
                 u"Received %1f.bin: 1500000 bytes, 1 retries."_qs.arg(info.install_folder)),
             qPrintable(installation.logged.join(u'\n')));
}

void tst_InstallProgram::fullMirrorIsWaitedOut()
{
    // A mirror that serves fewer connections from this address than the installation opens, as
    // one serving many installations through a site's proxy does: what it has no room for is
    // asked again, not taken for a service out of reach.
    if (ServerProcess::mirrorProgram().isEmpty())
        QSKIP("This build starts no mirror of its own, with other limits.");
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_served.root(), u"--max-per-client"_qs, u"2"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    TInstalation_info info = serverInstallation();
    Installation installation(info, mirror.url());
    installation.setConnections(6);
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    const QString difference = SuiteTree::compare(m_served.root(), info.install_folder, 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_InstallProgram::keepsConnectionsAlive()
{
    // Many small files: a connection per request would be paid for on every one of them.
    constexpr int FileCount = 40;
    std::vector<file_information> files;
    QList<FaultServer::Reply> replies;
    for (int i = 0; i < FileCount; ++i) {
        files.push_back(remoteFile(u"f%1.bin"_qs.arg(i), 100 + i));
        replies << chunkReply(TestSupport::pattern(100 + i));
    }
    replies.prepend(listingReply(remoteFolder(QString(), files)));
    FaultServer server;
    server.setKeepAlive(true);
    server.setReplies(replies);
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    // The replies come in the order of one file after the other, on one connection.
    installation.setConnections(1);
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    // The listing, the files, and the listing asked once more at the end.
    QCOMPARE(server.requests().size(), 1 + FileCount + 1);
    // One connection carries all the files, the worker's own; the listing comes before them
    // over the transport's other one.
    QVERIFY2(server.reconnections() == 0 && server.connections() <= 2,
             qPrintable(u"%1 connections, %2 after one had ended"_qs.arg(server.connections())
                            .arg(server.reconnections())));
    for (int i = 0; i < FileCount; ++i)
        QCOMPARE(readFile(info.install_folder + u"f%1.bin"_qs.arg(i)),
                 TestSupport::pattern(100 + i));
}

void tst_InstallProgram::barsMoveWhileAChunkArrives()
{
    // One chunk that takes about a second to arrive, in pieces.
    const QByteArray data = TestSupport::pattern(400000);
    FaultServer::Reply slow = chunkReply(data);
    slow.behaviour = FaultServer::Behaviour::Trickle;
    slow.count = slow.bytes.size() / 10;
    FaultServer server;
    server.setReplies(
        {listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 400000)})), slow});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(readFile(info.install_folder + u"f.bin"_qs), data);

    QList<qint64> file;
    QList<qint64> overall;
    QStringList shown;
    for (const Message &message : installation.messages) {
        if (message.code == ProgressCode::FilePercent)
            file << message.value;
        else if (message.code == ProgressCode::OverallPercent)
            overall << message.value;
        shown << u"%1:%2"_qs.arg(int(message.code)).arg(message.value);
    }
    QVERIFY2(std::any_of(file.cbegin(), file.cend(), [](qint64 v) { return v > 0 && v < 100; }),
             qPrintable(shown.join(u' ')));
    QVERIFY(std::is_sorted(file.cbegin(), file.cend()));
    QVERIFY(std::is_sorted(overall.cbegin(), overall.cend()));
    QCOMPARE(file.last(), 100);
    QCOMPARE(overall.last(), 100);
}

void tst_InstallProgram::requestsInFlight_data()
{
    QTest::addColumn<int>("fault"); // how the third file's first chunk goes
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("answered-out-of-order") << int(FaultServer::Behaviour::Complete) << 10000;
    QTest::newRow("chunk-dropped") << int(FaultServer::Behaviour::DropAfter) << 10000;
    QTest::newRow("chunk-stalled") << int(FaultServer::Behaviour::StallAfter) << 1000;
}

void tst_InstallProgram::requestsInFlight()
{
    QFETCH(int, fault);
    QFETCH(int, timeoutMs);

    // Six files and a subfolder's one, answered by name: the first file trickles in, so the
    // ones after it, fetched at the same time, end before it.
    std::map<QString, QByteArray> data;
    std::vector<file_information> files;
    QStringList lines;
    for (int i = 0; i < 6; ++i) {
        const QString name = u"f%1.bin"_qs.arg(i);
        data[name] = TestSupport::pattern(200000 + i);
        files.push_back(remoteFile(name, data[name].size()));
        lines << u"Сваляне на "_qs + name;
    }
    data[u"sub\\g.bin"_qs] = TestSupport::pattern(1000);
    lines << u"Сваляне на g.bin"_qs;
    const dir_info tree = remoteFolder(
        QString(), files, {remoteFolder(u"sub"_qs, {remoteFile(u"sub\\g.bin"_qs, 1000)})});
    int faults = 0;
    FaultServer server;
    server.setKeepAlive(true);
    server.setAnswer([&](const FaultServer::Request &request) {
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        FaultServer::Reply reply = chunkReply(data[name].mid(offset));
        if (name == u"f0.bin" && offset == 0) {
            reply.behaviour = FaultServer::Behaviour::Trickle;
            reply.count = reply.bytes.size() / 8;
        } else if (name == u"f2.bin" && offset == 0 && faults++ == 0) {
            reply.behaviour = FaultServer::Behaviour(fault);
            reply.count = reply.bytes.size() * 3 / 4;
        }
        return reply;
    });
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url(), 2, default_active_shortcuts(),
                              std::chrono::milliseconds(timeoutMs));
    installation.setConnections(4);
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    checkProgress(installation.messages, lines);
    for (const auto &[name, bytes] : data)
        QCOMPARE(readFile(native_path(info.install_folder, name)), bytes);
    if (fault != int(FaultServer::Behaviour::Complete)) {
        QVERIFY2(installation.logged.contains(
                     u"Received %1f2.bin: 200002 bytes, 1 retries."_qs.arg(info.install_folder)),
                 qPrintable(installation.logged.join(u'\n')));
    }

    // Other files were asked for while the first one was still coming.
    QStringList before;
    for (const FaultServer::Request &request : server.requests()) {
        const auto [name, offset] = streamRequest(request);
        if (name == u"f0.bin" && offset > 0)
            break;
        if (!name.isEmpty() && !before.contains(name))
            before << name;
    }
    QVERIFY2(before.size() >= 4, qPrintable(before.join(u' ')));
}

void tst_InstallProgram::holderMayDeleteAStoppedWorker()
{
    // A holder that goes while the worker runs stops it and deletes it on its own thread,
    // which then handles none of the messages the worker waits to see handled: the worker
    // must end all the same.
    const TInstalation_info info = serverInstallation();
    const TInstallerTexts &texts = installer_texts(info.Language);
    LiveUpdateSettings service = LiveUpdateSettings::defaults();
    service.url = m_served.url().toString();
    auto worker = std::make_unique<TInstallProgram>(info, default_active_shortcuts(), 2,
                                                    texts.msg_downloading,
                                                    texts.msg_cannot_create_folder, service);
    worker->start();
    // Its first message, the clock's start, is now on its way and waited on.
    QTest::qSleep(100);
    std::atomic<bool> ended = false;
    std::thread watchdog([&ended] {
        for (int i = 0; i < 200 && !ended; ++i)
            std::this_thread::sleep_for(100ms);
        if (!ended)
            qFatal("a stopped worker does not end while its holder waits for it");
    });
    worker->stop();
    worker.reset();
    ended = true;
    watchdog.join();
}

void tst_InstallProgram::stopWithRequestsInFlight()
{
    // Every chunk stalls part way, so that four requests wait at once when stop() comes: two
    // into temporary files beside their targets, two under their own names in a folder the run
    // made.
    const auto files = [](const QString &prefix, int from, int to) {
        std::vector<file_information> some;
        for (int i = from; i < to; ++i)
            some.push_back(remoteFile(prefix + u"f%1.bin"_qs.arg(i), 100000));
        return some;
    };
    const dir_info tree = remoteFolder(QString(), files(QString(), 0, 2),
                                       {remoteFolder(u"New"_qs, files(u"New\\"_qs, 2, 6))});
    FaultServer server;
    server.setAnswer([&](const FaultServer::Request &request) {
        if (streamRequest(request).first.isEmpty())
            return listingReply(tree);
        FaultServer::Reply reply = chunkReply(TestSupport::pattern(100000));
        reply.behaviour = FaultServer::Behaviour::StallAfter;
        reply.count = reply.bytes.size() / 2;
        return reply;
    });
    const TInstalation_info info = serverInstallation();
    // A good file from before must survive a download that is stopped.
    QVERIFY(writeFile(info.install_folder + u"f0.bin"_qs, "good"));
    Installation installation(info, server.url());
    installation.setConnections(4);
    installation.start();
    QTRY_VERIFY(server.requests().size() >= 5);
    installation.worker->stop();
    const qsizetype messagesAtStop = installation.messages.size();
    const qsizetype requestsAtStop = server.requests().size();
    QVERIFY(installation.waitForEnd());
    QCOMPARE(installation.outcome, Outcome::Stopped);
    QCOMPARE(installation.messages.size(), messagesAtStop);
    // Give a stray request the chance to show.
    QTest::qWait(300);
    QCOMPARE(server.requests().size(), requestsAtStop);
    QCOMPARE(readFile(info.install_folder + u"f0.bin"_qs), QByteArray("good"));
    QCOMPARE(SuiteTree::entries(info.install_folder), QStringList{u"f0.bin"_qs});
}

void tst_InstallProgram::refusesNamesLeavingTheFolder_data()
{
    QTest::addColumn<dir_info>("tree");
    QTest::addColumn<QString>("refused"); // as the failure shows it

    const file_information good = remoteFile(u"good.txt"_qs, 4);
    const auto withFile = [&](const QString &name) {
        return remoteFolder(QString(), {remoteFile(name, 4), good});
    };
    const auto withFolder = [&](const QString &name) {
        return remoteFolder(QString(), {good},
                            {remoteFolder(name, {remoteFile(name + u"\\inner.txt"_qs, 4)})});
    };
    QTest::newRow("file-dot-dot") << withFile(u"sub\\.."_qs) << u"sub\\.."_qs;
    QTest::newRow("file-dot") << withFile(u"."_qs) << u"."_qs;
    QTest::newRow("file-empty-last-part") << withFile(u"sub\\"_qs) << u"sub\\"_qs;
    QTest::newRow("file-slash") << withFile(u"../../evil.txt"_qs) << u"../../evil.txt"_qs;
    QTest::newRow("file-absolute") << withFile(u"/tmp/evil.txt"_qs) << u"/tmp/evil.txt"_qs;
    QTest::newRow("file-drive") << withFile(u"C:evil.txt"_qs) << u"C:evil.txt"_qs;
    // Refused names are shown with what would break the line or reorder it written out.
    QTest::newRow("file-control") << withFile(u"evil\tname.txt"_qs) << u"evil\\u0009name.txt"_qs;
    QTest::newRow("file-line-feed") << withFile(u"x\nInstalled into /fake/folder/"_qs)
                                    << u"x\\u000aInstalled into /fake/folder/"_qs;
    QTest::newRow("file-c1-control") << withFile(u"x\u0085y"_qs) << u"x\\u0085y"_qs;
    QTest::newRow("file-right-to-left-override")
        << withFile(u"\u202Egnp.exe"_qs) << u"\\u202egnp.exe"_qs;
    QTest::newRow("file-isolate") << withFile(u"a\u2067b"_qs) << u"a\\u2067b"_qs;
    QTest::newRow("file-dots-and-spaces") << withFile(u". . "_qs) << u". . "_qs;
    QTest::newRow("folder-dot-dot") << withFolder(u".."_qs) << u".."_qs;
    QTest::newRow("folder-empty") << withFolder(QString()) << QString();
    QTest::newRow("folder-slash") << withFolder(u"a/../.."_qs) << u"a/../.."_qs;
    QTest::newRow("folder-absolute") << withFolder(u"/tmp"_qs) << u"/tmp"_qs;
    QTest::newRow("folder-drive") << withFolder(u"C:"_qs) << u"C:"_qs;
    QTest::newRow("folder-control") << withFolder(u"x\u007F"_qs) << u"x\\u007f"_qs;
}

void tst_InstallProgram::refusesNamesLeavingTheFolder()
{
    QFETCH(dir_info, tree);
    QFETCH(QString, refused);

    FaultServer server;
    server.setReplies({listingReply(tree), chunkReply("good")});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    const QStringList before = SuiteTree::entries(m_served.workFolder());
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
    QVERIFY2(installation.failure.contains(u'"' + refused + u'"'),
             qPrintable(installation.failure));
    QVERIFY(installation.logged.contains(u"Skipped: "_qs + installation.failure));
    // The listing, then good.txt's chunk: the refused name is never asked for.
    QCOMPARE(server.requests().size(), 2);
    for (const FaultServer::Request &request : server.requests().mid(1))
        QVERIFY(request.body.contains("<file_name>good.txt</file_name>"));
    // Nothing was written but good.txt and what every installation writes.
    QStringList after = SuiteTree::entries(m_served.workFolder());
    for (const QString &written :
         {u"inst/good.txt"_qs, u"inst/Language"_qs, u"inst/Language/information.ini"_qs,
          u"inst/VelmarStart.ini"_qs, u"inst/VelmarStart_.ini"_qs})
        QVERIFY2(after.removeOne(written), qPrintable(written));
    QCOMPARE(after, before);
    QCOMPARE(readFile(info.install_folder + u"good.txt"_qs), QByteArray("good"));
}

void tst_InstallProgram::collidingNamesAreNotInstalled_data()
{
    QTest::addColumn<dir_info>("tree");
    QTest::addColumn<QStringList>("refused"); // the names of the entries not installed, each once
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    const file_information good = namedFile(u"good.txt"_qs);
    const auto some = [windows](const QStringList &names) {
        return windows ? names : QStringList();
    };

    QTest::newRow("same-last-part")
        << remoteFolder(QString(), {namedFile(u"a\\x.txt"_qs), namedFile(u"b\\x.txt"_qs), good})
        << QStringList{u"a\\x.txt"_qs, u"b\\x.txt"_qs};
    QTest::newRow("file-and-folder")
        << remoteFolder(QString(), {namedFile(u"x"_qs), good},
                        {remoteFolder(u"x"_qs, {namedFile(u"x\\in.txt"_qs)})})
        << QStringList{u"x"_qs, u"x"_qs};
    // Windows keeps names without regard to case and without trailing dots and spaces.
    QTest::newRow("case") << remoteFolder(
        QString(), {namedFile(u"Readme.txt"_qs), namedFile(u"README.TXT"_qs), good})
                          << some({u"Readme.txt"_qs, u"README.TXT"_qs});
    QTest::newRow("trailing-dot-and-space") << remoteFolder(
        QString(), {namedFile(u"notes"_qs), namedFile(u"notes."_qs), namedFile(u"Notes "_qs), good})
                                            << some({u"notes"_qs, u"notes."_qs, u"Notes "_qs});
    QTest::newRow("folders") << remoteFolder(
        QString(), {good},
        {remoteFolder(u"Data"_qs, {namedFile(u"Data\\a.txt"_qs)}),
         remoteFolder(u"DATA"_qs, {namedFile(u"DATA\\b.txt"_qs)}),
         remoteFolder(u"Other"_qs, {namedFile(u"Other\\c.txt"_qs)})})
                             << some({u"Data"_qs, u"DATA"_qs});
}

// Two entries of one folder that would be one file here are neither installed (whichever came
// last would hold the other's bytes); the rest of the tree is, and the run ends incomplete.
void tst_InstallProgram::collidingNamesAreNotInstalled()
{
    QFETCH(dir_info, tree);
    QFETCH(QStringList, refused);

    FaultServer server;
    server.setAnswer(answerFromNames(tree));
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    installation.setConnections(4);
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome,
             refused.isEmpty() ? Outcome::Installed : Outcome::TreeIncomplete);
    for (const QString &name : refused) {
        const QString said = u"\""_qs + name + u"\" was not installed."_qs;
        QVERIFY2(installation.logged.filter(said).size() == refused.count(name), qPrintable(name));
    }
    QStringList asked;
    for (const FaultServer::Request &request : server.requests())
        asked << streamRequest(request).first;
    // Every other file is in its place with its own bytes; no refused one was asked for.
    std::function<void(const dir_info &, const QString &, bool)> check =
        [&](const dir_info &folder, const QString &path, bool skipped) {
            for (const file_information &file : *folder.files) {
                const QString name = *file.file_name;
                const bool skip =
                    skipped || refused.contains(name) || refused.contains(name.section(u'\\', -1));
                QVERIFY2(asked.contains(name) != skip, qPrintable(name));
                if (!skip)
                    QCOMPARE(readFile(path + name.section(u'\\', -1)), name.toUtf8());
            }
            for (const dir_info &subfolder : *folder.directories)
                check(subfolder, path + *subfolder.name_ + u'/',
                      skipped || refused.contains(*subfolder.name_));
        };
    check(tree, info.install_folder, false);
}

void tst_InstallProgram::linksAreNotWrittenThrough_data()
{
    QTest::addColumn<QString>("link");    // in the installation folder
    QTest::addColumn<bool>("folder");     // it names a folder outside
    QTest::addColumn<QString>("refusal"); // what the run ends with, if it does not install

    QTest::newRow("file") << u"good.txt"_qs << false << QString();
    QTest::newRow("language-file") << u"Language/information.ini"_qs << false << QString();
    QTest::newRow("folder") << u"Options"_qs << true << u"is a link"_qs;
    QTest::newRow("start-file") << u"VelmarStart.ini"_qs << false << u"is a link"_qs;
}

// A link planted in the installation folder (by anyone, once everyone may modify it) never
// leads a later installation to write where it points: a file takes the link's place, a
// folder or start-up file that is a link is refused by name.
void tst_InstallProgram::linksAreNotWrittenThrough()
{
#ifdef Q_OS_WIN
    QSKIP("Windows links need rights the tests do not have; the same code looks at them.");
#endif
    QFETCH(QString, link);
    QFETCH(bool, folder);
    QFETCH(QString, refusal);

    const dir_info tree = remoteFolder(
        QString(), {namedFile(u"good.txt"_qs)},
        {remoteFolder(
            u"Options"_qs, {},
            {remoteFolder(
                u"Languages"_qs, {},
                {remoteFolder(u"bg"_qs,
                              {namedFile(u"Options\\Languages\\bg\\information.ini"_qs)})})})});
    FaultServer server;
    server.setAnswer(answerFromNames(tree));
    TInstalation_info info = serverInstallation();
    info.install_folder = m_served.installFolder() + u'/';
    const QString outside = m_served.workPath(u"outside"_qs);
    QVERIFY(QDir().mkpath(outside + u"/Languages/bg"_qs));
    QVERIFY(writeFile(outside + u"/file"_qs, "outside"));
    QVERIFY(writeFile(outside + u"/Languages/bg/information.ini"_qs, "[outside]\n"));
    QVERIFY(QDir().mkpath(QFileInfo(info.install_folder + link).path()));
    QVERIFY(QFile::link(folder ? outside : outside + u"/file"_qs, info.install_folder + link));
    const QStringList before = SuiteTree::entries(outside);

    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(SuiteTree::entries(outside), before);
    QCOMPARE(readFile(outside + u"/file"_qs), QByteArray("outside"));
    QCOMPARE(readFile(outside + u"/Languages/bg/information.ini"_qs), QByteArray("[outside]\n"));
    if (refusal.isEmpty()) {
        QCOMPARE(installation.outcome, Outcome::Installed);
        QVERIFY(!QFileInfo(info.install_folder + link).isSymLink());
    } else {
        QVERIFY(installation.outcome != Outcome::Installed);
        QVERIFY2(installation.failure.contains(info.install_folder + link)
                     && installation.failure.contains(refusal),
                 qPrintable(installation.failure));
        QVERIFY(QFileInfo(info.install_folder + link).isSymLink());
    }
}

// A folder that cannot be made (a file has its name) leaves out its own files only.
void tst_InstallProgram::folderThatCannotBeMadeSkipsOnlyItsFiles()
{
    const dir_info tree =
        remoteFolder(QString(), {namedFile(u"good.txt"_qs)},
                     {remoteFolder(u"Data"_qs, {namedFile(u"Data\\a.txt"_qs)}),
                      remoteFolder(u"Other"_qs, {namedFile(u"Other\\b.txt"_qs)})});
    FaultServer server;
    server.setAnswer(answerFromNames(tree));
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    QVERIFY(writeFile(info.install_folder + u"Data"_qs, "a file"));
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
    QVERIFY2(installation.failure.startsWith(u"Cannot create the folder "_qs + info.install_folder
                                             + u"Data"_qs),
             qPrintable(installation.failure));
    QCOMPARE(readFile(info.install_folder + u"Data"_qs), QByteArray("a file"));
    QCOMPARE(readFile(info.install_folder + u"good.txt"_qs), QByteArray("good.txt"));
    QCOMPARE(readFile(info.install_folder + u"Other/b.txt"_qs), QByteArray("Other\\b.txt"));
}

// A name as long as the file system takes installs: the temporary file beside it has a short
// name of its own.
void tst_InstallProgram::longNamesInstall()
{
    const QString name = QString(251, u'n') + u".txt"_qs;
    const dir_info tree = remoteFolder(QString(), {namedFile(name)});
    FaultServer server;
    server.setAnswer(answerFromNames(tree));
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    QVERIFY(installation.run());
    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(readFile(info.install_folder + name), name.toUtf8());
}

// The files an interrupted run put in place are kept, wherever they are in the tree, once the
// service's bytes show they are still its files; the ones it changed since (a new build of the
// same lengths) are fetched again, and the one the run did not finish is fetched.
void tst_InstallProgram::filesKeptFromAnInterruptedRunAreNotFetched()
{
    std::vector<file_information> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(namedFile(i == 5 ? u"unfinished.txt"_qs : u"kept%1.txt"_qs.arg(i)));
    const dir_info tree = remoteFolder(QString(), files);
    FaultServer server;
    server.setAnswer(answerFromNames(tree));
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    const auto changedSince = [](int i) { return i % 4 == 0; };
    {
        DownloadJournal journal(info.install_folder);
        for (int i = 0; i < 12; ++i) {
            const file_information &file = files[size_t(i)];
            if (i == 5)
                continue;
            const QString target = info.install_folder + *file.file_name;
            const QByteArray earlier = file.file_name->toUtf8();
            QVERIFY(writeFile(target, changedSince(i) ? earlier.toUpper() : earlier));
            journal.record_finished(target, *file.file_name, file.length, QByteArray());
        }
    }
    Installation installation(info, server.url());
    installation.setConnections(4);
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(installation.logged.filter(u"in place from an interrupted run"_qs).size(), 8);
    QCOMPARE(installation.logged.filter(u"is not the one in place"_qs).size(), 3);
    for (const file_information &file : files)
        QCOMPARE(readFile(info.install_folder + *file.file_name), file.file_name->toUtf8());
}

// A mirror may serve a site's copy while a layout fills it: what comes waits under names the
// mirror does not serve until every listed file has come. A run that ends earlier leaves the
// copy as it was, and the next one takes up what came without fetching it again.
void tst_InstallProgram::layoutTurnsTheCopyOnlyOnceEverythingCame()
{
    const dir_info tree = remoteFolder(
        QString(), {namedFile(u"a.txt"_qs), namedFile(u"b.txt"_qs)},
        {remoteFolder(u"Sub"_qs, {namedFile(u"Sub\\c.txt"_qs)})});
    bool bComes = false;
    FaultServer server;
    server.setAnswer([&tree, &bComes](const FaultServer::Request &request) {
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        return chunkReply(name == u"b.txt" && !bComes ? QByteArray() : name.toUtf8().mid(offset));
    });
    TInstalation_info info = serverInstallation();
    info.install_folder = m_served.installFolder() + u'/';
    // What a mirror of the copy would list: the installer's own names aside.
    const auto served = [&info] {
        QStringList names;
        QDirIterator it(info.install_folder, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!is_installers_own_name(it.fileName(), true))
                names << QDir(info.install_folder).relativeFilePath(path);
        }
        names.sort();
        return names;
    };

    Installation first(info, server.url());
    first.worker->set_layout({});
    QVERIFY(first.run());
    QCOMPARE(first.outcome, Outcome::TreeIncomplete);
    QVERIFY2(first.failure.contains(u"the copy was left as it was"_qs), qPrintable(first.failure));
    QCOMPARE(served(), QStringList());

    bComes = true;
    const qsizetype asked = server.requests().size();
    Installation second(info, server.url());
    second.worker->set_layout({});
    QVERIFY(second.run());
    QCOMPARE(second.outcome, Outcome::Installed);
    QCOMPARE(served(), (QStringList{u"Sub/c.txt"_qs, u"a.txt"_qs, u"b.txt"_qs}));
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"Sub/c.txt"_qs})
        QCOMPARE(readFile(info.install_folder + name), QString(name).replace(u'/', u'\\').toUtf8());
    // What came before was checked, not fetched again: the listing, a check of each of the two
    // that came, and b.txt.
    QCOMPARE(second.logged.filter(u"Resumed "_qs).size(), 2);
    QCOMPARE(server.requests().size() - asked, 1 + 2 + 1);
    QVERIFY(!QFileInfo::exists(info.install_folder + DownloadJournal::FileName));
}

void tst_InstallProgram::updateKilledInALargeFileTakesItUp()
{
    // An update over an installation was killed while a large file came: the old file is still
    // in its place, the new one's first bytes in the partial file the journal names.
    constexpr qint64 Taken = 6 * 1024 * 1024;
    LargeFileService service;
    const qint64 Length = service.Length;
    const QByteArray &data = service.data;
    FaultServer &server = service.server;
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    const QString target = info.install_folder + u"large.bin"_qs;
    const QString part = info.install_folder + u".velmar-earlier.part"_qs;
    QVERIFY(writeFile(target, QByteArray(Length, 'o')));
    QVERIFY(writeFile(part, data.left(Taken)));
    {
        DownloadJournal journal(info.install_folder);
        journal.record_partial(target, u"large.bin"_qs, Length, part);
        journal.record_bytes(target, Taken);
    }
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(streamOffsets(server), (QList<qint64>{0, Taken - FileFetch::ByteCheck, Taken}));
    QCOMPARE(readFile(target), data);
    QVERIFY(!QFileInfo::exists(part));
    QVERIFY2(!installation.logged.filter(u"Resumed "_qs).isEmpty(),
             qPrintable(installation.logged.join(u'\n')));
}

void tst_InstallProgram::receivedCountsOnlyWhatArrives_data()
{
    QTest::addColumn<qint64>("kept");  // bytes of a file an interrupted run put in place
    QTest::addColumn<qint64>("taken"); // bytes of the large file's partial file

    QTest::newRow("partial-file-taken-up") << qint64(0) << qint64(6 * 1024 * 1024);
    QTest::newRow("file-kept-in-place") << qint64(2 * 1024 * 1024) << qint64(0);
}

// The rate and the time left follow what comes from the service: what a resumed run finds on
// disk did not arrive in its first seconds.
void tst_InstallProgram::receivedCountsOnlyWhatArrives()
{
    QFETCH(qint64, kept);
    QFETCH(qint64, taken);

    constexpr qint64 Length = 9 * 1024 * 1024;
    const QByteArray data = TestSupport::pattern(Length);
    const QByteArray keptData = TestSupport::pattern(kept);
    std::vector<file_information> files;
    if (kept > 0)
        files.push_back(remoteFile(u"kept.bin"_qs, kept));
    files.push_back(remoteFile(u"large.bin"_qs, Length));
    const dir_info tree = remoteFolder(QString(), files);
    FaultServer server;
    server.setKeepAlive(true);
    server.setAnswer([&](const FaultServer::Request &request) {
        static const QRegularExpression Count(QStringLiteral("<(?:\\w+:)?count>([0-9]+)<"));
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        const qint64 count = Count.match(QString::fromUtf8(request.body)).captured(1).toLongLong();
        FaultServer::Reply reply =
            chunkReply((name == u"kept.bin" ? keptData : data).mid(offset, count));
        // The large file comes over some half a second, in many counts.
        if (name == u"large.bin" && count > FileFetch::ByteCheck) {
            reply.behaviour = FaultServer::Behaviour::Trickle;
            reply.count = 512 * 1024;
        }
        return reply;
    });
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    const QString target = info.install_folder + u"large.bin"_qs;
    const QString part = info.install_folder + u".velmar-earlier.part"_qs;
    {
        DownloadJournal journal(info.install_folder);
        if (kept > 0) {
            const QString keptTarget = info.install_folder + u"kept.bin"_qs;
            QVERIFY(writeFile(keptTarget, keptData));
            journal.record_finished(keptTarget, u"kept.bin"_qs, kept, QByteArray());
        }
        if (taken > 0) {
            QVERIFY(writeFile(part, data.left(taken)));
            journal.record_partial(target, u"large.bin"_qs, Length, part);
            journal.record_bytes(target, taken);
        }
    }
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::Installed);
    QCOMPARE(readFile(target), data);
    QVERIFY(installation.counts.size() > 2);
    const qint64 fetched = Length - taken;
    for (const auto &[bytes, total] : std::as_const(installation.counts))
        QVERIFY2(bytes <= fetched, qPrintable(u"%1 of %2"_qs.arg(bytes).arg(total)));
    QCOMPARE(installation.counts.constLast().second, fetched);
}

void tst_InstallProgram::fileThatChangesWhileFetchedStartsOver_data()
{
    QTest::addColumn<int>("changes");   // how many times the file changes, once a chunk each
    QTest::addColumn<bool>("installed"); // the last version, whole

    QTest::newRow("once") << 1 << true;
    QTest::newRow("three-times") << 3 << true;
    QTest::newRow("all-along") << 100 << false;
}

// The service names the version of the file each chunk came from (ETag): chunks of two versions
// never make one file, which starts over; one that never holds still is left out.
void tst_InstallProgram::fileThatChangesWhileFetchedStartsOver()
{
    QFETCH(int, changes);
    QFETCH(bool, installed);

    constexpr qsizetype Length = 3000;
    const dir_info tree = remoteFolder(QString(), {remoteFile(u"f.bin"_qs, Length)});
    int version = 0;
    const auto bytesOf = [](int version) { return QByteArray(Length, char('a' + version % 26)); };
    FaultServer server;
    server.setAnswer([&](const FaultServer::Request &request) {
        const auto [name, offset] = streamRequest(request);
        if (name.isEmpty())
            return listingReply(tree);
        // A thousand bytes a reply, of the version of the moment, which then changes.
        FaultServer::Reply reply = chunkReply(bytesOf(version).mid(offset, 1000),
                                              "\"v" + QByteArray::number(version) + '"');
        if (version < changes)
            ++version;
        return reply;
    });
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    if (installed) {
        QCOMPARE(installation.outcome, Outcome::Installed);
        QCOMPARE(readFile(info.install_folder + u"f.bin"_qs), bytesOf(changes));
        QVERIFY(!installation.logged.filter(u"changed while it was fetched"_qs).isEmpty());
    } else {
        QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
        QVERIFY2(installation.failure.contains(u"changed 4 times while it was fetched"_qs),
                 qPrintable(installation.failure));
        QVERIFY(!QFileInfo::exists(info.install_folder + u"f.bin"_qs));
    }
}

void tst_InstallProgram::fileOfAnotherLengthIsNotInstalled_data()
{
    QTest::addColumn<qint64>("listed");
    QTest::addColumn<QList<FaultServer::Reply>>("chunks"); // the last one repeats
    QTest::addColumn<QString>("message");

    QTest::newRow("longer-than-listed")
        << qint64(10) << QList{chunkReply("0123456789ABCDEF"), chunkReply(QByteArray())}
        << u"The service sent more than the 10 bytes listed for f.bin"_qs;
    QTest::newRow("longer-in-a-later-chunk")
        << qint64(10) << QList{chunkReply("01234"), chunkReply("56789AB")}
        << u"The service sent more than the 10 bytes listed for f.bin"_qs;
    // A chunk as long as asked for may not be the file's last: the next request tells.
    const qint64 chunk = FileFetch::ChunkSize;
    QTest::newRow("longer-than-a-whole-chunk-listed")
        << chunk << QList{chunkReply(QByteArray(chunk, 'x')), chunkReply("more")}
        << u"The service sent more than the %1 bytes listed for f.bin"_qs.arg(chunk);
    QTest::newRow("shorter-than-listed")
        << qint64(1000000) << QList{chunkReply("fourteen bytes"), chunkReply(QByteArray())}
        << u"The service sent 14 bytes of f.bin, which is listed with 1000000"_qs;
}

void tst_InstallProgram::fileOfAnotherLengthIsNotInstalled()
{
    QFETCH(qint64, listed);
    QFETCH(QList<FaultServer::Reply>, chunks);
    QFETCH(QString, message);

    FaultServer server;
    server.setReplies(
        QList{listingReply(remoteFolder(
                  QString(), {remoteFile(u"good.txt"_qs, 4), remoteFile(u"f.bin"_qs, listed)})),
              chunkReply("good")}
        + chunks);
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    // The replies come in the order of one file after the other.
    installation.setConnections(1);
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
    QVERIFY2(installation.failure.contains(message), qPrintable(installation.failure));
    QVERIFY(!QFileInfo::exists(info.install_folder + u"f.bin"_qs));
    QCOMPARE(readFile(info.install_folder + u"good.txt"_qs), QByteArray("good"));
    // Nothing of it is left beside the installed files either, and an installation that lacks
    // a file has no record to go by.
    QCOMPARE(SuiteTree::entries(info.install_folder).filter(u"f.bin"_qs), QStringList());
    QVERIFY(!QFileInfo::exists(info.install_folder + InstallRecord::FileName));
}

void tst_InstallProgram::fullDiskLeavesNoHalfFile_data()
{
    QTest::addColumn<bool>("replacing"); // a good f.bin was there before
    QTest::addColumn<QString>("folder"); // where f.bin goes: a folder the run makes, or the top
    QTest::newRow("new-file") << false << QString();
    QTest::newRow("replacing-a-good-file") << true << QString();
    QTest::newRow("new-file-in-a-new-folder") << false << u"New"_qs;
}

void tst_InstallProgram::fullDiskLeavesNoHalfFile()
{
    QFETCH(bool, replacing);
    QFETCH(QString, folder);

    const file_information good = remoteFile(u"good.txt"_qs, 4);
    const dir_info tree =
        folder.isEmpty()
            ? remoteFolder(QString(), {good, remoteFile(u"f.bin"_qs, 1000)})
            : remoteFolder(QString(), {good},
                           {remoteFolder(folder, {remoteFile(folder + u"\\f.bin"_qs, 1000)})});
    FaultServer server;
    server.setReplies(
        {listingReply(tree), chunkReply("good"), chunkReply(TestSupport::pattern(1000))});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    if (replacing)
        QVERIFY(writeFile(info.install_folder + u"f.bin"_qs, "old"));
    Installation installation(info, server.url());
    installation.setConnections(1);
    // Room for the first file and half of the second, once the files are on their way: the
    // disk fills after the check of the room before the first byte.
    installation.onMessage = [](const Message &message) {
        if (message.code == ProgressCode::FileText && TargetFile::space_left() < 0)
            TargetFile::set_space_left(4 + 500);
    };
    const auto roomBack = qScopeGuard([] { TargetFile::set_space_left(-1); });
    QVERIFY(installation.run());

    // The disk stays full: the run goes on to the language file, which cannot be written
    // either.
    QCOMPARE(installation.outcome, Outcome::LanguageNotWritten);
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QCOMPARE(installation.misses.size(), 1);
    QVERIFY2(installation.misses[0].contains(u"f.bin: "_qs + full),
             qPrintable(installation.misses[0]));
    QVERIFY2(installation.failure.contains(full), qPrintable(installation.failure));
    QCOMPARE(readFile(info.install_folder + u"good.txt"_qs), QByteArray("good"));
    if (replacing)
        QCOMPARE(readFile(info.install_folder + u"f.bin"_qs), QByteArray("old"));
    else
        QVERIFY(!QFileInfo::exists(QDir(info.install_folder + folder).filePath(u"f.bin"_qs)));
    QCOMPARE(SuiteTree::entries(info.install_folder).filter(u".part"_qs), QStringList());
}

void tst_InstallProgram::noRoomIsSaidBeforeTheFirstByte_data()
{
    QTest::addColumn<qint64>("free");     // beyond the margin the run keeps
    QTest::addColumn<qint64>("taken");    // of the large file, by an interrupted run
    QTest::addColumn<bool>("installed");

    constexpr qint64 Length = 9 * 1024 * 1024; // taken up where a run left it
    // The tree needs its bytes, and room for its largest file beside the one it replaces.
    QTest::newRow("room") << 2 * Length + 10 << qint64(0) << true;
    QTest::newRow("too-little") << 2 * Length - 10 << qint64(0) << false;
    // What an interrupted run left of it is there already.
    QTest::newRow("taken-up") << Length + 1024 * 1024 + 10 << 8 * 1024 * 1024LL << true;
}

// A volume without room for the tree is said before anything is fetched, with how much is
// needed and free, and the run writes nothing.
void tst_InstallProgram::noRoomIsSaidBeforeTheFirstByte()
{
    QFETCH(qint64, free);
    QFETCH(qint64, taken);
    QFETCH(bool, installed);

    LargeFileService service;
    const qint64 Length = service.Length;
    const QByteArray &data = service.data;
    FaultServer &server = service.server;
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    if (taken > 0) {
        const QString part = info.install_folder + u".velmar-earlier.part"_qs;
        QVERIFY(writeFile(part, data.left(taken)));
        DownloadJournal journal(info.install_folder);
        journal.record_partial(info.install_folder + u"large.bin"_qs, u"large.bin"_qs, Length,
                               part);
        journal.record_bytes(info.install_folder + u"large.bin"_qs, taken);
    }
    constexpr qint64 Margin = 64 * 1024 * 1024;
    TargetFile::set_space_left(Margin + free);
    const auto roomBack = qScopeGuard([] { TargetFile::set_space_left(-1); });
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    if (installed) {
        QCOMPARE(installation.outcome, Outcome::Installed);
        QCOMPARE(readFile(info.install_folder + u"large.bin"_qs), data);
        return;
    }
    QCOMPARE(installation.outcome, Outcome::FolderNotCreated);
    QVERIFY2(installation.failure.contains(u"There is not room enough for the installation in %1: "
                                           u"it needs about 82 MB, and 82 MB are free there."_qs
                                               .arg(info.install_folder)),
             qPrintable(installation.failure));
    QVERIFY(installation.codes().contains(ProgressCode::Error));
    QCOMPARE(streamOffsets(server), QList<qint64>());
    QVERIFY(!QFileInfo::exists(info.install_folder + u"large.bin"_qs));
}

// An installer started from a place that takes no files (a read-only share or stick) could not
// write the configuration beside itself at the end: that is said before anything is fetched.
// (Here the place is under a file, which refuses even root; a read-only share refuses alike.)
void tst_InstallProgram::programFolderThatTakesNoFilesIsSaidBeforeTheFirstByte()
{
    FaultServer server;
    server.setAnswer(answerFromNames(remoteFolder(QString(), {namedFile(u"a.txt"_qs)})));
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(u"file"_qs);
    QVERIFY(writeFile(notAFolder, "a file"));
    ProgramFolder::setOverride(notAFolder + u"/program"_qs);
    const auto back =
        qScopeGuard([this] { ProgramFolder::setOverride(m_served.programFolder()); });
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::FolderNotCreated);
    QVERIFY2(installation.failure.contains(u"where the installation keeps velmarsoft.conf beside "
                                           u"the installer"_qs),
             qPrintable(installation.failure));
    QVERIFY(installation.failure.contains(u"Copy the installer into a folder that takes files"_qs));
    QCOMPARE(server.requests().size(), 0);
}

void tst_InstallProgram::givesUpWithoutProgress()
{
    FaultServer server;
    server.setReplies(
        {listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 10)})),
         FaultServer::Reply{FaultServer::http(503, "<html>busy</html>", "text/html")}});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    installation.worker->set_give_up_after(1s);
    QVERIFY(installation.run());

    QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
    QVERIFY2(installation.failure.startsWith(u"No progress for 1 seconds; gave up on f.bin: "
                                             u"The live-update service at"_qs),
             qPrintable(installation.failure));
    QVERIFY(server.requests().size() > 2);
    QVERIFY(!QFileInfo::exists(info.install_folder + u"f.bin"_qs));
}

void tst_InstallProgram::givesUpOnTimeWhenTheServiceStalls_data()
{
    QTest::addColumn<int>("behaviour");

    QTest::newRow("chunk-stalled") << int(FaultServer::Behaviour::StallAfter);
    QTest::newRow("chunk-drips") << int(FaultServer::Behaviour::DripAfter);
}

// A request that hears nothing (or next to nothing) ends by the time the run gives up, however
// long the transport would otherwise wait, and the run says the one limit it kept to.
void tst_InstallProgram::givesUpOnTimeWhenTheServiceStalls()
{
    QFETCH(int, behaviour);

    FaultServer server;
    server.setReplies({listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 1000)})),
                       FaultServer::Reply{FaultServer::http(200, "<?xml version=\"1.0\"?>"),
                                          FaultServer::Behaviour(behaviour), 10}});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url(), 2, default_active_shortcuts(),
                              LiveUpdateSettings::DefaultIdleTimeout);
    installation.worker->set_give_up_after(2s);
    QElapsedTimer took;
    took.start();
    QVERIFY(installation.run());

    // Well below the transport's own timeout.
    QVERIFY2(took.elapsed() < 20000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(installation.outcome, Outcome::TreeIncomplete);
    QCOMPARE(installation.failure, u"No progress for 2 seconds; gave up on f.bin."_qs);
}

void tst_InstallProgram::listingIsAskedForAgain_data()
{
    QTest::addColumn<QList<FaultServer::Reply>>("before"); // what comes before the listing
    QTest::addColumn<bool>("askedAgain");

    const FaultServer::Reply busy = {FaultServer::http(503, "<html>busy</html>", "text/html")};
    const FaultServer::Reply serverFault = {
        FaultServer::http(500, SoapEnvelope::fault(u"soap:Server"_qs, u"busy"_qs))};
    const FaultServer::Reply clientFault = {
        FaultServer::http(500, SoapEnvelope::fault(u"soap:Client"_qs, u"no such thing"_qs))};
    const FaultServer::Reply notFound = {FaultServer::http(404, "<html>no</html>", "text/html")};
    QTest::newRow("busy-twice") << QList{busy, busy} << true;
    QTest::newRow("server-fault") << QList{serverFault} << true;
    // What will be answered the same ends the run at once.
    QTest::newRow("client-fault") << QList{clientFault} << false;
    QTest::newRow("not-found") << QList{notFound} << false;
}

// A service too busy to list the tree is asked again, like one too busy to send a chunk.
void tst_InstallProgram::listingIsAskedForAgain()
{
    QFETCH(QList<FaultServer::Reply>, before);
    QFETCH(bool, askedAgain);

    FaultServer server;
    server.setReplies(before
                      + QList{listingReply(remoteFolder(QString(), {namedFile(u"f.bin"_qs)})),
                              chunkReply("f.bin")});
    TInstalation_info info = serverInstallation();
    info.install_folder = folderWithLanguages();
    Installation installation(info, server.url());
    QVERIFY(installation.run());

    if (askedAgain) {
        QCOMPARE(installation.outcome, Outcome::Installed);
        // The listing and the file, and the listing asked once more at the end.
        QCOMPARE(server.requests().size(), before.size() + 3);
        QCOMPARE(installation.logged.filter(u"Asking again for the list"_qs).size(), before.size());
        QCOMPARE(readFile(info.install_folder + u"f.bin"_qs), QByteArray("f.bin"));
    } else {
        QCOMPARE(installation.outcome, Outcome::TreeNotFetched);
        QCOMPARE(server.requests().size(), 1);
    }
}

void tst_InstallProgram::postInstallLogLines_data()
{
    QTest::addColumn<bool>("systemFolderSet");
    QTest::newRow("system-folder-set") << true;
    // Without one the Windows steps have no meaning here: skipped with a line in the log, and
    // nothing the person must be told.
    QTest::newRow("no-system-folder") << false;
}

void tst_InstallProgram::postInstallLogLines()
{
    QFETCH(bool, systemFolderSet);
    if (QSysInfo::productType() == u"windows")
        QSKIP("On Windows the system folder is the system's own, not a setting a test can "
              "point at a folder of stand-in programs.");

    // Stand-ins for the system's programs, in the current folder where the steps look.
    const QString tools = m_served.workPath(u"tools"_qs);
    const QString log = m_served.workPath(u"runs.log"_qs);
    for (const QString &name : {u"regsvr32"_qs, u"icacls.exe"_qs}) {
        const QString path = tools + u'/' + name;
        QVERIFY(writeFile(path, "#!/bin/sh\n{ printf '%s' \"$(basename \"$0\")\"; "
                                "for a in \"$@\"; do printf ' <%s>' \"$a\"; done; echo; } >> '"
                                    + log.toUtf8() + "'\n"));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString system = m_served.workPath(u"system"_qs);
    QVERIFY(QDir().mkpath(system));
    if (systemFolderSet)
        QVERIFY(writeFile(m_served.programFolder() + u"/velmar_install.ini"_qs,
                          "[installer]\nsystem_folder=" + system.toUtf8() + "\n"));

    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tools));
    const TInstalation_info info = serverInstallation();
    Installation installation(info, m_served.url());
    const bool ended = installation.run();
    QDir::setCurrent(current);
    QVERIFY(ended);
    QCOMPARE(installation.outcome, Outcome::Installed);

    const QString grant = u" </grant> <everyone:(OI)(CI)M>"_qs;
    const QStringList expected =
        systemFolderSet
            ? QStringList{u"regsvr32 <"_qs + system + u"/midas.dll>"_qs,
                          u"icacls.exe <"_qs + m_served.installFolder() + u'>' + grant,
                          u"icacls.exe <c:\\temp>"_qs + grant}
            : QStringList();
    QCOMPARE(QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts), expected);
    // What ran is logged; what did not is told as well.
    if (systemFolderSet) {
        QVERIFY(installation.notRun.isEmpty());
        QCOMPARE(installation.logged.filter(u"Ran: "_qs).size(), 3);
    } else {
        QVERIFY(installation.notRun.isEmpty());
        QCOMPARE(installation.logged.filter(u"Skipped the post-install steps"_qs).size(), 1);
    }
    QCOMPARE(QFile::exists(system + u"/midas.dll"_qs), systemFolderSet);
    if (systemFolderSet)
        QCOMPARE(readFile(system + u"/midas.dll"_qs), readFile(m_served.root() + u"/midas.dll"_qs));
}

QTEST_GUILESS_MAIN(tst_InstallProgram)
#include "tst_installprogram.moc"
