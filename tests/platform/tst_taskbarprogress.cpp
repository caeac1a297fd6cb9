#include "platform/TaskbarProgress.h"

#include <QTest>
#include <QWidget>

class tst_TaskbarProgress : public QObject
{
    Q_OBJECT

private slots:
    void showsOnWindowsOnly();
};

void tst_TaskbarProgress::showsOnWindowsOnly()
{
    QWidget window;
    window.show();
    {
        TaskbarProgress progress(window.winId());
        QCOMPARE(progress.available(), QSysInfo::productType() == u"windows");
        // Every state in turn, as a run goes through them; none may upset the window.
        progress.setValue(40);
        progress.setValue(140);
        progress.setFailed();
        progress.clear();
    }
    QVERIFY(window.isVisible());
}

QTEST_MAIN(tst_TaskbarProgress)
#include "tst_taskbarprogress.moc"
