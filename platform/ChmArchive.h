#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct chmFile;

namespace platform {

// Read access to a compiled HTML help file (.chm) through chmlib.
class ChmArchive {
public:
    ChmArchive();
    ~ChmArchive();
    ChmArchive(const ChmArchive &) = delete;
    ChmArchive &operator=(const ChmArchive &) = delete;

    // False when the file is missing or no help file; errorText() then says why.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    const QString &errorText() const { return m_error; }

    // An object by its path inside the archive ("/page.html"; a leading "/" is added when
    // missing). Nothing when the archive does not hold it or it cannot be read whole.
    std::optional<QByteArray> read(const QString &path) const;
    bool contains(const QString &path) const;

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

    chmFile *m_file = nullptr;
    QString m_error;
    QString m_contentsFile;
    QString m_indexFile;
    QString m_defaultTopic;
    QString m_title;
};

// One entry of a contents (.hhc) or index (.hhk) sitemap.
struct SitemapItem {
    QString name;
    QString local;  // page inside the archive, may be empty for a heading
    QList<SitemapItem> children;
};

// Parses the <UL>/<LI>/<OBJECT type="text/sitemap"> structure of a sitemap file. Text is
// decoded as the page's declared charset, Windows-1252 when it declares none.
QList<SitemapItem> parseSitemap(const QByteArray &html);

// Decodes an HTML page: its declared charset, or Windows-1252.
QString decodeHtml(const QByteArray &html);

} // namespace platform
