#include "editor/search/FindTxt.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct FoldTable {
    std::array<unsigned char, 256> upper{};
    // For each upper-case byte, the bytes that fold to it (at most two in Windows-1252).
    std::array<std::array<unsigned char, 4>, 256> variants{};
    std::array<int, 256> variantCount{};
    explicit FoldTable(bool caseSensitive)
    {
        for (int b = 0; b < 256; ++b) {
            const unsigned char u = caseSensitive ? static_cast<unsigned char>(b)
                                                  : platform::cp1252::upper(static_cast<unsigned char>(b));
            upper[b] = u;
            if (variantCount[u] < static_cast<int>(variants[u].size()))
                variants[u][variantCount[u]] = static_cast<unsigned char>(b);
            ++variantCount[u];
        }
    }
};

const FoldTable &foldTable(bool caseSensitive)
{
    static const FoldTable exact(true);
    static const FoldTable folded(false);
    return caseSensitive ? exact : folded;
}

// Upper-casing maps letters to letters and leaves every separator as it is, so the
// side checks may look at the bytes as they stand.
bool sidesFree(QByteArrayView tail, qsizetype start, int before, qsizetype i, qsizetype patternSize)
{
    const int left = i > start ? static_cast<unsigned char>(tail[i - 1]) : before;
    if (left >= 0 && !isWordSeparator(static_cast<unsigned char>(left)))
        return false;
    const qsizetype after = i + patternSize;
    return after == tail.size() || isWordSeparator(static_cast<unsigned char>(tail[after]));
}

// The pattern, already folded, against the text from i on, past its first byte.
bool matchesAt(const unsigned char *text, qsizetype i, const unsigned char *folded, qsizetype m,
               const std::array<unsigned char, 256> &up)
{
    for (qsizetype k = 1; k < m; ++k) {
        if (up[text[i + k]] != folded[k])
            return false;
    }
    return true;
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

qsizetype findInTail(QByteArrayView Tail, qsizetype Start, int Before, QByteArrayView Pattern, bool CaseSensitive,
                     bool WholeWord)
{
    const qsizetype m = Pattern.size();
    const qsizetype last = Tail.size() - m; // last index at which Pattern fits
    if (m == 0 || Start < 0 || Start > last)
        return -1;

    // Without case sensitivity both sides fold on the fly, instead of upper-casing a copy
    // of the whole text; with it the table leaves every byte as it is.
    const FoldTable &fold = foldTable(CaseSensitive);
    const auto &up = fold.upper;
    const auto *text = reinterpret_cast<const unsigned char *>(Tail.data());
    const auto *pat = reinterpret_cast<const unsigned char *>(Pattern.data());
    QByteArray foldedPattern(m, Qt::Uninitialized);
    auto *fp = reinterpret_cast<unsigned char *>(foldedPattern.data());
    for (qsizetype k = 0; k < m; ++k)
        fp[k] = up[pat[k]];

    // Candidates are the bytes that fold to the pattern's first byte; memchr finds the
    // next one of each kind, which is many times faster than folding every byte.
    const unsigned char first = fp[0];
    const int kinds = fold.variantCount[first];
    if (kinds > static_cast<int>(fold.variants[first].size())) {
        for (qsizetype i = Start; i <= last; ++i) {
            if (up[text[i]] == first && matchesAt(text, i, fp, m, up)
                && (!WholeWord || sidesFree(Tail, Start, Before, i, m)))
                return i;
        }
        return -1;
    }
    // memchr runs over blocks, so that a kind of byte the text lacks costs no more than
    // the distance to the occurrence found.
    constexpr qsizetype kBlock = 4096;
    std::array<const unsigned char *, 4> next{};
    for (qsizetype blockStart = Start; blockStart <= last; blockStart += kBlock) {
        const unsigned char *end = text + std::min(last + 1, blockStart + kBlock);
        auto seek = [&](int k, const unsigned char *from) {
            next[k] = from < end
                        ? static_cast<const unsigned char *>(std::memchr(from, fold.variants[first][k], end - from))
                        : nullptr;
        };
        for (int k = 0; k < kinds; ++k)
            seek(k, text + blockStart);
        for (;;) {
            int kind = -1;
            for (int k = 0; k < kinds; ++k) {
                if (next[k] && (kind < 0 || next[k] < next[kind]))
                    kind = k;
            }
            if (kind < 0)
                break;
            const qsizetype i = next[kind] - text;
            if (matchesAt(text, i, fp, m, up) && (!WholeWord || sidesFree(Tail, Start, Before, i, m)))
                return i;
            seek(kind, next[kind] + 1);
        }
    }
    return -1;
}

qsizetype FindTextPosition(QByteArrayView Text, QByteArrayView Pattern, qsizetype From, bool CaseSensitive,
                           bool WholeWord)
{
    if (From < 1 || From > Text.size() || Pattern.isEmpty() || Pattern.size() > Text.size())
        return -1;
    const int before = From > 1 ? static_cast<unsigned char>(Text[From - 2]) : -1;
    const qsizetype i = findInTail(Text, From - 1, before, Pattern, CaseSensitive, WholeWord);
    return i < 0 ? -1 : i + 1;
}
