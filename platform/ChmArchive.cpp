/*
 * Reads compiled HTML help files through chmlib. open checks the file and opens it, then
 * readSystem reads #SYSTEM for the contents file, index file, default topic and title, and
 * findSitemaps fills in any missing sitemap by scanning the root folder. read and contains take
 * help-style paths, which archivePath normalizes, and encode object names as code page 1252.
 * decodeHtml picks UTF-8 or code page 1252 for markup. parseSitemap turns a contents or index file
 * into a tree of items from its object and param tags, using attributesOf and decodeEntities for
 * the values.
 */
#include "platform/ChmArchive.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chm_lib.h>

namespace platform {
namespace {

// Objects larger than this are not read: no help page comes near it.
constexpr LONGUINT64 kMaxObjectSize = 64 * 1024 * 1024;

// Decodes as code page 1252; bytes without a NUL are taken whole.
QString fromArchiveText(const QByteArray &bytes)
{
    // #SYSTEM strings end at their first NUL.
    const qsizetype nul = bytes.indexOf('\0');
    return cp1252::toUnicode(nul < 0 ? bytes : bytes.left(nul));
}

// Replaces numeric entities and the six named ones below. Any other named entity, and a number of
// 0 or above 0x10FFFF, stays as written: "A&#66;&copy;" gives "AB&copy;".
QString decodeEntities(const QString &text)
{
    // Text without '&' is returned unchanged, without running the pattern.
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between the previous entity and this one.
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        bool ok = false;
        uint code = 0;
        // Hex is checked first, because "#x" also starts with '#'.
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            replacement = QString::fromUcs4(&c, 1);
        }
        else if (name == QLatin1String("amp"))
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

// Finds name=value pairs in a tag's text; a value may be double-quoted, single-quoted or bare.
// Names come back lowercased and values with entities decoded: VALUE='a&amp;b' gives name "value"
// and value "a&b".
QList<Attribute> attributesOf(const QString &tagBody)
{
    static const QRegularExpression attr(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    QList<Attribute> list;
    auto it = attr.globalMatch(tagBody);
    while (it.hasNext()) {
        const auto m = it.next();
        QString value = m.captured(2);
        // Only one of the three value groups matches; group 2 is used unless group 3 or group 4
        // did.
        if (m.capturedStart(3) >= 0)
            value = m.captured(3);
        else if (m.capturedStart(4) >= 0)
            value = m.captured(4);
        list.append({m.captured(1).toLower(), decodeEntities(value)});
    }
    return list;
}

// The first attribute of that name wins; if none has it, the result is an empty string.
QString attribute(const QList<Attribute> &list, const QString &name)
{
    for (const Attribute &a : list) {
        if (a.name == name)
            return a.value;
    }
    return {};
}

} // namespace

ChmArchive::ChmArchive() = default;

ChmArchive::~ChmArchive()
{
    close();
}

// Any earlier file is closed first, so a failed open leaves the archive closed with m_error set.
bool ChmArchive::open(const QString &path)
{
    close();
    const QFileInfo info(path);
    if (!info.exists()) {
        m_error = QStringLiteral("The help file \"%1\" does not exist.").arg(path);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        m_error = QStringLiteral("The help file \"%1\" cannot be read.").arg(path);
        return false;
    }
    m_file = chm_open(QFile::encodeName(path).constData());
    if (!m_file) {
        m_error = QStringLiteral("The file \"%1\" is no help file or is damaged.").arg(path);
        return false;
    }
    // readSystem must run before findSitemaps, which only fills in sitemaps that #SYSTEM did not
    // name or that are missing.
    readSystem();
    findSitemaps();
    return true;
}

// Resets every field, so a reused object keeps nothing of the earlier file.
void ChmArchive::close()
{
    if (m_file)
        chm_close(m_file);
    m_file = nullptr;
    m_error.clear();
    m_contentsFile.clear();
    m_indexFile.clear();
    m_defaultTopic.clear();
    m_title.clear();
}

// Normalizes a page reference: text after "::" names the object inside the file, backslashes
// become slashes, and a leading '/' is added. E.g. " x.chm::sub\\a.htm" gives "/sub/a.htm".
QString ChmArchive::archivePath(const QString &local)
{
    QString path = local.trimmed();
    const qsizetype store = path.indexOf(QLatin1String("::"));
    if (store >= 0)
        path = path.mid(store + 2);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

std::optional<QByteArray> ChmArchive::read(const QString &path) const
{
    if (!m_file)
        return std::nullopt;
    QString objectPath = archivePath(path);
    // A '#' counts as a fragment only when the whole path is no object: "/a.htm#top" is read as
    // "/a.htm". The search starts at index 1, so the leading '#' of "/#SYSTEM" is never cut.
    const qsizetype hash = objectPath.indexOf(QLatin1Char('#'), 1);
    if (hash > 0 && !contains(objectPath))
        objectPath.truncate(hash);
    const QByteArray name = cp1252::fromUnicode(objectPath);
    // chmlib copies object paths into buffers of this size.
    if (name.isEmpty() || name.size() > CHM_MAX_PATHLEN)
        return std::nullopt;
    chmUnitInfo ui{};
    if (chm_resolve_object(m_file, name.constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (ui.length > kMaxObjectSize)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
    // An empty object is returned without calling chm_retrieve_object.
    if (ui.length == 0)
        return data;
    const LONGINT64 got = chm_retrieve_object(m_file, &ui, reinterpret_cast<unsigned char *>(data.data()),
                                              0, static_cast<LONGINT64>(ui.length));
    // A short read counts as a failure; no partial data is returned.
    if (got != static_cast<LONGINT64>(ui.length))
        return std::nullopt;
    return data;
}

bool ChmArchive::contains(const QString &path) const
{
    if (!m_file)
        return false;
    // Unlike read, the fragment is not cut here: "/a.htm#top" is contained only when an object of
    // that exact name exists.
    const QByteArray name = cp1252::fromUnicode(archivePath(path));
    if (name.size() > CHM_MAX_PATHLEN)
        return false;
    chmUnitInfo ui{};
    return chm_resolve_object(m_file, name.constData(), &ui) == CHM_RESOLVE_SUCCESS;
}

void ChmArchive::readSystem()
{
    // #SYSTEM: a 4-byte version, then records of a 2-byte code, a 2-byte length and data.
    const auto system = read(QStringLiteral("/#SYSTEM"));
    if (!system)
        return;
    const QByteArray &s = *system;
    // Reads two bytes, low byte first: bytes 0x02 0x00 give 2.
    auto word = [&s](qsizetype at) {
        return static_cast<unsigned>(static_cast<unsigned char>(s[at]))
            | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
    };
    // Records start after the 4-byte version.
    qsizetype at = 4;
    while (at + 4 <= s.size()) {
        const unsigned code = word(at);
        const qsizetype length = word(at + 2);
        at += 4;
        // A record that claims more bytes than remain ends the scan; records already read keep
        // their values.
        if (at + length > s.size())
            break;
        const QString text = fromArchiveText(s.mid(at, length));
        switch (code) {
        // Codes 0 to 2 name files and are normalized like page references; a later record with the
        // same code overrides an earlier one.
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
    // A named sitemap that is not in the archive is dropped, so the scan may replace it.
    if (!m_contentsFile.isEmpty() && !contains(m_contentsFile))
        m_contentsFile.clear();
    if (!m_indexFile.isEmpty() && !contains(m_indexFile))
        m_indexFile.clear();
    if (!m_contentsFile.isEmpty() && !m_indexFile.isEmpty())
        return;

    struct Found {
        QString hhc;
        QString hhk;
    } found;
    auto visit = [](chmFile *, chmUnitInfo *ui, void *context) -> int {
        auto *f = static_cast<Found *>(context);
        const QString path = cp1252::toUnicode(QByteArray(ui->path));
        // Only objects directly in the root count: "/a.hhc" has one '/', "/sub/a.hhc" has two.
        if (path.count(QLatin1Char('/')) != 1)
            return CHM_ENUMERATOR_CONTINUE;
        // For each kind, the first match in enumeration order is kept.
        if (f->hhc.isEmpty() && path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
            f->hhc = path;
        else if (f->hhk.isEmpty() && path.endsWith(QLatin1String(".hhk"), Qt::CaseInsensitive))
            f->hhk = path;
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate_dir(m_file, "/", CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, visit, &found);
    if (m_contentsFile.isEmpty())
        m_contentsFile = found.hhc;
    if (m_indexFile.isEmpty())
        m_indexFile = found.hhk;
}

// A UTF-8 byte order mark (removed here), or a UTF-8 charset declared within the first 2048 bytes,
// means UTF-8; anything else is read as code page 1252.
QString decodeHtml(const QByteArray &html)
{
    if (html.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(html.mid(3));
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?\\s*utf-?8"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the pattern can be matched on any bytes.
    const QString head = QString::fromLatin1(html.left(2048));
    if (charset.match(head).hasMatch())
        return QString::fromUtf8(html);
    return cp1252::toUnicode(html);
}

// Only the tags matter; text between them is ignored. E.g.
// <ul><li><object>A</object><ul><li><object>B</object></ul></ul>, with text/sitemap objects, gives
// A at the top and B as its child.
QList<SitemapItem> parseSitemap(const QByteArray &html)
{
    // Captures the closing slash, the tag name, and the rest of the tag's text, which holds the
    // attributes.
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
                QList<SitemapItem> *current = lists.last();
                // A <ul> before any item pushes the current list again, so its items land at the
                // same level.
                lists.append(current->isEmpty() ? current : &current->last().children);
            } else if (lists.size() > 1) {
                lists.removeLast();
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                const auto attrs = attributesOf(m.captured(3));
                // Only text/sitemap objects collect params; the params of any other object are
                // skipped.
                inObject = attribute(attrs, QStringLiteral("type")).compare(
                               QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                pending = {};
            } else if (inObject) {
                inObject = false;
                // An object with neither a name nor a local adds no item.
                if (!pending.name.isEmpty() || !pending.local.isEmpty())
                    lists.last()->append(pending);
            }
        } else if (name == QLatin1String("param") && inObject && !closing) {
            const auto attrs = attributesOf(m.captured(3));
            const QString key = attribute(attrs, QStringLiteral("name")).toLower();
            const QString value = attribute(attrs, QStringLiteral("value"));
            // The first name param and the first local param win; later params with the same key
            // are ignored.
            if (key == QLatin1String("name") && pending.name.isEmpty())
                pending.name = value;
            else if (key == QLatin1String("local") && pending.local.isEmpty())
                pending.local = value;
        }
    }
    return root;
}

} // namespace platform
