#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

// The record an installation leaves for the people who deploy the suite: one line per step,
// each starting with the local time and its offset from UTC, appended to a UTF-8 file. Every
// line reaches the file as it is written, so a run that is killed still leaves its trail. Lines
// may come from any thread.
//
// The log lives across runs, and an elevated installer may write it in a folder its user can
// change: it is opened as the run's own file, never through a link or a second name at its name.
class InstallLog
{
public:
    // Opens `fileName` for appending, creating it when missing. Raises VelmarError when it
    // cannot be opened, or when something other than a file of its own stands at the name.
    explicit InstallLog(const QString &fileName);

    // The log the window keeps when none is named: velmar_install.log in the folder Velmar of
    // the user's local application data (%LOCALAPPDATA% on Windows, ~/.local/share elsewhere),
    // made when missing. A log grown past `MaxKeptSize` is first set aside as
    // velmar_install.old.log, in place of an older one, so the two stay small.
    static constexpr qint64 MaxKeptSize = 16 * 1024 * 1024;
    static QString window_log_file();
    // Opens the window's log as the constructor does, after setting it aside when it is large.
    static std::unique_ptr<InstallLog> open_window_log(const QString &fileName);

    QString fileName() const { return m_name; }

    // Appends one line; line breaks inside `line` become spaces, so that each step stays one
    // line. A line that cannot be written is lost without stopping the installation.
    void write(const QString &line);
    // Why the last line did not reach the file; empty when it did.
    QString error() const;

private:
    const QString m_name;
    mutable QMutex m_mutex;
    QFile m_file;
    QString m_error;
};
