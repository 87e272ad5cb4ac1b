/*
 * Keeps an INI file as a list of lines. Each line holds its raw bytes, its own line ending and,
 * for a section header or key line, the name found in it, so that saving writes untouched lines
 * back byte for byte. Names are matched trimmed and upper-cased in Windows-1252; the first
 * matching section, and the first matching key within it, are the ones read and written. A write
 * edits the lines in memory, saves the whole file, and puts the old lines back when the save
 * fails. removeWriteLeftovers is separate: it deletes stray files named after a given file.
 */
#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The ending of every line this code adds or rewrites, whatever endings the file itself uses.
const QByteArray kCrLf("\r\n");

// The form in which names are compared: encoded, trimmed, then upper-cased.
QByteArray upperName(const QString &name)
{
    return cp1252::upper(cp1252::fromUnicode(name).trimmed());
}

// Delphi's StrToIntDef rules: optional sign, decimal digits, the whole 32-bit range.
bool parseDecimal(const QByteArray &text, int &out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // An empty text or a lone sign is no number.
    if (i == text.size())
        return false;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Stopping at 2^31 keeps a long run of digits from overflowing. 2^31 itself passes so that
        // "-2147483648" can be read, while "2147483648" fails the range test below.
        if (value > qint64(1) << 31)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = int(value);
    return true;
}

// "0x" followed by up to eight hex digits; values above 0x7FFFFFFF wrap to negative, as a
// 32-bit register would hold them.
bool parseHex(const QByteArray &digits, int &out)
{
    // Eight digits fill 32 bits, so no digit is lost; "FFFFFFFF" gives -1 and "80000000" gives
    // INT32_MIN.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    quint32 value = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value << 4 | quint32(d);
    }
    out = int(value);
    return true;
}

// A value must stay on its own line: a line break inside it would end the key early and
// turn the rest into lines of their own, so it is cut there.
QByteArray singleLine(const QByteArray &bytes)
{
    // Example: "a\r\nb" keeps "a"; a value without a break is kept whole.
    qsizetype end = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            end = i;
            break;
        }
    }
    return bytes.left(end);
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    // When the file cannot be read, no lines are parsed. Reads then give their defaults, and the
    // first write builds the file from nothing.
    if (const Result<QByteArray> content = readRegularFile(path))
        parse(*content);
}

QString IniFile::unableToWriteText() const
{
    return QStringLiteral("Unable to write to ") + m_path;
}

void IniFile::parse(const QByteArray &content)
{
    m_lines.clear();
    const char *data = content.constData();
    const qsizetype size = content.size();
    qsizetype start = 0;
    // A line ends at CR, LF or CRLF; a lone CR counts as a break, and a last line with no break
    // keeps an empty eol. Example: "[A]\r\nk = v" gives a header named "A" ending in "\r\n" and a
    // key line "k" with no ending.
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        Line line;
        line.raw = content.mid(start, end - start);
        qsizetype next = end;
        if (end < size) {
            if (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
                next = end + 2;
            else
                next = end + 1;
            line.eol = content.mid(end, next - end);
        }
        const QByteArray trimmed = line.raw.trimmed();
        // A header needs a ']' after the opening '['. Its name lies between '[' and the last ']',
        // and any text after that bracket is ignored.
        if (trimmed.startsWith('[') && trimmed.lastIndexOf(']') > 0) {
            line.isSection = true;
            line.section = trimmed.mid(1, trimmed.lastIndexOf(']') - 1).trimmed();
        } else {
            const qsizetype eq = trimmed.indexOf('=');
            // A key needs text before the first '='; "=v" is no key line and is never found or
            // changed.
            if (eq > 0)
                line.key = trimmed.left(eq).trimmed();
        }
        m_lines.append(line);
        start = next;
    }
}

qsizetype IniFile::findSection(const QByteArray &upperSection) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isSection && cp1252::upper(m_lines[i].section) == upperSection)
            return i;
    }
    return -1;
}

qsizetype IniFile::appendSection(const QByteArray &sectionName)
{
    // Without an ending on the last line, the new header would run onto it.
    if (!m_lines.isEmpty() && m_lines.last().eol.isEmpty())
        m_lines.last().eol = kCrLf;
    Line header;
    header.raw = '[' + sectionName + ']';
    header.eol = kCrLf;
    header.isSection = true;
    header.section = sectionName;
    m_lines.append(header);
    return m_lines.size() - 1;
}

qsizetype IniFile::findKeyIn(qsizetype sectionIndex, const QByteArray &upperKey) const
{
    // The key search stops at the next header, so only this section's lines count.
    for (qsizetype i = sectionIndex + 1; i < m_lines.size() && !m_lines[i].isSection; ++i) {
        if (!m_lines[i].key.isEmpty() && cp1252::upper(m_lines[i].key) == upperKey)
            return i;
    }
    return -1;
}

const IniFile::Line *IniFile::findKey(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(upperName(section));
    if (s < 0)
        return nullptr;
    const qsizetype k = findKeyIn(s, upperName(key));
    return k < 0 ? nullptr : &m_lines[k];
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *line = findKey(section, key);
    if (!line)
        return def;
    return cp1252::toUnicode(line->value());
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Line *line = findKey(section, key);
    if (!line)
        return def;
    const QByteArray value = line->value();
    int result = def;
    // A hex value needs a digit after "0x": "0x1F" gives 31, while "0x" alone goes to the decimal
    // parser and fails. Any text that fails either parser gives def.
    const bool ok = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')
                      ? parseHex(value.mid(2), result)
                      : parseDecimal(value, result);
    return ok ? result : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer reads as true; an unparsable value gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

Result<> IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return writeStrings(section, {{key, value}});
}

IniFile::Section IniFile::readSection(const QString &section) const
{
    Section result;
    const qsizetype s = findSection(upperName(section));
    if (s < 0)
        return result;
    for (qsizetype i = s + 1; i < m_lines.size() && !m_lines[i].isSection; ++i) {
        const Line &line = m_lines[i];
        if (line.key.isEmpty())
            continue;
        const QByteArray key = cp1252::upper(line.key);
        // Later duplicates of a key are skipped, matching findKey's first-match rule.
        if (!result.m_values.contains(key))
            result.m_values.insert(key, cp1252::toUnicode(line.value()));
    }
    return result;
}

QString IniFile::Section::readString(const QString &key, const QString &def) const
{
    const auto it = m_values.constFind(upperName(key));
    return it == m_values.cend() ? def : *it;
}

Result<> IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    // An empty list changes nothing and writes nothing.
    if (values.isEmpty())
        return {};
    // Kept so that a failed save can undo both an appended section and every edit.
    const QList<Line> before = m_lines;
    const QByteArray sectionName = cp1252::fromUnicode(section).trimmed();
    qsizetype s = findSection(cp1252::upper(sectionName));
    if (s < 0)
        s = appendSection(sectionName);
    // The section's keys by name, the first of equal names; new keys follow its last key
    // line (its header when it has none), so that blank lines before the next section stay
    // where they are. A key keeps the spelling it has in the file.
    QHash<QByteArray, qsizetype> keys;
    qsizetype last = s;
    for (qsizetype i = s + 1; i < m_lines.size() && !m_lines[i].isSection; ++i) {
        if (m_lines[i].key.isEmpty())
            continue;
        const QByteArray upper = cp1252::upper(m_lines[i].key);
        if (!keys.contains(upper))
            keys.insert(upper, i);
        last = i;
    }
    // A rewritten line gets the key's stored spelling, '=' with no spaces, and CRLF, replacing its
    // old spacing and ending.
    auto put = [](Line &line, const QByteArray &bytes) {
        line.raw = line.key + '=' + bytes;
        line.eol = kCrLf;
    };
    QList<Line> added;
    QHash<QByteArray, qsizetype> addedKeys;
    // Repeated keys in values land on the same line, so the last value given wins.
    for (const auto &[key, value] : values) {
        const QByteArray keyName = cp1252::fromUnicode(key).trimmed();
        const QByteArray upper = cp1252::upper(keyName);
        const QByteArray bytes = singleLine(cp1252::fromUnicode(value));
        if (const auto it = keys.constFind(upper); it != keys.cend()) {
            put(m_lines[*it], bytes);
        } else if (const auto at = addedKeys.constFind(upper); at != addedKeys.cend()) {
            put(added[*at], bytes);
        } else {
            Line line;
            line.key = keyName;
            put(line, bytes);
            addedKeys.insert(upper, added.size());
            added.append(line);
        }
    }
    // Example: for lines "[S]", "a=1", "", "[T]", last is "a=1". A new key "b" is inserted after
    // it, and the blank line stays before "[T]".
    if (!added.isEmpty()) {
        // The last key line may be the file's final line, with no ending; it needs one before new
        // lines follow.
        if (m_lines[last].eol.isEmpty())
            m_lines[last].eol = kCrLf;
        QList<Line> lines = m_lines.first(last + 1);
        lines.reserve(m_lines.size() + added.size());
        lines += added;
        lines += m_lines.sliced(last + 1);
        m_lines = std::move(lines);
    }
    // All the values go to disk in a single save.
    Result<> saved = save();
    if (!saved) {
        // The file on disk is as it was; so is the copy in memory.
        m_lines = before;
    }
    return saved;
}

Result<> IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

Result<> IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // Written as "1" or "0", which readBool reads back through readInteger.
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

Result<> IniFile::save() const
{
    QByteArray content;
    // Untouched lines keep their exact bytes and endings.
    for (const Line &line : m_lines)
        content += line.raw + line.eol;
    // A folder the user cannot write to may still hold a file they can write: then the
    // file is written in place.
    return writeWholeFile(m_path, content, DirectWrite::Fallback);
}

void removeWriteLeftovers(const QString &path)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1Char('.');
    constexpr qsizetype kRandomLength = 6;
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::CaseSensitive;
    // Each '?' matches any single character, so the names found are checked for letters below.
    const QStringList names = file.dir().entryList({prefix + QString(kRandomLength, QLatin1Char('?'))}, filters);
    for (const QString &name : names) {
        const QStringView random = QStringView(name).sliced(prefix.size());
        // Only ASCII letters count; "a.ini.Xy3abc", for example, is skipped because of its digit.
        const bool letters = std::all_of(random.begin(), random.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        });
        if (!letters)
            continue;
        const QByteArray leftover = QFile::encodeName(file.dir().filePath(name));
        struct stat st;
        // lstat does not follow links. Only a regular file owned by the process's real user is
        // removed, and a failed unlink is ignored.
        if (::lstat(leftover.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(leftover.constData());
    }
}

} // namespace platform
