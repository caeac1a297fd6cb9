#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class ServerProcess;

// A small suite tree for the installer's tests to serve through the mirror, and the check that
// an installation reproduced it.
namespace SuiteTree {

// Writes the suite into `root`: files at the top and in folders three levels deep, an empty
// innermost folder, an empty file, names in Cyrillic, "midas.dll", the three language files,
// and the login databases as "DataBases/login.gdb" (lower case) and "DataBases/LOGIN.FB4".
// Returns a description of what failed, or an empty string.
QString write(const QString &root);

// Compares the installation in `installed` with the suite in `root`: every folder exists,
// every file has the same bytes, the login database of `firebird_version` is stored as
// "Login_" + seven digits + ".vs" in its folder and the other one nowhere, and nothing else is
// there but the configuration and language files the installation writes and its record,
// which names every file as it is on the disk. Returns a
// description of the first difference, or an empty string; `loginName` gets the login
// database's name.
QString compare(const QString &root, const QString &installed, int firebird_version,
                QString *loginName = nullptr);

// The installation's files and folders below `folder`, relative, with "/" and sorted.
QStringList entries(const QString &folder);

// The suite written into a temporary folder and served by the mirror, with an empty folder
// beside it for the installer program's own files, and a temporary folder of each test's own
// for it to install into. Served once for all the tests of a program (initTestCase), renewed
// for each (init).
class ServedSuite
{
public:
    ServedSuite();
    ~ServedSuite();

    // Writes and serves the suite; returns a description of what failed, or an empty string.
    QString start();
    // Readies the next test: a new temporary folder, and the program's folder rid of the
    // settings and the configuration an earlier test left there (or of a folder in their way).
    void renew();

    const QString &root() const { return m_root; }
    const QString &programFolder() const { return m_program; }
    QUrl url() const;

    // The current test's temporary folder, and a path in it.
    QString workFolder() const;
    QString workPath(const QString &relative) const;
    // Where the current test installs: "inst" in its temporary folder, without a separator at
    // the end.
    QString installFolder() const { return workPath(QStringLiteral("inst")); }

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_program;
    std::unique_ptr<ServerProcess> m_mirror;
    std::unique_ptr<QTemporaryDir> m_work;
};

} // namespace SuiteTree
