/*
 * Holds which file a script belongs to, as folder and name, and hands reading and writing to
 * scriptfile. It keeps two flags: whether the text came from a file of one empty line, and whether
 * the last write failed.
 */
#include "editor/document/ScriptDocument.h"

#include "platform/AppDir.h"
#include "platform/RegularFile.h"

#include <utility>

TScriptDocument::TScriptDocument(QString appDir)
    : m_appDir(std::move(appDir))
{
    // A new document starts unnamed in the program folder.
    setUnnamed();
}

void TScriptDocument::setPath(const QString &path)
{
    m_fileDir = platform::folderPart(path);
    // The name is whatever follows the folder part: "C:/s/a.qvs" gives "C:/s/" and "a.qvs".
    m_fileName = path.mid(m_fileDir.size());
}

void TScriptDocument::setUnnamed()
{
    m_fileName = kUnnamed;
    m_fileDir = m_appDir;
    m_emptyLine = false;
}

bool TScriptDocument::namesFile(const QString &path, const platform::RegularFile &file)
{
    return !path.isEmpty() && !file.isMissing() && !file.isFolder();
}

platform::Result<> TScriptDocument::load(platform::RegularFile &file, const platform::Result<> &opened,
                                         const QString &path, const scriptfile::TextSink &sink)
{
    bool emptyLine = false;
    if (platform::Result<> read = scriptfile::read(file, opened, path, sink, &emptyLine); !read) {
        // A failed read leaves the document unnamed.
        setUnnamed();
        return read;
    }
    setPath(path);
    // Taken after the text went in: the load's own changes must not end it.
    m_emptyLine = emptyLine;
    return {};
}

QByteArray TScriptDocument::fileBytes(QByteArrayView editorText) const
{
    return scriptfile::fileBytesFromEditorText(editorText, m_emptyLine);
}

platform::Result<> TScriptDocument::write(const QString &path, QByteArrayView editorText)
{
    platform::Result<> written = scriptfile::write(path, editorText, m_emptyLine);
    // Set on every write and cleared by a successful one.
    m_saveFailed = !written;
    return written;
}
