/*
 * Tests InstallLog against real files in a temporary folder. Each write must already be on disk
 * while the log is still open, on one line and after a timestamp. Opening must throw VelmarError
 * for a folder, for a name under a missing folder, and for any link or hard link at the name, and
 * must leave the linked file as it was. The window log, once over MaxKeptSize, is set aside in
 * place of the .old.log file before the run writes.
 */
#include "installer/report/InstallLog.h"
#include "platform/VelmarError.h"

#include "FileKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class tst_InstallLog : public QObject
{
    Q_OBJECT

private slots:
    void linesReachTheFileAtOnce_data();
    void linesReachTheFileAtOnce();
    void fileThatCannotBeOpened();
    void nothingIsWrittenThroughItsName_data();
    void nothingIsWrittenThroughItsName();
    void windowLogIsSetAsideWhenLarge_data();
    void windowLogIsSetAsideWhenLarge();
};

void tst_InstallLog::linesReachTheFileAtOnce_data()
{
    // Empty means no file exists before the log opens; otherwise these bytes are written first and
    // must survive as the file's start.
    QTest::addColumn<QByteArray>("before"); // what the file held
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written"); // after the time and a space

    QTest::newRow("new-file") << QByteArray() << u"Received a.bin: 3 bytes, 0 retries."_qs
                              << u"Received a.bin: 3 bytes, 0 retries."_qs;
    QTest::newRow("appended") << QByteArray("an earlier run\n") << u"Service: x"_qs
                              << u"Service: x"_qs;
    QTest::newRow("utf-8") << QByteArray() << u"Инсталиране в /opt/Велмар"_qs
                           << u"Инсталиране в /opt/Велмар"_qs;
    // Each of \r\n, \r and \n becomes one space, so a message of several lines stays one log line:
    // "a\r\nb\rc\nd" gives "a b c d".
    QTest::newRow("one-line-per-step") << QByteArray() << u"a\r\nb\rc\nd"_qs << u"a b c d"_qs;
}

void tst_InstallLog::linesReachTheFileAtOnce()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, line);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"install.log"_qs);
    if (!before.isEmpty()) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }

    InstallLog log(fileName);
    log.write(line);
    // Read while the log is still open: a run killed now leaves this much.
    QFile file(fileName);
    // Text mode turns \r\n into \n on reading, so the single \n in the shape below fits either
    // line ending.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.startsWith(before), bytes.constData());
    const QString added = QString::fromUtf8(bytes.mid(before.size()));
    // Group 1 is an ISO time with milliseconds and a Z or ±hh:mm offset, and group 2 is that zone,
    // so the message is group 3; the \n$ means exactly one line was added.
    const QRegularExpression shape(
        u"^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)) (.*)\n$"_qs);
    const QRegularExpressionMatch match = shape.match(added);
    QVERIFY2(match.hasMatch(), qPrintable(added));
    QCOMPARE(match.captured(3), written);
    const QDateTime time = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    // The 600-second margin catches a wrong clock or zone, not slowness.
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 600);
}

void tst_InstallLog::fileThatCannotBeOpened()
{
    QTemporaryDir dir;
    // A folder at the name and a name whose parent folder is missing must both throw rather than
    // make anything.
    QVERIFY_THROWS_EXCEPTION(VelmarError, InstallLog(dir.path()));
    QVERIFY_THROWS_EXCEPTION(VelmarError, InstallLog(dir.filePath(u"missing/install.log"_qs)));
}

void tst_InstallLog::nothingIsWrittenThroughItsName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link") << u"link"_qs;
    QTest::newRow("dangling-link") << u"dangling-link"_qs;
    QTest::newRow("hard-link") << u"hard-link"_qs;
}

// The log outlives its run, in a folder its user may change while an elevated installer
// writes it: whatever else stands at its name is refused, and what it leads to stays as it was.
void tst_InstallLog::nothingIsWrittenThroughItsName()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"install.log"_qs);
    const QString outside = dir.filePath(u"outside"_qs);
    QFile target(outside);
    QVERIFY(target.open(QIODevice::WriteOnly) && target.write("system file") == 11);
    target.close();
    // FileKinds::make puts a link, a dangling link or a hard link at fileName that leads to
    // outside; where the system cannot, the row is skipped.
    if (!FileKinds::make(kind, fileName, outside))
        QSKIP("This system makes no such thing here.");

    try {
        InstallLog log(fileName);
        QFAIL("opened");
    } catch (const VelmarError &error) {
        // The message must name the refused path in native separators.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(fileName)),
                 qPrintable(error.message()));
    }
    QVERIFY(!QFileInfo::exists(outside + u".gone"_qs)); // where the dangling link leads
    // The closed QFile is reopened to read back its 11 bytes: the file must keep them whichever
    // kind stood at the name.
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("system file"));
}

void tst_InstallLog::windowLogIsSetAsideWhenLarge_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("small") << qint64(100) << false;
    // The limit is inclusive: a log of exactly MaxKeptSize bytes is written on, and one byte more
    // sets it aside.
    QTest::newRow("at-the-limit") << InstallLog::MaxKeptSize << false;
    QTest::newRow("over-the-limit") << InstallLog::MaxKeptSize + 1 << true;
}

void tst_InstallLog::windowLogIsSetAsideWhenLarge()
{
    QFETCH(qint64, size);
    QFETCH(bool, setAside);
    QTemporaryDir dir;
    // The folder is made on the way.
    const QString fileName = dir.filePath(u"Velmar/velmar_install.log"_qs);
    const QString old = dir.filePath(u"Velmar/velmar_install.old.log"_qs);
    QVERIFY(QDir().mkpath(dir.filePath(u"Velmar"_qs)));
    QFile earlier(fileName);
    // resize fills the earlier log with zero bytes up to the row's size.
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.resize(size));
    earlier.close();
    QFile older(old);
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
    older.close();

    const std::unique_ptr<InstallLog> log = InstallLog::open_window_log(fileName);
    log->write(u"a run"_qs);
    // Set aside, the earlier log takes the place of the 5-byte older one; otherwise that older
    // file is untouched.
    QCOMPARE(QFileInfo(old).size(), setAside ? size : 5);
    const qint64 kept = QFileInfo(fileName).size();
    // Set aside, the new file holds only this run's line, under 100 bytes; otherwise the line was
    // added past size.
    QVERIFY2(setAside ? kept < 100 : kept > size, qPrintable(QString::number(kept)));
}

QTEST_GUILESS_MAIN(tst_InstallLog)
#include "tst_installlog.moc"
