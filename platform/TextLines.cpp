/*
 * Splits bytes into lines and joins lines with CR LF: "a\r\nb\rc\n" gives a, b and c, which join
 * to "a\r\nb\r\nc\r\n".
 */
#include "platform/TextLines.h"

namespace platform {

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const char *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QByteArray(data + start, i - start));
        // CR LF is one break: skipping the LF keeps it from ending an empty line.
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own.
    if (start < n)
        lines.append(QByteArray(data + start, n - start));
    return lines;
}

QByteArray joinLinesCrLf(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const auto &line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const auto &line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace platform
