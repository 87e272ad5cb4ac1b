/*
 * Finds, reads and writes the description header. Each test trims the line with trimmed, which
 * treats every code up to 32 as blank, and then looks for the marker. withHeader overwrites a
 * header that is present or prepends a new one.
 */
#include "common/DescriptionHeader.h"

namespace header {

namespace {
const QString kMarker = QStringLiteral("//*");

bool isTrimmable(QChar c)
{
    return c.unicode() <= 32;
}
} // namespace

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isHeaderLine(const QString &firstLine)
{
    return trimmed(firstLine).startsWith(kMarker);
}

bool hasHeader(const QStringList &lines)
{
    return !lines.isEmpty() && isHeaderLine(lines.constFirst());
}

QString descriptionOf(const QString &firstLine)
{
    const QString line = trimmed(firstLine);
    if (!line.startsWith(kMarker))
        return {};
    return trimmed(line.mid(kMarker.size()));
}

QString descriptionOf(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : descriptionOf(lines.constFirst());
}

QString headerLine(const QString &text)
{
    return kMarker + QLatin1Char(' ') + text;
}

QStringList withHeader(QStringList lines, const QString &text)
{
    if (hasHeader(lines))
        lines.first() = headerLine(text);
    else
        lines.prepend(headerLine(text));
    return lines;
}

} // namespace header
