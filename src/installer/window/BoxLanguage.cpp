/*
 * Builds a subfolder of a temporary folder for the chosen language, with one .ini for each message
 * box class. It then writes the chosen code to information.ini there and points TVsBoxForm at the
 * folder. The destructor clears that setting before the folder goes away.
 */
#include "BoxLanguage.h"

#include "msgbox/VsBoxForm.h"
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"
#include "translate/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The boxes the installer shows, by the class names their language files are named after.
const char *const BoxClasses[] = {"TfmVsMessageBox", "TfmVsInfoMessageBox", "TfmVsQuestionBox",
                                  "TfmVsLoginBox"};

// Copies `from` over `to`; a resource's copy would keep the resource's read-only mode.
bool copyContents(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    return source.open(QIODevice::ReadOnly)
           && target.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && target.write(source.readAll()) == source.size();
}

} // namespace

BoxLanguage::BoxLanguage() = default;

BoxLanguage::~BoxLanguage()
{
    // The folder goes with this object.
    TVsBoxForm::setLanguageFolder(QString());
}

void BoxLanguage::use(TLanguage language)
{
    if (!m_folder.isValid())
        return;
    const QString code = language_code(language);
    // Each language has its own subfolder, e.g. "<temp>/en/", and its files are looked for in
    // "Language/en/" beside the program.
    const QString chosen = QDir(m_folder.path()).filePath(code) + u'/';
    const QString beside = TTranslator::LanguageFolder(QString()) + code + QDir::separator();
    // If the subfolder can't be made, TVsBoxForm keeps whatever folder it was given before, or
    // none.
    if (!QDir().mkpath(chosen))
        return;
    for (const char *box : BoxClasses) {
        const QString file = QLatin1String(box) + QStringLiteral(".ini");
        // A copy left by an earlier call for this language is removed first, so a box that now has
        // no source gets no file at all.
        QFile::remove(chosen + file);
        const QString own = beside + file;
        const QString carried = QStringLiteral(":/installer/Language/") + code + u'/' + file;
        // The file beside the program wins over the one carried in resources; a failed copy is
        // ignored and the box keeps its own texts.
        if (QFileInfo(own).isFile())
            copyContents(own, chosen + file);
        else if (QFileInfo::exists(carried))
            copyContents(carried, chosen + file);
    }
    // If information.ini can't be written, the boxes are not pointed at the folder.
    try {
        ProfileIni::write(QDir(m_folder.path()).filePath(QStringLiteral("information.ini")),
                          QStringLiteral("language"), QStringLiteral("selected"), code);
    } catch (const VelmarError &) {
        return;
    }
    TVsBoxForm::setLanguageFolder(m_folder.path());
}
