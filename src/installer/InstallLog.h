#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The record an unattended installation leaves for the people who deploy the suite: one line
// per step, each starting with the local time and its offset from UTC, appended to a UTF-8
// file. Every line reaches the file as it is written, so a run that is killed still leaves
// its trail. Lines may come from any thread.
class InstallLog
{
public:
    // Opens `fileName` for appending, creating it when missing. Raises VelmarError when it
    // cannot be opened.
    explicit InstallLog(const QString &fileName);

    // Appends one line; line breaks inside `line` become spaces, so that each step stays one
    // line. A line that cannot be written is lost without stopping the installation.
    void write(const QString &line);
    // Why the last line did not reach the file; empty when it did.
    QString error() const;

private:
    mutable QMutex m_mutex;
    QFile m_file;
    QString m_error;
};
