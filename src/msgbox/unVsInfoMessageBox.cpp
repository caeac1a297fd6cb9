/*
 * Builds the information box and runs it modally. execute() makes a box on the stack, fills the
 * heading, shows or hides the copy and save buttons, adds the coloured lines, and returns whether
 * ShowModal ended with mrOk. The constructor binds Button1 to mrOk and the title-bar action to
 * mrCancel. The other two buttons copy or save the text and leave the box open, greying their own
 * text when they are done. A failed save opens the error box above this one, with the reason.
 */
#include "unVsInfoMessageBox.h"

#include "translate/VSCollectConstants.h"
#include "ui_unVsInfoMessageBox.h"
#include "unVsMessageBox.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormLook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSaveFile>

namespace {
constexpr quint32 Grey = 0x808080;
constexpr qint32 Red = 0x0000FF;
const QString SaveFailedKey = QStringLiteral("save_failed");
const QString ErrorCaptionKey = QStringLiteral("error_caption");
} // namespace

TfmVsInfoMessageBox::TfmVsInfoMessageBox(QWidget *parent)
    : TVsBoxForm(parent)
    , ui(std::make_unique<Ui::TfmVsInfoMessageBox>())
{
    ui->setupUi(this);
    setBoxLook(0xB78C5A, ui->Panel2, ui->Label1, ui->RichEdit1, 24);
    setDesignFont(ui->Button1, 19);
    setDesignFont(ui->Button2, 13);
    setDesignFont(ui->Button3, 13);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setFilter(QStringLiteral("Text|*.txt"));
    // The box's own texts, translated with it.
    SaveMessages = new TVSCollectConstants(this);
    SaveMessages->SetName(QStringLiteral("SaveMessages"));
    // Each entry is a key, a tilde, then the base-language text; saveToFile() looks the texts up
    // by the same keys.
    SaveMessages->SetConstants(
        {ErrorCaptionKey + QStringLiteral("~ГРЕШКА"),
         SaveFailedKey + QStringLiteral("~Файлът не може да бъде записан:")});

    addAction(ui->Action1);
    connect(ui->Action1, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(ui->Button3, &QPushButton::clicked, this, &TfmVsInfoMessageBox::copyToClipboard);
    connect(ui->Button2, &QPushButton::clicked, this, &TfmVsInfoMessageBox::saveToFile);
    // Listed left to right as the arrows move. Button2 and Button3 are hidden unless asked for,
    // and then the arrows pass over them.
    setButtonRow({ui->Button2, ui->Button3, ui->Button1});

    DoCreate();
}

TfmVsInfoMessageBox::~TfmVsInfoMessageBox() = default;

bool TfmVsInfoMessageBox::execute(const QString &caption_,
                                  const TVsMessageBoxLines &VsMessageBoxLineInformation,
                                  bool error_image, bool focus_button_,
                                  bool showAditionalsButtons)
{
    Q_UNUSED(error_image);
    Q_UNUSED(focus_button_);
    // A fresh box for each call; it is destroyed as execute() returns, after its result has been
    // read.
    TfmVsInfoMessageBox box;
    box.ui->Label1->setText(box.fixedText(caption_));
    box.ui->Button2->setVisible(showAditionalsButtons);
    box.ui->Button3->setVisible(showAditionalsButtons);
    box.addLines(box.ui->RichEdit1, VsMessageBoxLineInformation);
    // Only Button1 gives mrOk; the title-bar close gives mrCancel, so it returns false.
    return box.ShowModal() == mrOk;
}

void TfmVsInfoMessageBox::showEvent(QShowEvent *event)
{
    TVsBoxForm::showEvent(event);
    // Done on every show, so that Enter and Space reach Button1 although Button2 comes first in
    // the row.
    focusButton(ui->Button1);
    placeOnPrimaryMonitor();
}

void TfmVsInfoMessageBox::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(ui->RichEdit1->toPlainText());
    // The grey text marks the copy as done; the box stays open.
    setTextColor(ui->Button3, Grey);
}

void TfmVsInfoMessageBox::saveToFile()
{
    if (!SaveDialog1->execute())
        return;
    // A text file, whether or not the name typed already says so.
    QString fileName = SaveDialog1->fileName();
    // For example "report" becomes "report.txt", while "Report.TXT" is kept as typed.
    if (!fileName.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".txt");
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // save leaves any earlier file unchanged.
    QSaveFile file(fileName);
    const QByteArray text = ui->RichEdit1->toPlainText().toUtf8() + '\n';
    // A failed open, a short write or a failed commit all end here; errorString() gives the reason
    // from the step that failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size()
        || !file.commit()) {
        TfmVsMessageBox::execute(
            SaveMessages->GetValue(ErrorCaptionKey),
            {{SaveMessages->GetValue(SaveFailedKey), Red}, {fileName, 0}, {file.errorString(), 0}},
            true, true);
        return;
    }
    setTextColor(ui->Button2, Grey);
}
