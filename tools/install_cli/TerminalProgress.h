#pragma once

#include "installer/report/ProgressCode.h"
#include "installer/report/TransferRate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>

// Shows an installation's progress messages on a terminal: a bar with the overall and the
// current file's percentage, the megabytes fetched of those to fetch, the rate and the time left,
// and the current file's line, redrawn in place on one line of the terminal's width, also once a
// second while nothing comes, so that a stall is told. When the stream is no terminal (a log), one
// line per file instead, so that the log stays readable, written a few times a second.
class TerminalProgress : public QObject
{
    Q_OBJECT

public:
    explicit TerminalProgress(std::FILE *stream, QObject *parent = nullptr);

    // Ends a bar that is still drawn, so that what is printed next starts on its own line.
    void finishLine();

public slots:
    // The worker's progress codes; see TInstallProgram.
    void show(ProgressCode code, qint64 value, const QString &text);
    // The bytes received so far of `total`; see TInstallProgram::received.
    void showReceived(qint64 bytes, qint64 total);

private:
    void redraw();
    void print(const QString &line);
    qint64 overallPercent() const;
    QStringList status() const;

    std::FILE *m_stream;
    bool m_terminal;
    bool m_lineOpen = false;
    bool m_finished = false;
    qint64 m_overall = 0;
    qint64 m_overallMaximum = 100;
    qint64 m_file = 0;
    QString m_fileLine;
    QElapsedTimer m_clock;
    TransferRate m_rate;
    qint64 m_bytes = 0; // fetched so far, of m_total
    qint64 m_total = 0;
    QTimer m_refresh;
};
