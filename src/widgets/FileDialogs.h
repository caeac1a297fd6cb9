#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

// The file-open dialog as a component of a form: it keeps a title, a filter and the chosen
// file name, and shows a QFileDialog only while execute() runs.
//
// The filter is written as the form designs keep it, pairs of a description and its patterns
// separated by "|", patterns separated by ";": "Text|*.txt|All files|*.*".
class TOpenDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)

public:
    explicit TOpenDialog(QObject *parent = nullptr);

    // An empty title leaves the dialog its standard one.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }
    QString fileName() const { return m_fileName; }
    // Which pair of the filter was chosen, counted from 1; 0 before any.
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index) { m_filterIndex = index; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Shows the dialog modally over the owning form, preselecting fileName(). True when the
    // user confirmed a file, which fileName() then holds; a cancelled dialog changes nothing.
    bool execute();

protected:
    TOpenDialog(QFileDialog::AcceptMode mode, QObject *parent);

private:
    QFileDialog::AcceptMode m_mode;
    QString m_title;
    QString m_filter;
    QString m_fileName;
    int m_filterIndex = 0;
};

// The file-save dialog: the same, choosing a file to write. It does not ask before an
// existing file is chosen, as the forms add their own extension to the chosen name.
class TSaveDialog : public TOpenDialog
{
    Q_OBJECT

public:
    explicit TSaveDialog(QObject *parent = nullptr);
};
