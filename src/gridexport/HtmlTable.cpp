/*
 * Builds the page as one string: a fixed head with the escaped title and the styles, the titles as
 * th cells in thead, and each row as td cells in tbody. The string is converted to UTF-8 at the
 * end.
 */
#include "HtmlTable.h"

#include "GridTable.h"

using namespace Qt::StringLiterals;

namespace {

QString escaped(const QString &text)
{
    // toHtmlEscaped leaves the apostrophe as it is, so it is written as &#39; here.
    QString html = text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
    // A CRLF pair is collapsed to one \n first, so it gives one <br> rather than two.
    html.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return html.replace(u'\n', u"<br>"_s);
}

void appendRow(QString &html, const QStringList &cells, const QString &tag)
{
    html += u"<tr>"_s;
    for (const QString &cell : cells)
        html += u'<' + tag + u'>' + escaped(cell) + u"</"_s + tag + u'>';
    html += u"</tr>\n"_s;
}

} // namespace

QByteArray htmlDocument(const TGridTable &table, const QString &pageTitle)
{
    QString html = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"_s
                   + escaped(pageTitle)
                   + u"</title>\n<style>\n"
                     "table { border-collapse: collapse; }\n"
                     "th, td { border: 1px solid #808080; padding: 2px 4px; text-align: left;"
                     " vertical-align: top; white-space: pre-wrap; }\n"
                     "br { mso-data-placement: same-cell; }\n"
                     "</style>\n</head>\n<body>\n<table>\n<thead>\n"_s;
    appendRow(html, table.titles, u"th"_s);
    html += u"</thead>\n<tbody>\n"_s;
    for (const QStringList &row : table.rows)
        appendRow(html, row, u"td"_s);
    html += u"</tbody>\n</table>\n</body>\n</html>\n"_s;
    return html.toUtf8();
}
