#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// Text files, atoms and hand-over files are 8-bit Windows-1252. Every byte maps to one
// character and back; the five bytes the code page leaves undefined map to the control
// characters of the same number, so a load followed by a save keeps every byte.
namespace platform::cp1252 {

QString toUnicode(const QByteArray &bytes);
QByteArray fromUnicode(const QString &text);

// Byte <-> character for a single value; a character outside the table gives '?'.
QChar charFor(unsigned char byte);
unsigned char byteFor(QChar ch);

// True when every character of the text has a byte in the table, so that fromUnicode
// puts no '?' in place of one. Where the user types or pastes, a text that fails this is
// refused whole.
bool encodable(QStringView text);
// True when Latin-1 gives every character of the text the same byte as the table does.
bool sameInLatin1(QStringView text);

// Between the table's bytes and the QString that Latin-1 gives for the same bytes, for
// libraries that read and write 8-bit text as Latin-1.
QString fromLatin1Form(const QString &latin1);
QString toLatin1Form(const QString &text);

// Upper case within the code page: a letter whose upper case the table lacks stays.
unsigned char upper(unsigned char byte);
QByteArray upper(const QByteArray &bytes);

} // namespace platform::cp1252
