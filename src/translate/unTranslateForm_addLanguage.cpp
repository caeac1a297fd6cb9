/*
 * Creates one new language from the dialog's two fields: a title and a folder name. The add button
 * runs createLanguage while both buttons are disabled. A VelmarError thrown there is shown as a
 * warning and leaves the dialog open for another try. Success makes the folder, writes its
 * information.ini and accepts the dialog.
 */
#include "unTranslateForm_addLanguage.h"

#include "ui_unTranslateForm_addLanguage.h"
#include "widgets/FormLook.h"
#include "TranslationCodec.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QMessageBox>

TfmTranslateForm_addLanguage::TfmTranslateForm_addLanguage(QWidget *parent)
    : TVSForm(parent)
    , ui(std::make_unique<Ui::TfmTranslateForm_addLanguage>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setDesignFont(this, 11);
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this,
            &TfmTranslateForm_addLanguage::AdvGlowButton1Click);
    connect(ui->AdvGlowButton2, &QPushButton::clicked, this, &QDialog::reject);
    DoCreate();
}

TfmTranslateForm_addLanguage::~TfmTranslateForm_addLanguage() = default;

void TfmTranslateForm_addLanguage::Execute()
{
    TfmTranslateForm_addLanguage dialog;
    dialog.ShowModal();
}

void TfmTranslateForm_addLanguage::AdvGlowButton1Click()
{
    // Both buttons are disabled and the pending events processed, so the disabled state is painted
    // and a click on either button is ignored while the folder is being made.
    ui->AdvGlowButton1->setEnabled(false);
    ui->AdvGlowButton2->setEnabled(false);
    QCoreApplication::processEvents();
    try {
        createLanguage();
    } catch (const VelmarError &error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
    // Re-enabled on both paths; this matters after a failure, when the dialog stays open.
    ui->AdvGlowButton1->setEnabled(true);
    ui->AdvGlowButton2->setEnabled(true);
}

void TfmTranslateForm_addLanguage::createLanguage()
{
    const QString title = ui->Edit1->text();
    const QString folder = ui->Edit2->text();
    if (IsBlankText(title))
        throw VelmarError(QStringLiteral("Въведете заглавие"));
    if (IsBlankText(folder))
        throw VelmarError(QStringLiteral("Въведете папка"));

    // Always the "Language" folder beside the program, whatever folder the editor reads.
    const QString root = ProgramFolder::path() + QStringLiteral("Language") + QDir::separator();
    const QString target = root + folder;
    // An existing file or folder of that name refuses the name, so an existing language is never
    // written over.
    if (QFileInfo::exists(target))
        throw VelmarError(QStringLiteral("Папката, която сте въвели вече съществува"));
    // The Language root, with any missing parents, is made only when it is not already a
    // directory.
    if (!QFileInfo(root).isDir() && !QDir().mkpath(root))
        throw VelmarError(QStringLiteral("Не може да се създаде папката Language на диска"));
    // The name is one folder inside "Language": one that climbs out of it or nests folders
    // is no name the language scan could ever find.
    const bool oneFolder = !folder.contains(u'/') && !folder.contains(u'\\')
                           && folder.trimmed() != u"." && folder.trimmed() != u"..";
    if (!oneFolder || !QDir(root).mkdir(folder))
        throw VelmarError(QStringLiteral("Грешка при записване на новата папка на диска"));
    // The title becomes the caption under [settings] language; the editor's scan skips a folder
    // whose information.ini has a blank caption.
    ProfileIni::write(target + QDir::separator() + QStringLiteral("information.ini"),
                      QStringLiteral("settings"), QStringLiteral("language"), title);
    accept();
}
