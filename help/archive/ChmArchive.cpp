/*
 * Opens a compiled help archive by running a separate reader program on it. The reader's framed
 * output is parsed into objects (a path plus optional data), indexed by lower-cased path, with the
 * first of equal keys winning. After that, readSystem takes the contents file, index file, default
 * topic and title from the #SYSTEM object. findSitemaps then drops named sitemaps that are absent
 * and picks top-level .hhc/.hhk files where none remain. Lookups normalize a path and, failing
 * that, retry without a "#" fragment. parseSitemap builds an item tree from contents or index HTML
 * with a tag pattern, not a full HTML parser.
 */
#include "help/archive/ChmArchive.h"

#include "platform/AppDir.h"
#include "platform/Cp1252.h"
#include "platform/RegularFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace help {
namespace {

// Output must start with these bytes; this is checked while the output streams in and again when
// it is parsed.
const QByteArray kReaderMagic = QByteArrayLiteral("QVCHMRD1");
// The reader writes at most 64 MB of data, plus the paths; more is no reader's output.
constexpr qsizetype kMaxReaderOutput = 96 * 1024 * 1024;
// This is the largest length in bytes of one object path, checked in parseChmReaderOutput.
constexpr qsizetype kMaxPath = 512;

// How often a reading looks whether it is to stop.
constexpr int kStopPollMs = 50;

// NotStarted keeps a reader that cannot run apart from a file the reader rejects.
enum class ReaderResult { Done, NotStarted, Failed };

// Runs the reader on the file and collects its output; Failed when it does not end by
// itself with exit code 0 within the time, writes what cannot be its output, or is stopped.
ReaderResult runReader(const QString &program, const QString &file, int timeoutMs, const std::function<bool()> &stopped,
                       QByteArray &output)
{
    QProcess reader;
    // With no input the reader cannot wait on stdin, and with stderr discarded only stdout is
    // collected.
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    // One deadline covers starting and running, because it starts before start().
    const QDeadlineTimer deadline(timeoutMs);
    reader.start(program, {file}, QIODevice::ReadOnly);
    if (!reader.waitForStarted(timeoutMs))
        return ReaderResult::NotStarted;
    bool failed = false;
    while (reader.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || (stopped && stopped())) {
            failed = true;
            break;
        }
        // Returns early with output or when the reader ends; a reader with its output closed
        // is waited for until the time is up.
        reader.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), kStopPollMs)));
        output += reader.readAllStandardOutput();
        // While fewer than 8 bytes have arrived, the bytes so far must be a prefix of the magic;
        // after that they must equal it. Wrong output is killed at once, while empty output
        // passes.
        if (output.size() > kMaxReaderOutput || !kReaderMagic.startsWith(output.left(kReaderMagic.size()))) {
            failed = true;
            break;
        }
    }
    if (failed) {
        // The reader is killed and then waited for, so no running process is left behind.
        reader.kill();
        reader.waitForFinished(timeoutMs);
        return ReaderResult::Failed;
    }
    // This collects what was written between the last read and the exit.
    output += reader.readAllStandardOutput();
    // A crash or a nonzero exit code counts as Failed even with complete output.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return ReaderResult::Failed;
    return ReaderResult::Done;
}

QString fromArchiveText(const QByteArray &bytes)
{
    // #SYSTEM strings end at their first NUL.
    const qsizetype nul = bytes.indexOf('\0');
    return platform::cp1252::toUnicode(nul < 0 ? bytes : bytes.left(nul));
}

QString decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    // Hex, decimal and named entities are matched; unknown names stay as written.
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The text between matches is copied as it is.
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        // Example: "&#x41;" and "&#65;" both give "A". Code 0, codes above 0x10FFFF and numbers
        // too large for uint leave the entity as written.
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            replacement = QString::fromUcs4(&c, 1);
        } else if (name == QLatin1String("amp"))
            replacement = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            replacement = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            replacement = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            replacement = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            replacement = QStringLiteral("'");
        else if (name == QLatin1String("nbsp"))
            replacement = QString(QChar(0xA0));
        out += replacement;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

struct Attribute {
    QString name;
    QString value;
};

QList<Attribute> attributesOf(const QString &tagBody)
{
    // The name is followed by a double-quoted, single-quoted or bare value. An attribute with no
    // value, such as a lone word, is not matched.
    static const QRegularExpression attr(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    QList<Attribute> list;
    auto it = attr.globalMatch(tagBody);
    while (it.hasNext()) {
        const auto m = it.next();
        QString value = m.captured(2);
        // capturedStart is -1 for a group that did not take part, which picks the value form used;
        // an empty quoted value stays empty.
        if (m.capturedStart(3) >= 0)
            value = m.captured(3);
        else if (m.capturedStart(4) >= 0)
            value = m.captured(4);
        // Names are lower-cased for lookup; values are entity-decoded and keep their case.
        list.append({m.captured(1).toLower(), decodeEntities(value)});
    }
    return list;
}

// The first attribute of a name wins, and an absent one gives an empty string.
QString attribute(const QList<Attribute> &list, const QString &name)
{
    for (const Attribute &a : list) {
        if (a.name == name)
            return a.value;
    }
    return {};
}

} // namespace

ChmArchive::ChmArchive(const QString &readerProgram)
    : m_reader(readerProgram.isEmpty() ? platform::appDir() + QString::fromLatin1(kChmReaderProgram) : readerProgram)
{
}

platform::Result<> ChmArchive::open(const QString &path, const std::function<bool()> &stopped)
{
    // Closing first means any failure below leaves an empty archive, not the previous one.
    close();
    const QFileInfo info(path);
    platform::RegularFile file;
    // The file is checked here before any reader starts, so a missing or unreadable file gets its
    // own message.
    if (!file.open(path)) {
        if (file.isMissing())
            return platform::fail(QStringLiteral("The help file \"%1\" does not exist.").arg(path));
        return platform::fail(QStringLiteral("The help file \"%1\" cannot be read.").arg(path));
    }
    QByteArray output;
    std::optional<QList<ChmObject>> objects;
    // The absolute path makes the reader independent of its working folder.
    switch (runReader(m_reader, info.absoluteFilePath(), m_timeoutMs, stopped, output)) {
    case ReaderResult::NotStarted:
        return platform::fail(
            QStringLiteral("The help file \"%1\" cannot be read: the help reader \"%2\" cannot be started.")
                .arg(path, m_reader));
    // A timeout, a stop and bad output give the same "no help file" message below.
    case ReaderResult::Failed: break; // no objects: no help file
    case ReaderResult::Done: objects = parseChmReaderOutput(output); break;
    }
    if (!objects)
        return platform::fail(QStringLiteral("The file \"%1\" is no help file or is damaged.").arg(path));
    m_objects = std::move(*objects);
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        // Keys are lower-cased bytes; of paths differing only in case, the first object is kept.
        const QByteArray key = m_objects[i].path.toLower();
        if (!m_byPath.contains(key))
            m_byPath.insert(key, i);
    }
    m_open = true;
    readSystem();
    findSitemaps();
    return {};
}

void ChmArchive::close()
{
    m_open = false;
    m_objects.clear();
    m_byPath.clear();
    m_contentsFile.clear();
    m_indexFile.clear();
    m_defaultTopic.clear();
    m_title.clear();
}

QString ChmArchive::archivePath(const QString &local)
{
    // Example: "x.chm::\topics\a.htm" and "topics/a.htm" both give "/topics/a.htm".
    QString path = local.trimmed();
    const qsizetype store = path.indexOf(QLatin1String("::"));
    if (store >= 0)
        path = path.mid(store + 2);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

const ChmObject *ChmArchive::find(const QString &path) const
{
    // The key is built as in open(): cp1252 bytes, lower-cased.
    const auto it = m_byPath.constFind(platform::cp1252::fromUnicode(archivePath(path)).toLower());
    return it == m_byPath.cend() ? nullptr : &m_objects[*it];
}

std::optional<QByteArray> ChmArchive::read(const QString &path) const
{
    const QString objectPath = archivePath(path);
    const ChmObject *object = find(objectPath);
    // The search starts after the leading slash. "/a.htm#sec" is tried whole first, then as
    // "/a.htm".
    const qsizetype hash = objectPath.indexOf(QLatin1Char('#'), 1);
    if (!object && hash > 0)
        object = find(objectPath.left(hash));
    if (!object)
        return std::nullopt;
    // An object listed without data reads as absent, although contains() is true for it.
    return object->data;
}

bool ChmArchive::contains(const QString &path) const
{
    return find(path) != nullptr;
}

QStringList ChmArchive::paths() const
{
    QStringList list;
    list.reserve(m_objects.size());
    for (const ChmObject &object : m_objects)
        list.append(platform::cp1252::toUnicode(object.path));
    return list;
}

void ChmArchive::readSystem()
{
    // #SYSTEM: a 4-byte version, then records of a 2-byte code, a 2-byte length and data.
    const auto system = read(QStringLiteral("/#SYSTEM"));
    if (!system)
        return;
    const QByteArray &s = *system;
    // Reads a little-endian 16-bit value; callers keep at + 1 inside the data.
    auto word = [&s](qsizetype at) {
        return static_cast<unsigned>(static_cast<unsigned char>(s[at]))
             | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
    };
    // Parsing starts after the 4-byte version.
    qsizetype at = 4;
    while (at + 4 <= s.size()) {
        const unsigned code = word(at);
        const qsizetype length = word(at + 2);
        at += 4;
        // A truncated record ends parsing; fields read before it are kept.
        if (at + length > s.size())
            break;
        const QString text = fromArchiveText(s.mid(at, length));
        // A later record of the same code overwrites an earlier one, and an empty path clears the
        // field.
        switch (code) {
        case 0: m_contentsFile = text.isEmpty() ? QString() : archivePath(text); break;
        case 1: m_indexFile = text.isEmpty() ? QString() : archivePath(text); break;
        case 2: m_defaultTopic = text.isEmpty() ? QString() : archivePath(text); break;
        case 3: m_title = text; break;
        default: break;
        }
        at += length;
    }
}

void ChmArchive::findSitemaps()
{
    // A sitemap named in #SYSTEM but absent from the archive is dropped and may be replaced below.
    if (!m_contentsFile.isEmpty() && !contains(m_contentsFile))
        m_contentsFile.clear();
    if (!m_indexFile.isEmpty() && !contains(m_indexFile))
        m_indexFile.clear();
    if (!m_contentsFile.isEmpty() && !m_indexFile.isEmpty())
        return;

    // Else the first of each at the archive's top.
    for (const ChmObject &object : m_objects) {
        // A single slash means the top level, as in "/toc.hhc"; files are taken in the reader's
        // order.
        if (object.path.count('/') != 1)
            continue;
        const QString path = platform::cp1252::toUnicode(object.path);
        if (m_contentsFile.isEmpty() && path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
            m_contentsFile = path;
        else if (m_indexFile.isEmpty() && path.endsWith(QLatin1String(".hhk"), Qt::CaseInsensitive))
            m_indexFile = path;
    }
}

std::optional<QList<ChmObject>> parseChmReaderOutput(const QByteArray &output)
{
    // After the magic come records: 'F' has a 2-byte path length, the path, a 4-byte data length
    // and the data; 'X' has a path only; 'E' has a 4-byte record count and must end the output.
    // All numbers are little-endian.
    if (!output.startsWith(kReaderMagic))
        return std::nullopt;
    qsizetype at = kReaderMagic.size();
    // Reads n bytes little-endian into value; with too few bytes left it fails without moving.
    auto take = [&](qsizetype n, quint32 &value) {
        if (output.size() - at < n)
            return false;
        value = 0;
        for (qsizetype i = 0; i < n; ++i)
            value |= static_cast<quint32>(static_cast<unsigned char>(output[at + i])) << (8 * i);
        at += n;
        return true;
    };
    QList<ChmObject> objects;
    while (at < output.size()) {
        const char kind = output[at++];
        quint32 value = 0;
        if (kind == 'E') {
            // A wrong count or bytes after 'E' reject the whole output.
            if (!take(4, value) || value != static_cast<quint32>(objects.size()) || at != output.size())
                return std::nullopt;
            return objects;
        }
        if (kind != 'F' && kind != 'X')
            return std::nullopt;
        // Path lengths must lie between 1 and kMaxPath and fit in what is left.
        if (!take(2, value) || value == 0 || value > kMaxPath || output.size() - at < value)
            return std::nullopt;
        ChmObject object{output.mid(at, value), std::nullopt};
        at += value;
        if (object.path.contains('\0'))
            return std::nullopt;
        if (kind == 'F') {
            // The comparison is done in 64 bits so a large data length cannot wrap.
            if (!take(4, value) || static_cast<quint64>(output.size() - at) < value)
                return std::nullopt;
            object.data = output.mid(at, value);
            at += value;
        }
        objects.append(std::move(object));
    }
    // Output that ends without an 'E' record is rejected as cut short.
    return std::nullopt;
}

QString decodeHtml(const QByteArray &html)
{
    // A UTF-8 byte order mark decides the encoding and is dropped.
    if (html.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(html.mid(3));
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?\\s*utf-?8"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The first 2048 bytes are searched as Latin-1 for a charset naming utf-8 or utf8; otherwise
    // cp1252 is used.
    const QString head = QString::fromLatin1(html.left(2048));
    if (charset.match(head).hasMatch())
        return QString::fromUtf8(html);
    return platform::cp1252::toUnicode(html);
}

std::optional<QList<SitemapItem>> parseSitemap(const QByteArray &html)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z]+)([^>]*)>"));
    const QString text = decodeHtml(html);

    QList<SitemapItem> root;
    // Lists being filled, innermost last; each is root or the children of an item.
    QList<QList<SitemapItem> *> lists{&root};
    // Each <UL> pushes the children of the last item (or the current list again).
    bool inObject = false;
    SitemapItem pending;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("ul")) {
            if (!closing) {
                // The list stack includes root, so more than kMaxSitemapDepth nested open ULs
                // reject the whole sitemap.
                if (lists.size() > kMaxSitemapDepth)
                    return std::nullopt;
                QList<SitemapItem> *current = lists.last();
                // A UL after an item opens that item's children; a UL before any item in the list
                // pushes the same list again.
                lists.append(current->isEmpty() ? current : &current->last().children);
            } else if (lists.size() > 1) {
                lists.removeLast();
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                const auto attrs = attributesOf(m.captured(3));
                // Only text/sitemap objects collect params; the params of other objects are
                // ignored.
                inObject = attribute(attrs, QStringLiteral("type"))
                               .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive)
                        == 0;
                pending = {};
            } else if (inObject) {
                inObject = false;
                // An item with neither Name nor Local is dropped.
                if (!pending.name.isEmpty() || !pending.local.isEmpty())
                    lists.last()->append(pending);
            }
        } else if (name == QLatin1String("param") && inObject && !closing) {
            const auto attrs = attributesOf(m.captured(3));
            const QString key = attribute(attrs, QStringLiteral("name")).toLower();
            const QString value = attribute(attrs, QStringLiteral("value"));
            // The first Name and first Local param win; other params are ignored.
            if (key == QLatin1String("name") && pending.name.isEmpty())
                pending.name = value;
            else if (key == QLatin1String("local") && pending.local.isEmpty())
                pending.local = value;
        }
    }
    // Unclosed ULs are accepted, but an object still open at the end is lost.
    return root;
}

} // namespace help
