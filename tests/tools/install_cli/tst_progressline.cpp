/*
 * Checks progress_line against exact expected lines at widths from 20 to 200 columns. Each data
 * row pairs a width and status items with the full line, and the test draws it with fixed
 * percentages and one file label.
 */
#include "install_cli/ProgressLine.h"

#include <QTest>

// The terminal's progress line at the widths a site's staff use: what matters most stays.
class tst_ProgressLine : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatMattersMost_data();
    void keepsWhatMattersMost();
};

void tst_ProgressLine::keepsWhatMattersMost_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QString>("line");

    // The bar's fill is the floor of 25% of its inner width: 12 cells give 3 hashes, 11 give 2
    // (2.75 rounded down), 19 give 4 and 20 give 5.
    const QStringList running = {u"120/480 MB"_qs, u"12.3 MB/s"_qs, u"0:29 left"_qs};
    QTest::newRow("20-columns-the-bar-alone") << 20 << running << u"[###.........]  25%"_qs;
    // The megabytes go first, then the rate; the bar gives way before the time left does.
    QTest::newRow("30-columns-the-time-left")
        << 30 << running << u"[###.........]  25% 0:29 left"_qs;
    QTest::newRow("40-columns-rate-and-time-left")
        << 40 << running << u"[##.........]  25% 12.3 MB/s, 0:29 left"_qs;
    QTest::newRow("60-columns-everything")
        << 60 << running << u"[####...............]  25% 120/480 MB, 12.3 MB/s, 0:29 left"_qs;
    // At 80 columns the file label is cut in the middle with an ellipsis, keeping its start and
    // its end.
    QTest::newRow("80-columns-the-file-too")
        << 80 << running
        << u"[#####...............]  25% 120/480 MB, 12.3 MB/s, 0:29 left Сваляне …s/big.bin"_qs;
    QTest::newRow("200-columns-the-file-and-its-percentage")
        << 200 << running
        << u"[#####...............]  25% (file  40%) 120/480 MB, 12.3 MB/s, 0:29 left "
           "Сваляне на Programs/big.bin"_qs;
    // With two status items the bar keeps 19 cells at 40 columns, against 11 with three.
    QTest::newRow("40-columns-stalled") << 40 << QStringList{u"120/480 MB"_qs, u"stalled 12 s"_qs}
                                        << u"[####...............]  25% stalled 12 s"_qs;
}

void tst_ProgressLine::keepsWhatMattersMost()
{
    QFETCH(int, columns);
    QFETCH(QStringList, status);
    QFETCH(QString, line);
    // 25 is the overall percentage and 40 the file's, which shows only at 200 columns.
    const QString drawn = progress_line(columns, 25, 40, status, u"Сваляне на Programs/big.bin"_qs);
    QCOMPARE(drawn, line);
    // The line must be strictly shorter than the width, not merely fit.
    QVERIFY(drawn.size() < columns);
}

QTEST_GUILESS_MAIN(tst_ProgressLine)
#include "tst_progressline.moc"
