/*
 * Maps Windows-1252 bytes and Unicode characters one to one. Bytes 0x80..0x9F go through a
 * 32-entry table, and every other byte is the character of the same number. Encoding searches that
 * table linearly for characters outside Latin-1, and upper-casing uses a 256-byte table built once
 * from the two mappings.
 */
#include "platform/Cp1252.h"

#include <array>

namespace platform::cp1252 {
namespace {

// 0x80..0x9F, eight a row as in the code chart; the undefined entries keep their own number.
// clang-format off
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

struct Tables {
    // Indexed by byte; an entry is the byte itself when no upper case round-trips.
    std::array<unsigned char, 256> upper{};
    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            const QChar ch = charFor(static_cast<unsigned char>(b));
            const QChar up = ch.toUpper();
            unsigned char ub = static_cast<unsigned char>(b);
            // A case mapping is kept only when its result has a byte of its own. byteFor gives '?'
            // for a missing one, which fails the charFor check. Example: 0xB5 upper-cases to
            // U+039C, which has no byte, so 0xB5 stays.
            if (up != ch) {
                const unsigned char cand = byteFor(up);
                if (charFor(cand) == up)
                    ub = cand;
            }
            upper[b] = ub;
        }
    }
};

const Tables &tables()
{
    // Built on first use; C++ makes this initialisation run once, even across threads.
    static const Tables t;
    return t;
}

} // namespace

QChar charFor(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

namespace {

bool latin1Byte(char16_t u)
{
    return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
}

// The byte of a character, or -1 when the table has none.
int byteOrNone(char16_t u)
{
    if (latin1Byte(u))
        return u;
    // Only the 0x80..0x9F range is left, so the search covers just the table.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

unsigned char byteFor(QChar ch)
{
    const int b = byteOrNone(ch.unicode());
    return b < 0 ? '?' : static_cast<unsigned char>(b);
}

bool encodable(QStringView text)
{
    for (const QChar ch : text) {
        if (byteOrNone(ch.unicode()) < 0)
            return false;
    }
    return true;
}

bool sameInLatin1(QStringView text)
{
    for (const QChar ch : text) {
        if (!latin1Byte(ch.unicode()))
            return false;
    }
    return true;
}

QString fromLatin1Form(const QString &latin1)
{
    return toUnicode(latin1.toLatin1());
}

QString toLatin1Form(const QString &text)
{
    return QString::fromLatin1(fromUnicode(text));
}

QString toUnicode(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    // One character per byte, so the string's length equals the byte count.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = charFor(static_cast<unsigned char>(bytes[i]));
    return out;
}

QByteArray fromUnicode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // One byte per UTF-16 unit; each half of a surrogate pair becomes '?'.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(byteFor(text[i]));
    return out;
}

unsigned char upper(unsigned char byte)
{
    return tables().upper[byte];
}

QByteArray upper(const QByteArray &bytes)
{
    const auto &t = tables().upper;
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(t[static_cast<unsigned char>(bytes[i])]);
    return out;
}

} // namespace platform::cp1252
