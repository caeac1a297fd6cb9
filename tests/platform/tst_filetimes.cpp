/*
 * Checks that modified_ns_of gives a file's modification time in nanoseconds since the epoch. It
 * also follows a symbolic link to the file it names, and gives 0 when nothing stands at the path.
 */
#include "FileKinds.h"
#include "platform/FileTimes.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_FileTimes : public QObject
{
    Q_OBJECT

private slots:
    void modifiedIsTheFilesTime_data();
    void modifiedIsTheFilesTime();
};

void tst_FileTimes::modifiedIsTheFilesTime_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the name asked for
    QTest::addColumn<bool>("told");

    QTest::newRow("file") << u"file"_qs << true;
    QTest::newRow("link-to-the-file") << u"link"_qs << true;
    QTest::newRow("missing") << u"missing"_qs << false;
}

void tst_FileTimes::modifiedIsTheFilesTime()
{
    QFETCH(QString, kind);
    QFETCH(bool, told);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"file.dat"_qs);
    const QString asked = dir.filePath(u"asked"_qs);
    // To the millisecond, as every file system here keeps it.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1767323045123, Qt::UTC);
    {
        // The scope closes the file before the rename or link below touches it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // For "missing", nothing is ever made at "asked"; only file.dat exists.
    if (kind == u"file")
        QVERIFY(QFile::rename(file, asked));
    else if (kind == u"link" && !FileKinds::makeSymbolicLink(file, asked))
        QSKIP("This system makes no links here.");
    // Milliseconds times 1000000 give nanoseconds: 1767323045123 ms is expected as
    // 1767323045123000000 ns, which still fits in 64 bits.
    QCOMPARE(modified_ns_of(asked), told ? time.toMSecsSinceEpoch() * 1000000 : 0);
}

QTEST_GUILESS_MAIN(tst_FileTimes)
#include "tst_filetimes.moc"
