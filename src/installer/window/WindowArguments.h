#pragma once

#include <QString>
#include <QStringList>

// The window program's command line: the relaunched copy's mark ("1", RelaunchArgument) first
// when it is one, and then the options --log FILE (the file the log is appended to in place of
// the window's own, InstallLog::window_log_file), --uninstall DIR (remove the installation in
// DIR instead of installing) with --quiet (no window and no box: only the exit status tells how
// it went, for deployment tools), or --help. A value may follow its option after "=" too.
struct WindowArguments
{
    QString log_file; // absolute, so that it names the same file in the relaunched copy
    // Absolute too, with native separators and a separator at the end; empty: install.
    QString uninstall_folder;
    bool quiet = false; // also when the command line is wrong: no box tells so then either
    bool help = false;
    QString error; // what is wrong with the command line, in English; empty when nothing

    // `arguments` as QCoreApplication::arguments() gives them, the program's own name first.
    // A relative FILE or DIR is taken from the current folder.
    static WindowArguments parse(const QStringList &arguments);

    // The options the relaunched copy is started with, after its mark, to do as this one was
    // asked (help is shown by the copy asked, without rights).
    QStringList options() const;

    // What the program takes, for --help and after an error; `default_log` is where the log is
    // kept when no file is named.
    static QString usage(const QString &default_log);
};
