#include "ProgressLine.h"

#include <algorithm>

namespace {

constexpr qsizetype BarWidth = 20;
// Narrower than this, a bar tells too little: the status goes before the bar shrinks further.
constexpr qsizetype LeastBarWidth = 10;
// A narrower terminal than this still gets a bar and the percentage, cut to this width.
constexpr int LeastColumns = 20;
// Less of the file's line than this tells nothing: it is left out instead.
constexpr qsizetype LeastFileLineWidth = 16;

// `text` in `width` characters at most: a longer one keeps its start and its end, which for a
// file's line say what is done and to which file.
QString cut_in_the_middle(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    qsizetype head = (width - 1) / 2;
    qsizetype tail = width - 1 - head;
    // No character is split in two.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + u'…' + text.right(tail);
}

} // namespace

QString progress_line(int columns, qint64 overall, qint64 file, const QStringList &status,
                      const QString &fileLine)
{
    const qsizetype room = std::max(columns, LeastColumns) - 1;
    const QString percent = QStringLiteral(" %1%").arg(overall, 3);
    const QString filePercent = QStringLiteral(" (file %1%)").arg(file, 3);
    qsizetype bar = std::clamp<qsizetype>(room - 2 - percent.size(), 1, LeastBarWidth);
    qsizetype left = room - 2 - bar - percent.size();
    const auto take = [&left](qsizetype width) {
        if (width > left)
            return false;
        left -= width;
        return true;
    };
    QString statusPart;
    for (qsizetype first = 0; first < status.size() && statusPart.isEmpty(); ++first) {
        const QString part = u' ' + status.mid(first).join(QStringLiteral(", "));
        if (take(part.size()))
            statusPart = part;
    }
    const qsizetype wider = std::min(BarWidth - bar, left);
    bar += wider;
    left -= wider;
    const bool withFileLine = !fileLine.isEmpty() && take(1 + LeastFileLineWidth);
    // Beside a file's line, its percentage only when the whole line has room: which file it
    // is says more.
    const qsizetype wholeFileLine = withFileLine ? fileLine.size() - LeastFileLineWidth : 0;
    const bool withFilePercent = left >= std::max<qsizetype>(wholeFileLine, 0) + filePercent.size()
                                 && take(filePercent.size());

    const qsizetype filled = overall * bar / 100;
    QString line = u'[' + QString(filled, u'#') + QString(bar - filled, u'.') + u']' + percent;
    if (withFilePercent)
        line += filePercent;
    line += statusPart;
    if (withFileLine)
        line += u' ' + cut_in_the_middle(fileLine, LeastFileLineWidth + left);
    return line;
}
