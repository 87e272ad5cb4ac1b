/*
 * Searches 8-bit text for a pattern, with optional case folding and whole-word matching. Case
 * folding uses a table of cp1252::upper for every byte, built once on first use. A whole word must
 * be bounded by separator bytes. FindTextPosition takes and returns 1-based positions, while
 * findInTail works on 0-based indexes and gets the byte before the start, so the word test can
 * look across the start.
 */
#include "editor/FindTxt.h"

#include "platform/Cp1252.h"

#include <array>

namespace {

struct FoldTable {
    std::array<unsigned char, 256> upper{};
    FoldTable()
    {
        for (int b = 0; b < 256; ++b)
            upper[b] = cp1252::upper(static_cast<unsigned char>(b));
    }
};

const FoldTable &fold()
{
    static const FoldTable t;
    return t;
}

// Upper-casing maps letters to letters and leaves every separator as it is, so the
// side checks may look at the bytes as they stand.
bool sidesFree(QByteArrayView tail, qsizetype start, int before, qsizetype i, qsizetype patternSize)
{
    // At the search start the left neighbour is Before, not a byte of Tail; a negative Before
    // stands for the beginning of the text, whose side is free.
    const int left = i > start ? static_cast<unsigned char>(tail[i - 1]) : before;
    if (left >= 0 && !isWordSeparator(static_cast<unsigned char>(left)))
        return false;
    const qsizetype after = i + patternSize;
    return after == tail.size() || isWordSeparator(static_cast<unsigned char>(tail[after]));
}

} // namespace

bool isWordSeparator(unsigned char byte)
{
    if (byte >= 127)
        return false;
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return false;
    return byte != '_';
}

qsizetype findInTail(QByteArrayView Tail, qsizetype Start, int Before, QByteArrayView Pattern,
                     bool CaseSensitive, bool WholeWord)
{
    const qsizetype m = Pattern.size();
    const qsizetype last = Tail.size() - m; // last index at which Pattern fits
    // An empty pattern or a start past the last fitting index finds nothing; for a 10-byte tail
    // and a 3-byte pattern the last start is 7.
    if (m == 0 || Start < 0 || Start > last)
        return -1;

    if (CaseSensitive) {
        for (qsizetype i = Start; i <= last;) {
            i = Tail.indexOf(Pattern, i);
            if (i < 0)
                return -1;
            if (!WholeWord || sidesFree(Tail, Start, Before, i, m))
                return i;
            // A match that fails the word test is passed by one byte only, so an overlapping later
            // match is still tried.
            ++i;
        }
        return -1;
    }

    // Fold on the fly instead of upper-casing a copy of the whole text.
    const auto &up = fold().upper;
    const auto *text = reinterpret_cast<const unsigned char *>(Tail.data());
    const auto *pat = reinterpret_cast<const unsigned char *>(Pattern.data());
    QByteArray foldedPattern(m, Qt::Uninitialized);
    auto *fp = reinterpret_cast<unsigned char *>(foldedPattern.data());
    for (qsizetype k = 0; k < m; ++k)
        fp[k] = up[pat[k]];

    const unsigned char first = fp[0];
    for (qsizetype i = Start; i <= last; ++i) {
        if (up[text[i]] != first)
            continue;
        qsizetype k = 1;
        while (k < m && up[text[i + k]] == fp[k])
            ++k;
        if (k == m && (!WholeWord || sidesFree(Tail, Start, Before, i, m)))
            return i;
    }
    return -1;
}

qsizetype FindTextPosition(QByteArrayView Text, QByteArrayView Pattern, qsizetype From,
                           bool CaseSensitive, bool WholeWord)
{
    if (From < 1 || From > Text.size() || Pattern.isEmpty() || Pattern.size() > Text.size())
        return -1;
    // From is 1-based, so Text[From - 2] is the byte just before the start; for example, From 5
    // searches from index 4 with Text[3] on the left, and From 1 passes -1.
    const int before = From > 1 ? static_cast<unsigned char>(Text[From - 2]) : -1;
    const qsizetype i = findInTail(Text, From - 1, before, Pattern, CaseSensitive, WholeWord);
    return i < 0 ? -1 : i + 1;
}
