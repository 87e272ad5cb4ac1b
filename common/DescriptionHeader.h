#pragma once

#include <QString>
#include <QStringList>

// The description header: a first line that, trimmed of codes 0 to 32, begins with "//*".
namespace header {

// Removes every character of code 0 to 32 from both ends.
QString trimmed(const QString &text);

// True when the text (given as its lines) has a header.
bool hasHeader(const QStringList &lines);
bool isHeaderLine(const QString &firstLine);

// The text behind the marker, trimmed; empty when the line is no header.
QString descriptionOf(const QString &firstLine);
QString descriptionOf(const QStringList &lines);

// "//* " + text.
QString headerLine(const QString &text);

// Replaces a header first line, or inserts the header as the new first line.
QStringList withHeader(QStringList lines, const QString &text);

} // namespace header
