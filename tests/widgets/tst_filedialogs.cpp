/*
 * Qt Test suite for the TOpenDialog and TSaveDialog components. Their execute() runs a modal
 * QFileDialog and reports whether a file was chosen. Because execute() blocks, each test first
 * calls whenShown to arm a 10 ms timer, which waits for the modal QFileDialog and then reads it,
 * fills it, accepts it or rejects it. The tests cover how the filter string turns into name
 * filters, the title and parent, what execute() and fileName() give on accept and cancel, and the
 * preset file being selected. TSaveDialog is used through a TOpenDialog reference, and the shared
 * helpers rely on that.
 */
#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

class tst_FileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void filterBecomesNameFilters_data();
    void filterBecomesNameFilters();
    void titleAndOwner();
    void result_data();
    void result();
    void presetFileNameIsSelected();

private:
    // Runs `act` on the file dialog once execute() shows it.
    void whenShown(std::function<void(QFileDialog &)> act);
    // Executes the component and reads from the dialog it shows, which is then cancelled.
    template <typename Value>
    Value readAndCancel(TOpenDialog &component, Value (*read)(const QFileDialog &));
    QString existingFile();

    QTemporaryDir m_dir;
};

void tst_FileDialogs::init()
{
    QVERIFY(m_dir.isValid());
}

// The timer must be started before execute() is called, since execute() does not return until the
// dialog closes. It fires from inside the dialog's own event loop.
void tst_FileDialogs::whenShown(std::function<void(QFileDialog &)> act)
{
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Until a QFileDialog is the active modal widget, the timer keeps firing.
        if (!dialog)
            return;
        // The timer stops and frees itself before running act, so act runs exactly once per
        // dialog.
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(10);
}

template <typename Value>
Value tst_FileDialogs::readAndCancel(TOpenDialog &component, Value (*read)(const QFileDialog &))
{
    Value value{};
    whenShown([&value, read](QFileDialog &dialog) {
        value = read(dialog);
        dialog.reject();
    });
    // QTest::qVerify is called directly because QVERIFY's bare return cannot appear in a function
    // that returns a value. Reading the dialog always ends in reject, so execute() must report
    // false.
    QTest::qVerify(!component.execute(), "!component.execute()", "cancelled, yet a file came back",
                   __FILE__, __LINE__);
    return value;
}

QString tst_FileDialogs::existingFile()
{
    const QString path = m_dir.filePath(u"present.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture");
    return path;
}

void tst_FileDialogs::filterBecomesNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");

    // Each "description|patterns" pair becomes "description (patterns)".
    QTest::newRow("one-pair") << u"Text|*.txt"_s << QStringList{u"Text (*.txt)"_s};
    QTest::newRow("two-pairs") << u"Text|*.txt|All|*.*"_s
                               << QStringList{u"Text (*.txt)"_s, u"All (*.*)"_s};
    // Patterns split by ';' are joined with spaces.
    QTest::newRow("several-patterns")
        << u"Pictures|*.png;*.jpg"_s << QStringList{u"Pictures (*.png *.jpg)"_s};
    // A trailing description with no patterns after it is dropped.
    QTest::newRow("description-without-patterns")
        << u"Text|*.txt|Orphan"_s << QStringList{u"Text (*.txt)"_s};
}

void tst_FileDialogs::filterBecomesNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    TSaveDialog component;
    component.setFilter(filter);
    const auto shown = readAndCancel<QStringList>(
        component, [](const QFileDialog &dialog) { return dialog.nameFilters(); });
    QCOMPARE(shown, nameFilters);
}

void tst_FileDialogs::titleAndOwner()
{
    QWidget form;
    // The component is parented to `form`, so it is freed with it, and its dialog takes `form` as
    // its parent.
    auto *component = new TOpenDialog(&form);
    component->setTitle(u"Отвори файл"_s);
    const auto title = [](const QFileDialog &dialog) {
        return dialog.windowTitle();
    };
    QCOMPARE(readAndCancel<QString>(*component, title), u"Отвори файл"_s);
    const auto owner = [](const QFileDialog &dialog) {
        return dialog.parentWidget();
    };
    QCOMPARE(readAndCancel<QWidget *>(*component, owner), &form);
    component->setTitle(QString());
    // An empty title leaves the dialog's own default title, which is not empty.
    QVERIFY(!readAndCancel<QString>(*component, title).isEmpty()); // the dialog's standard one
}

void tst_FileDialogs::result_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("executed");

    QTest::newRow("open-existing") << false << u"present.txt"_s << true << true;
    QTest::newRow("open-cancelled") << false << u"present.txt"_s << false << false;
    QTest::newRow("save-new") << true << u"new.txt"_s << true << true;
    // Saving over an existing file shows no overwrite question: one accept is enough for execute()
    // to return true.
    QTest::newRow("save-over-existing-asks-nothing") << true << u"present.txt"_s << true << true;
    QTest::newRow("save-cancelled") << true << u"new.txt"_s << false << false;
}

void tst_FileDialogs::result()
{
    QFETCH(bool, save);
    QFETCH(QString, chosen);
    QFETCH(bool, accept);
    QFETCH(bool, executed);
    // Each row recreates present.txt, so the "existing" cases really point at a file.
    existingFile();
    const QString path = m_dir.filePath(chosen);
    TOpenDialog open;
    TSaveDialog saveDialog;
    TOpenDialog &component = save ? saveDialog : open;
    // The "before" preset shows that a cancel leaves fileName() untouched.
    component.setFileName(u"before"_s);
    whenShown([&](QFileDialog &dialog) {
        // As the user types it; selectFile() leaves a focused name box alone.
        if (auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s))
            name->setText(path);
        if (accept)
            static_cast<QDialog &>(dialog).accept(); // QFileDialog hides it
        else
            dialog.reject();
    });
    QCOMPARE(component.execute(), executed);
    QCOMPARE(component.fileName(), executed ? path : u"before"_s);
}

void tst_FileDialogs::presetFileNameIsSelected()
{
    // The dialog's selection must be exactly the preset full path.
    const QString path = existingFile();
    TOpenDialog component;
    component.setFileName(path);
    const auto selected = readAndCancel<QStringList>(
        component, [](const QFileDialog &dialog) { return dialog.selectedFiles(); });
    QCOMPARE(selected, QStringList{path});
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_filedialogs.moc"
