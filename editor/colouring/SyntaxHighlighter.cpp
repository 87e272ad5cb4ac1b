#include "editor/colouring/SyntaxHighlighter.h"

#include <cstring>
#include <vector>

using widgets::TLineAttr;

const std::array<std::string_view, 20> ReservedWords = {
    "for",  "to",   "downto", "do",  "while", "repeat", "until", "begin", "end", "if",
    "then", "else", "and",    "div", "mod",   "not",    "or",    "shl",   "shr", "xor",
};

TSyntaxStyles TSyntaxStyles::fromSettings(const TEditorSettings &settings)
{
    TSyntaxStyles styles;
    styles.Highlight = settings.SyntaxHighlighting;
    styles.StringStyle = settings.StringStyle;
    styles.StringColor = settings.StringColor;
    styles.CommentStyle = settings.CommentStyle;
    styles.CommentColor = settings.CommentColor;
    styles.KeywordStyle = settings.KeywordStyle;
    styles.KeywordColor = settings.KeywordColor;
    styles.NumbersStyle = settings.NumbersStyle;
    styles.NumbersColor = settings.NumbersColor;
    return styles;
}

namespace {

// Byte classes. Bytes from 128 up belong to none.
enum : uint8_t {
    kIdent = 1,       // 0-9 A-Z a-z _
    kDigit = 2,       // 0-9
    kSign = 4,        // + -
    kExponent = 8,    // E e
    kLeftBlock = 16,  // $ . 0-9 _ a-z: a word behind it is not whole
    kRightBlock = 32, // $ 0-9 _ a-z: a word before it is not whole
};

// Plain arrays: indexing them stays cheap even in an unoptimised build.
struct Tables {
    uint8_t cls[256];
    unsigned char lower[256];
};

constexpr Tables makeTables()
{
    Tables t{};
    for (int c = 0; c < 256; ++c)
        t.lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    for (int c = '0'; c <= '9'; ++c)
        t.cls[c] = kIdent | kDigit | kLeftBlock | kRightBlock;
    for (int c = 'a'; c <= 'z'; ++c)
        t.cls[c] = kIdent | kLeftBlock | kRightBlock;
    for (int c = 'A'; c <= 'Z'; ++c)
        t.cls[c] = kIdent;
    t.cls['_'] = kIdent | kLeftBlock | kRightBlock;
    t.cls['$'] = kLeftBlock | kRightBlock;
    t.cls['.'] = kLeftBlock;
    t.cls['+'] = kSign;
    t.cls['-'] = kSign;
    t.cls['e'] |= kExponent;
    t.cls['E'] |= kExponent;
    return t;
}

constexpr Tables kTables = makeTables();
constexpr const uint8_t *kClass = kTables.cls;
constexpr const unsigned char *kLower = kTables.lower;

// Number markers; upper case, so a lower-cased line never holds them by itself.
constexpr unsigned char kN = 'N', kE = 'E', kP = 'P', kS = 'S', kC = 'C';

// Letters a-z that a word uses, one bit each.
constexpr uint32_t letterMask(std::string_view word)
{
    uint32_t mask = 0;
    for (char c : word)
        if (c >= 'a' && c <= 'z')
            mask |= 1u << (c - 'a');
    return mask;
}

constexpr std::array<uint32_t, 20> makeWordMasks()
{
    std::array<uint32_t, 20> masks{};
    for (size_t i = 0; i < masks.size(); ++i)
        masks[i] = letterMask(ReservedWords[i]);
    return masks;
}

const std::array<uint32_t, 20> kWordMaskArray = makeWordMasks();
const uint32_t *const kWordMasks = kWordMaskArray.data();

// Working storage of the handler, grown to the longest line and then reused.
struct Scratch {
    std::vector<unsigned char> work; // lower-cased, strings masked
    std::vector<int> occurrences;
    std::vector<uint8_t> whole;
};

thread_local Scratch tScratch;

// Next occurrence of word in text at or after from, or -1.
inline qsizetype findFrom(const unsigned char *text, qsizetype length, const char *word, qsizetype n, qsizetype from)
{
    const unsigned char first = static_cast<unsigned char>(word[0]);
    while (from + n <= length) {
        const void *hit = std::memchr(text + from, first, size_t(length - n - from + 1));
        if (!hit)
            return -1;
        const qsizetype p = static_cast<const unsigned char *>(hit) - text;
        if (std::memcmp(text + p + 1, word + 1, size_t(n - 1)) == 0)
            return p;
        from = p + 1;
    }
    return -1;
}

// The literal search: blanks each blocked occurrence in a copy and searches again from
// the start. Needed only for a word that holds a blank, whose blanking can make new matches.
int findWholeWordByBlanking(QByteArrayView word, QByteArray copy)
{
    const qsizetype n = word.size();
    for (;;) {
        const qsizetype i = copy.indexOf(word);
        if (i < 0)
            return 0;
        const auto *s = reinterpret_cast<const unsigned char *>(copy.constData());
        const bool leftFree = i == 0 || !(kClass[s[i - 1]] & kLeftBlock);
        const bool rightFree = i + n == copy.size() || !(kClass[s[i + n]] & kRightBlock);
        if (leftFree && rightFree)
            return int(i + 1);
        std::memset(copy.data() + i, ' ', size_t(n));
    }
}

// A class's style code and colour, resolved once per line.
struct ClassAttr {
    bool setsStyle;
    uint8_t style;
    int32_t color;
};

constexpr ClassAttr classAttr(int32_t style, int32_t color)
{
    switch (style) {
    case 0: return {true, 0, color};
    case 1: return {true, widgets::fsBold, color};
    case 2: return {true, widgets::fsItalic, color};
    default: return {false, 0, color};
    }
}

inline void applyClass(TLineAttr &attr, const ClassAttr &c)
{
    if (c.setsStyle)
        attr.Style = c.style;
    attr.FC = c.color;
}

} // namespace

void SetClassAttr(TLineAttr &attr, int32_t style, int32_t color)
{
    applyClass(attr, classAttr(style, color));
}

int FindWholeWord(QByteArrayView word, QByteArrayView line)
{
    const qsizetype n = word.size();
    if (n == 0 || n > line.size())
        return 0;
    if (word.contains(' '))
        return findWholeWordByBlanking(word, line.toByteArray());
    // A blocked occurrence is blanked before the search goes on, so the occurrence right
    // behind it sees a blank on its left; occurrences never overlap a blanked one.
    const auto *s = reinterpret_cast<const unsigned char *>(line.data());
    const qsizetype length = line.size();
    qsizetype from = 0;
    qsizetype blankedEnd = -1;
    for (;;) {
        const qsizetype i = findFrom(s, length, word.data(), n, from);
        if (i < 0)
            return 0;
        const bool leftFree = i == 0 || i == blankedEnd || !(kClass[s[i - 1]] & kLeftBlock);
        const bool rightFree = i + n == length || !(kClass[s[i + n]] & kRightBlock);
        if (leftFree && rightFree)
            return int(i + 1);
        blankedEnd = i + n;
        from = i + n;
    }
}

namespace {

// One walk does lower-casing, string masking and number marking. Quotes and everything a
// string holds take the string attributes and become underscores in the working copy, so
// nothing later is found inside a string (and no number overlaps a string). Number markers
// are kept for two positions only: each test sees the raw marker on its left, and the sign
// fix-up of position j - 1 sees the final marker of j - 2 and the raw one of j. Returns the
// letters seen, one bit each, so that words that cannot occur are skipped.
inline uint32_t maskStringsAndColourNumbers(const unsigned char *src, qsizetype length, unsigned char *work,
                                            const ClassAttr &stringAttr, const ClassAttr &numberAttr, TLineAttr *attrs)
{
    uint32_t letters = 0;
    bool inString = false;
    unsigned char prevRaw = 0;   // raw marker of j - 1
    unsigned char prevFinal = 0; // final marker of j - 2
    for (qsizetype j = 0; j < length; ++j) {
        const unsigned char c = src[j];
        unsigned char l;
        if (c == '"') {
            inString = !inString;
            l = c;
            applyClass(attrs[j], stringAttr);
        } else if (inString) {
            l = '_';
            applyClass(attrs[j], stringAttr);
        } else {
            l = kLower[c];
            if (unsigned(l - 'a') < 26u)
                letters |= 1u << (l - 'a');
        }
        work[j] = l;

        const uint8_t k = kClass[l];
        unsigned char m = l;
        if (j == 0) {
            if (k & kDigit)
                m = kN;
            else if (k & kSign)
                m = kS;
            else if (k & kIdent)
                m = kC;
            prevRaw = m;
            continue;
        }
        if ((k & kDigit) && prevRaw != kC)
            m = kN;
        else if ((k & kExponent) && prevRaw == kN)
            m = kE;
        else if (k & kSign)
            m = kS;
        else if (l == '.' && prevRaw == kN)
            m = kP;
        else if (k & kIdent)
            m = kC;
        // Position j - 1 is final now. A sign inside the line (never the first nor the
        // last character) joins a number behind an exponent or before a digit.
        unsigned char fin = prevRaw;
        if (j >= 2 && fin == kS && (prevFinal == kE || m == kN))
            fin = kN;
        if (fin == kN || fin == kE || fin == kP)
            applyClass(attrs[j - 1], numberAttr);
        prevFinal = fin;
        prevRaw = m;
    }
    if (prevRaw == kN || prevRaw == kE || prevRaw == kP)
        applyClass(attrs[length - 1], numberAttr);
    return letters;
}

// Reserved words, in table order, each found by repeated whole-word searches that blank
// what they colour. Those searches are resolved in one pass per word: a search meets the
// occurrences left to right without overlaps; an occurrence's left side is free when the
// occurrence before it touches it (that one is blanked by then, found or not), its right
// side when the touching next one has been coloured. Resolving from the right gives the
// occurrences that the repeated searches colour, in linear time.
inline void colourReservedWords(unsigned char *work, qsizetype length, uint32_t letters, const ClassAttr &keywordAttr,
                                Scratch &scratch, TLineAttr *attrs)
{
    for (size_t w = 0; w < ReservedWords.size(); ++w) {
        if ((kWordMasks[w] & letters) != kWordMasks[w])
            continue;
        const std::string_view word = ReservedWords[w];
        const qsizetype n = qsizetype(word.size());
        auto &occ = scratch.occurrences;
        occ.clear();
        for (qsizetype p = findFrom(work, length, word.data(), n, 0); p >= 0;
             p = findFrom(work, length, word.data(), n, p + n))
            occ.push_back(int(p));
        if (occ.empty())
            continue;
        const size_t count = occ.size();
        auto &whole = scratch.whole;
        whole.resize(count);
        for (size_t k = count; k-- > 0;) {
            const qsizetype p = occ[k];
            const bool leftFree = p == 0 || (k > 0 && occ[k - 1] + n == p) || !(kClass[work[p - 1]] & kLeftBlock);
            const bool rightFree = p + n == length || !(kClass[work[p + n]] & kRightBlock)
                                || (k + 1 < count && occ[k + 1] == p + n && whole[k + 1]);
            whole[k] = leftFree && rightFree;
        }
        for (size_t k = 0; k < count; ++k) {
            if (!whole[k])
                continue;
            const qsizetype p = occ[k];
            std::memset(work + p, ' ', size_t(n));
            for (qsizetype i = p; i < p + n; ++i)
                applyClass(attrs[i], keywordAttr);
        }
    }
}

// The first "//" outside strings runs to the end of the line.
inline void colourComment(const unsigned char *work, qsizetype length, const ClassAttr &commentAttr, TLineAttr *attrs)
{
    for (qsizetype i = 0; i + 1 < length; ++i) {
        const void *slash = std::memchr(work + i, '/', size_t(length - 1 - i));
        if (!slash)
            break;
        i = static_cast<const unsigned char *>(slash) - work;
        if (work[i + 1] == '/') {
            for (qsizetype k = i; k < length; ++k)
                applyClass(attrs[k], commentAttr);
            break;
        }
    }
}

} // namespace

void MemoGetLineAttr(QByteArrayView line, const TSyntaxStyles &styles, TLineAttr *attrs)
{
    if (!styles.Highlight || line.isEmpty())
        return;

    const qsizetype length = line.size();
    const auto *src = reinterpret_cast<const unsigned char *>(line.data());
    Scratch &scratch = tScratch;
    if (scratch.work.size() < size_t(length))
        scratch.work.resize(size_t(length));
    unsigned char *work = scratch.work.data();

    const uint32_t letters = maskStringsAndColourNumbers(src, length, work,
                                                         classAttr(styles.StringStyle, styles.StringColor),
                                                         classAttr(styles.NumbersStyle, styles.NumbersColor), attrs);
    colourReservedWords(work, length, letters, classAttr(styles.KeywordStyle, styles.KeywordColor), scratch, attrs);
    colourComment(work, length, classAttr(styles.CommentStyle, styles.CommentColor), attrs);
}
