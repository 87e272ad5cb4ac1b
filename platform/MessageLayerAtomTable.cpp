/*
 * Reads, edits and writes back the global atom table text kept in the session folder. parse splits
 * the content into Line records, each keeping its raw bytes; a well-formed line for an atom not
 * yet seen also gets atom, count and text and is indexed in m_served, while every other line keeps
 * only its raw bytes. add and release change served entries in place and clear raw, so serialize
 * reformats only those lines. Released entries are marked removed rather than erased, so the
 * indexes in m_served stay valid. Reference counts stay decimal strings, counted up and down digit
 * by digit.
 */
#include "platform/MessageLayerAtomTable.h"

#include <QByteArrayView>

namespace platform {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUpperHex(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

bool isLowerHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

int hexValue(char c)
{
    // Only called on characters already checked as hex digits; letters map to 10..15 in either
    // case, so 'c' and 'C' both give 12.
    return isDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// Counts are kept as decimal text, so that no count is too large to keep or to change.
QByteArray withoutLeadingZeros(const QByteArray &digits)
{
    qsizetype first = 0;
    // Stops one short of the end so at least one digit stays: "0042" gives "42", "000" gives "0".
    while (first + 1 < digits.size() && digits[first] == '0')
        ++first;
    return digits.mid(first);
}

QByteArray incremented(const QByteArray &digits)
{
    QByteArray result = withoutLeadingZeros(digits);
    // Adds one from the last digit, turning each 9 into 0 as it carries; "199" gives "200", and
    // "99" carries out of every digit, so a 1 is put in front to give "100".
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result[i] != '9') {
            ++result[i];
            return result;
        }
        result[i] = '0';
    }
    return '1' + result;
}

// digits is 2 or more.
QByteArray decremented(const QByteArray &digits)
{
    // "100" becomes "099" in the loop, and the leading zero is stripped to give "99".
    QByteArray result = withoutLeadingZeros(digits);
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result[i] != '0') {
            --result[i];
            break;
        }
        result[i] = '9';
    }
    return withoutLeadingZeros(result);
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool sameTextIgnoringAsciiCase(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

QByteArray formatEntry(quint16 atom, const QByteArray &count, const QByteArray &text)
{
    // The atom is at least 0xC000, so it always takes four hex digits: atom 0xC002, count "3" and
    // text "ab" give "C002 3 6162\n".
    return QByteArray::number(atom, 16).toUpper() + ' ' + count + ' ' + text.toHex() + '\n';
}

} // namespace

AtomTable AtomTable::parse(const QByteArray &content)
{
    AtomTable table;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        end = end < 0 ? content.size() : end + 1;
        Line line;
        line.raw = content.mid(start, end - start);
        start = end;

        // The line without its end: LF, or CR LF; a CR alone ends no line.
        QByteArrayView body(line.raw);
        if (body.endsWith('\n')) {
            body.chop(1);
            if (body.endsWith('\r'))
                body.chop(1);
        }

        // "XXXX N HEX"
        if (body.size() < 9 || body[0] < 'C' || body[0] > 'F' || !isUpperHex(body[1]) || !isUpperHex(body[2])
            || !isUpperHex(body[3]) || body[4] != ' ') {
            table.m_lines.push_back(std::move(line));
            continue;
        }
        // The first character from C to F keeps the atom in C000..FFFF; the digits after the space
        // make the count, and pos ends on the byte after them, which must be the space before the
        // hex text.
        qsizetype pos = 5;
        while (pos < body.size() && isDigit(body[pos]))
            ++pos;
        const QByteArrayView count = body.sliced(5, pos - 5);
        const QByteArrayView hex = pos < body.size() ? body.sliced(pos + 1) : QByteArrayView();
        bool valid = !count.isEmpty() && count.size() <= kMaxCountDigits && pos < body.size() && body[pos] == ' '
                  && !hex.isEmpty() && hex.size() % 2 == 0 && hex.size() <= 2 * kMaxTextLength;
        // Leading zeros are allowed, but not zeros only: "0" and "00" are rejected, "01" passes.
        for (qsizetype i = 0; valid && i < count.size() && count[i] == '0'; ++i)
            valid = i + 1 < count.size(); // not every digit 0
        for (qsizetype i = 0; valid && i < hex.size(); ++i)
            valid = isLowerHex(hex[i]);
        quint16 atom = 0;
        for (qsizetype i = 0; i < 4; ++i)
            atom = quint16(atom << 4 | hexValue(body[i]));
        // A second line for an atom already served is kept as raw only, so the first line for each
        // atom is the one served.
        if (!valid || table.m_served.count(atom) != 0) {
            table.m_lines.push_back(std::move(line));
            continue;
        }
        line.atom = atom;
        line.count = count.toByteArray();
        line.text.reserve(hex.size() / 2);
        for (qsizetype i = 0; i < hex.size(); i += 2)
            line.text += char(hexValue(hex[i]) << 4 | hexValue(hex[i + 1]));
        // Recorded before push_back, so the index is that of the line about to be added.
        table.m_served.emplace(atom, table.m_lines.size());
        table.m_lines.push_back(std::move(line));
    }
    return table;
}

QByteArray AtomTable::serialize() const
{
    QByteArray content;
    // A last line read without its line end stays last and stays as it was.
    QByteArray unended;
    for (const Line &line : m_lines) {
        if (line.removed)
            continue;
        // Only the last line of the parsed content can lack its LF; holding it back puts entries
        // added since then before it, so none of them is joined onto its end.
        if (!line.raw.isEmpty() && !line.raw.endsWith('\n'))
            unended = line.raw;
        else
            content += line.raw.isEmpty() ? formatEntry(line.atom, line.count, line.text) : line.raw;
    }
    return content + unended;
}

std::optional<QByteArray> AtomTable::text(quint16 atom) const
{
    const auto it = m_served.find(atom);
    if (it == m_served.end())
        return std::nullopt;
    return m_lines[it->second].text;
}

quint16 AtomTable::add(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > kMaxTextLength)
        return 0;
    // An equal text only has its count raised, so add never gives one text a second atom.
    for (const auto &[atom, index] : m_served) {
        Line &line = m_lines[index];
        if (sameTextIgnoringAsciiCase(line.text, text)) {
            QByteArray count = incremented(line.count);
            // At 32 nines the count would grow to 33 digits; the entry is then left unchanged and
            // 0 returned.
            if (count.size() > kMaxCountDigits)
                return 0;
            line.count = std::move(count);
            line.raw.clear();
            return atom;
        }
    }
    // m_served is ordered and all its atoms are C000 or above, so the first mismatch is the lowest
    // gap: with C000, C001 and C003 served, C002 is chosen. With all 0x4000 atoms served the loop
    // reaches 0x10000.
    quint32 atom = kFirstAtom;
    for (const auto &entry : m_served) {
        if (entry.first != atom)
            break;
        ++atom;
    }
    if (atom > 0xFFFF)
        return 0;
    Line line;
    line.atom = quint16(atom);
    line.count = "1";
    line.text = text;
    m_served.emplace(line.atom, m_lines.size());
    m_lines.push_back(std::move(line));
    return quint16(atom);
}

bool AtomTable::release(quint16 atom)
{
    const auto it = m_served.find(atom);
    if (it == m_served.end())
        return false;
    Line &line = m_lines[it->second];
    // Compared without leading zeros, so a parsed count of "01" is removed here too; any other
    // count is 2 or more, as decremented needs.
    if (withoutLeadingZeros(line.count) == "1") {
        // Marked, not erased, so the indexes held in m_served for other atoms stay valid;
        // serialize leaves the line out.
        line.removed = true;
        m_served.erase(it);
    } else {
        line.count = decremented(line.count);
        line.raw.clear();
    }
    return true;
}

} // namespace platform
