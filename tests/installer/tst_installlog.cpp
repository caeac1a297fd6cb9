/*
 * Checks that InstallLog writes each line to its file at once, after whatever the file already
 * held. Each line is written as a timestamp, a space and the line with its breaks flattened. It
 * also checks that the constructor throws VelmarError when the file cannot be opened.
 */
#include "installer/InstallLog.h"
#include "platform/VelmarError.h"

#include <QFile>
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
};

void tst_InstallLog::linesReachTheFileAtOnce_data()
{
    QTest::addColumn<QByteArray>("before"); // what the file held
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written"); // after the time and a space

    QTest::newRow("new-file") << QByteArray() << u"Received a.bin: 3 bytes, 0 retries."_qs
                              << u"Received a.bin: 3 bytes, 0 retries."_qs;
    QTest::newRow("appended") << QByteArray("an earlier run\n") << u"Service: x"_qs
                              << u"Service: x"_qs;
    QTest::newRow("utf-8") << QByteArray() << u"Инсталиране в /opt/Велмар"_qs
                           << u"Инсталиране в /opt/Велмар"_qs;
    // CR LF, a lone CR and a lone LF each become one space, so "a\r\nb\rc\nd" is written as "a b c
    // d".
    QTest::newRow("one-line-per-step") << QByteArray() << u"a\r\nb\rc\nd"_qs << u"a b c d"_qs;
}

void tst_InstallLog::linesReachTheFileAtOnce()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, line);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"install.log"_qs);
    // With nothing before, no file exists until InstallLog creates it.
    if (!before.isEmpty()) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }

    InstallLog log(fileName);
    log.write(line);
    // Read while the log is still open: a run killed now leaves this much.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray bytes = file.readAll();
    // The earlier contents are kept unchanged, so the log appends to them.
    QVERIFY2(bytes.startsWith(before), bytes.constData());
    const QString added = QString::fromUtf8(bytes.mid(before.size()));
    // An ISO 8601 time with milliseconds and either Z or a UTC offset, then one space, the line,
    // and a single newline at the very end.
    const QRegularExpression shape(
        u"^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)) (.*)\n$"_qs);
    const QRegularExpressionMatch match = shape.match(added);
    QVERIFY2(match.hasMatch(), qPrintable(added));
    QCOMPARE(match.captured(3), written);
    const QDateTime time = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    // The stamp must be within ten minutes of now.
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 600);
}

void tst_InstallLog::fileThatCannotBeOpened()
{
    QTemporaryDir dir;
    // Both a folder's own path and a path under a folder that does not exist throw from the
    // constructor.
    QVERIFY_THROWS_EXCEPTION(VelmarError, InstallLog(dir.path()));
    QVERIFY_THROWS_EXCEPTION(VelmarError, InstallLog(dir.filePath(u"missing/install.log"_qs)));
}

QTEST_GUILESS_MAIN(tst_InstallLog)
#include "tst_installlog.moc"
