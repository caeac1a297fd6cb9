#include "RemovalDialog.h"

#include "installer/report/InstallerTexts.h"
#include "msgbox/MsgBUnit.h"
#include "msgbox/VsMessageBoxLine.h"
#include "platform/VelmarError.h"
#include "widgets/FormLook.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <memory>

RemovalDialog::RemovalDialog(const TInstallerTexts &texts, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_texts(texts)
{
    setWindowTitle(texts.uninstall_heading);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setDesignFont(this, 11);

    // As the install page: the line above its bar, the button on a white band below; made in
    // the order a screen reader reads them.
    auto *line = new QLabel(texts.uninstall_removing.arg(folder), this);
    setDesignFont(line, 13);
    line->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setFixedHeight(35);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1); // empty, not busy, until the first file is dealt with
    m_bar->setValue(0);
    m_bar->setAccessibleName(texts.uninstall_bar);
    auto *band = new QWidget(this);
    setPaletteColor(band, QPalette::Window, Qt::white);
    auto *cancel = new QPushButton(texts.Button1, band);
    cancel->setFixedSize(125, 35);
    cancel->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, &RemovalDialog::ask_to_stop);

    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 9, 16, 9);
    bandRow->addStretch();
    bandRow->addWidget(cancel);
    auto *above = new QVBoxLayout;
    above->setContentsMargins(16, 0, 16, 16);
    above->setSpacing(4);
    above->addWidget(line);
    above->addWidget(m_bar);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 16, 0, 0);
    page->setSpacing(0);
    page->addLayout(above);
    page->addWidget(band);
    // Wide enough for a long folder on two lines; as high as the line needs.
    const int width = 560;
    setFixedSize(width, page->totalHeightForWidth(width));
}

RemovalResult RemovalDialog::run(const Removal &removal, RemovalOptions options)
{
    options.progress = [this](qsizetype done, qsizetype total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                m_bar->setMaximum(int(total));
                m_bar->setValue(int(done));
            },
            Qt::QueuedConnection);
    };
    RemovalResult result;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = removal(options, m_stop);
        } catch (const VelmarError &error) {
            result.outcome = RemovalResult::Outcome::Failed;
            result.failure = error.message();
        }
    }));
    // Only the removal's end closes the window: a stop asked for ends it between files.
    connect(thread.get(), &QThread::finished, this, &QDialog::accept, Qt::QueuedConnection);
    thread->start();
    exec();
    thread->wait();
    return result;
}

void RemovalDialog::reject()
{
    ask_to_stop();
}

void RemovalDialog::ask_to_stop()
{
    if (m_stop.stopped())
        return;
    if (show_question_message(m_texts.uninstall_confirm_cancel, QStringLiteral("ВЪПРОС"), QString())
        == mrYes)
        m_stop.stop();
}
