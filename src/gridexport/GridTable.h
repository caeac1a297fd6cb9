#pragma once

#include <QList>
#include <QStringList>

// What an export writes: the titles of the exported columns, their widths in pixels as the
// grid shows them, and each exported row's cells as the grid shows them (one text per title).
struct TGridTable
{
    QStringList titles;
    QList<int> widths;
    QList<QStringList> rows;
};
