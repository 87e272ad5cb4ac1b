#include "editor/document/ScriptDocument.h"

#include "platform/AppDir.h"
#include "platform/RegularFile.h"

#include <utility>

TScriptDocument::TScriptDocument(QString appDir)
    : m_appDir(std::move(appDir))
{
    setUnnamed();
}

void TScriptDocument::setPath(const QString &path)
{
    m_fileDir = platform::folderPart(path);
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

bool TScriptDocument::load(platform::RegularFile &file, const QString &path, const scriptfile::TextSink &sink,
                           QString &error)
{
    bool emptyLine = false;
    if (!scriptfile::read(file, path, sink, error, &emptyLine)) {
        setUnnamed();
        return false;
    }
    setPath(path);
    // Taken after the text went in: the load's own changes must not end it.
    m_emptyLine = emptyLine;
    return true;
}

QByteArray TScriptDocument::fileBytes(QByteArrayView editorText) const
{
    return scriptfile::fileBytesFromEditorText(editorText, m_emptyLine);
}

bool TScriptDocument::write(const QString &path, QByteArrayView editorText, QString &error)
{
    m_saveFailed = !scriptfile::write(path, editorText, error, m_emptyLine);
    return !m_saveFailed;
}
