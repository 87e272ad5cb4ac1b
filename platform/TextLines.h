#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// Splits 8-bit text into lines: a line ends at CR LF, a lone CR or a lone LF. A line break
// at the very end does not begin a further line; an empty text has no lines.
QList<QByteArray> splitLines(const QByteArray &text);

// Every line followed by CR LF; no lines give an empty text.
QByteArray joinLinesCrLf(const QList<QByteArray> &lines);

} // namespace platform
