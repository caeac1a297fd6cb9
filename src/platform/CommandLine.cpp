/*
 * Converts between a Windows parameter text and a list of arguments. split_command_line() walks
 * the text once, keeping a quoted flag. join_command_line() quotes each argument with
 * quoted_argument(), so that splitting the joined text gives the same list back.
 */
#include "CommandLine.h"

QStringList split_command_line(QStringView text)
{
    QStringList arguments;
    QString current;
    bool started = false; // "" is an argument too, so emptiness cannot tell
    bool quoted = false;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (started)
                arguments.append(std::exchange(current, QString()));
            started = false;
            ++i;
            continue;
        }
        started = true;
        if (c == u'\\') {
            qsizetype count = 0;
            // Traced: three backslashes then a quote give one backslash and a literal quote. Four
            // backslashes then a quote give two backslashes, and the quote still toggles quoting.
            while (i < size && text[i] == u'\\') {
                ++count;
                ++i;
            }
            const bool beforeQuote = i < size && text[i] == u'"';
            current.append(QString(beforeQuote ? count / 2 : count, u'\\'));
            if (beforeQuote && count % 2 == 1) {
                current.append(u'"');
                ++i;
            }
            // A quote after an even run is left in place, so the next pass toggles quoting on it.
            continue;
        }
        if (c == u'"') {
            // Inside quotes, "a""b" gives a"b and quoting stays on.
            if (quoted && i + 1 < size && text[i + 1] == u'"') {
                current.append(u'"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current.append(c);
        ++i;
    }
    // Keeps the last argument. A lone quote still sets started, so it yields one empty argument.
    if (started)
        arguments.append(current);
    return arguments;
}

namespace {

QString quoted_argument(const QString &argument)
{
    // An empty argument needs quotes to survive. Otherwise the text is kept as it is, and its
    // backslashes stay literal because no quote follows them.
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t')
        && !argument.contains(u'"'))
        return argument;
    QString text = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash is doubled and the quote itself escaped by one more.
        text.append(QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\'));
        backslashes = 0;
        text.append(c);
    }
    // Before the closing quote, backslashes are doubled so that it still closes.
    text.append(QString(backslashes * 2, u'\\'));
    text.append(u'"');
    return text;
}

} // namespace

QString join_command_line(const QStringList &arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString &argument : arguments)
        parts.append(quoted_argument(argument));
    // A single space separates the parts, and split_command_line() treats it as a blank.
    return parts.join(u' ');
}
