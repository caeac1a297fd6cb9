#pragma once

#include <QList>
#include <QString>

#include <utility>

// One part of the text of --help: a heading, and rows of a name and what it means.
struct HelpTable
{
    QString heading;
    QList<std::pair<QString, QString>> rows;
};

// `text` kept on one line of the help, as an address or a path with blanks must be to be
// copied from it.
QString unbroken(QString text);

// The text of --help for a terminal of `columns`: the usage, the description and the tables,
// broken at blanks only, so that no word is cut in two (a word longer than its column moves
// left, out of the column, to fit). Line breaks in the description and in the rows' texts are
// kept.
QString help_text(const QString &usage, const QString &description, const QList<HelpTable> &tables,
                  int columns);
