#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Text files, atoms and hand-over files are 8-bit Windows-1252. Every byte maps to one
// character and back; the five bytes the code page leaves undefined map to the control
// characters of the same number, so a load followed by a save keeps every byte.
namespace cp1252 {

QString toUnicode(const QByteArray &bytes);
QByteArray fromUnicode(const QString &text);

// Byte <-> character for a single value; a character outside the table gives '?'.
QChar charFor(unsigned char byte);
unsigned char byteFor(QChar ch);

// Upper case within the code page: a letter whose upper case the table lacks stays.
unsigned char upper(unsigned char byte);
QByteArray upper(const QByteArray &bytes);

} // namespace cp1252
