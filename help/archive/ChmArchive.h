#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace help {

// The program that reads a help file for the viewer, in the program folder.
inline constexpr const char *kChmReaderProgram = "qvchmread";

// One file of a help archive as the reader hands it over: its path inside the archive and
// its bytes, or nothing when the archive lists it but it cannot be read whole.
struct ChmObject {
    QByteArray path;
    std::optional<QByteArray> data;
};

// The files in the reader's output; nothing unless the output is exactly the reader's
// format, up to its end record.
std::optional<QList<ChmObject>> parseChmReaderOutput(const QByteArray &output);

// A compiled HTML help file (.chm). chmlib does not survive every damaged file, so it runs
// only in the reader program: open() starts the reader, which hands over the whole archive,
// and keeps the files. A reader that crashes, overruns its time or hands over anything but
// its format makes the file one that cannot be read.
class ChmArchive {
public:
    // readerProgram: the program folder's reader when empty.
    explicit ChmArchive(const QString &readerProgram = QString());

    const QString &readerProgram() const { return m_reader; }
    // Wall-clock bound of one reading; the reader also bounds its own CPU time and memory.
    void setReaderTimeout(int ms) { m_timeoutMs = ms; }
    int readerTimeout() const { return m_timeoutMs; }
    static constexpr int kReaderTimeoutMs = 10000;

    // Fails, with the message that says why, when the file is missing or cannot be read as a
    // help file. May run on any thread; stopped, asked while the reader runs, ends the
    // reading with a file that cannot be read.
    platform::Result<> open(const QString &path, const std::function<bool()> &stopped = {});
    void close();
    bool isOpen() const { return m_open; }

    // An object by its path inside the archive ("/page.html"; a leading "/" is added when
    // missing). Nothing when the archive does not hold it or it cannot be read whole.
    std::optional<QByteArray> read(const QString &path) const;
    bool contains(const QString &path) const;
    // The paths of the archive's files, in its directory order.
    QStringList paths() const;

    // Named in the archive's #SYSTEM, or else the first .hhc / .hhk at its top; empty when
    // the archive has none.
    const QString &contentsFile() const { return m_contentsFile; }
    const QString &indexFile() const { return m_indexFile; }
    const QString &defaultTopic() const { return m_defaultTopic; }
    const QString &title() const { return m_title; }

    // Normalises a path found in a page or sitemap: "mk:@MSITStore:x.chm::/a.htm" and
    // "a.htm" both become "/a.htm"; a fragment is kept.
    static QString archivePath(const QString &local);

private:
    void readSystem();
    void findSitemaps();
    const ChmObject *find(const QString &path) const;

    QString m_reader;
    int m_timeoutMs = kReaderTimeoutMs;
    bool m_open = false;
    QList<ChmObject> m_objects;            // in the archive's directory order
    QHash<QByteArray, qsizetype> m_byPath; // lower-case path to its first object
    QString m_contentsFile;
    QString m_indexFile;
    QString m_defaultTopic;
    QString m_title;
};

// One entry of a contents (.hhc) or index (.hhk) sitemap.
struct SitemapItem {
    QString name;
    QString local; // page inside the archive, may be empty for a heading
    QList<SitemapItem> children;
};

// Lists nested deeper than this are refused: the items are kept, and shown, recursively.
inline constexpr int kMaxSitemapDepth = 256;

// Parses the <UL>/<LI>/<OBJECT type="text/sitemap"> structure of a sitemap file. Text is
// decoded as the page's declared charset, Windows-1252 when it declares none. Nothing when
// its lists nest deeper than kMaxSitemapDepth.
std::optional<QList<SitemapItem>> parseSitemap(const QByteArray &html);

// Decodes an HTML page: its declared charset, or Windows-1252.
QString decodeHtml(const QByteArray &html);

} // namespace help
