/*
 * Backs the open and save dialog components. Each keeps its settings as plain members and builds a
 * QFileDialog only inside execute(). That dialog sits over the owning widget or the active window,
 * gets the stored filter as name filters and preselects the remembered filter and file. On
 * acceptance the first chosen file and the chosen filter's 1-based position are copied back.
 * TSaveDialog differs only in the accept mode it passes to the protected constructor.
 */
#include "FileDialogs.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// "Text|*.txt|Pictures|*.png;*.jpg" becomes "Text (*.txt)" and "Pictures (*.png *.jpg)";
// a description without patterns is dropped.
QStringList nameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are read in pairs, so a trailing description with no pattern part has no i + 1 and is
    // dropped: "A|*.a|B" yields only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        filters << parts[i] + u" ("_s + patterns + u')';
    }
    return filters;
}

} // namespace

TOpenDialog::TOpenDialog(QObject *parent)
    : TOpenDialog(QFileDialog::AcceptOpen, parent)
{
}

TOpenDialog::TOpenDialog(QFileDialog::AcceptMode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
{
}

bool TOpenDialog::execute()
{
    QWidget *owner = qobject_cast<QWidget *>(parent());
    // A parent that is no widget, or no parent at all, puts the dialog over whichever window is
    // active.
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), m_title);
    dialog.setAcceptMode(m_mode);
    dialog.setFileMode(m_mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(m_filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The index counts from 1, so 2 selects the second filter; 0, or a number past the list, keeps
    // the dialog's default.
    if (m_filterIndex > 0 && m_filterIndex <= dialog.nameFilters().size())
        dialog.selectNameFilter(dialog.nameFilters().at(m_filterIndex - 1));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().constFirst();
    // The dialog tidies the filters it is given (blanks folded), so its own list is searched.
    m_filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

TSaveDialog::TSaveDialog(QObject *parent)
    : TOpenDialog(QFileDialog::AcceptSave, parent)
{
}
