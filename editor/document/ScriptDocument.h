#pragma once

#include "editor/document/ScriptFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {
class RegularFile;
}

// A script apart from the window that shows it: the file it belongs to, reading and writing
// that file, and what the last read and write left behind. The window holds the text.
class TScriptDocument {
public:
    // The name of a script without a file of its own, compared exactly.
    static inline const QString kUnnamed = QStringLiteral("unnamed.qvs");

    // appDir: the program folder, with its trailing separator; an unnamed script's folder.
    explicit TScriptDocument(QString appDir);

    const QString &FileName() const { return m_fileName; }
    // The file's folder, with its trailing separator.
    const QString &FileDir() const { return m_fileDir; }
    QString filePath() const { return m_fileDir + m_fileName; }
    // A file named "unnamed.qvs" in any folder counts as unnamed too.
    bool isUnnamed() const { return m_fileName == kUnnamed; }

    // The document's file is path: its folder part and the name behind it.
    void setPath(const QString &path);
    // No file of its own: "unnamed.qvs" in the program folder.
    void setUnnamed();

    // Whether loading path reads a file: an empty path, a missing file and a folder give an
    // unnamed script instead, with no error.
    static bool namesFile(const QString &path, const platform::RegularFile &file);
    // Reads file, opened at path with the result opened, handing its editor text to sink.
    // Read: the document's file is path. Not: the document is unnamed, so that no save
    // replaces the unread file, and the error is the error box's text; sink may have had part
    // of the text.
    platform::Result<> load(platform::RegularFile &file, const platform::Result<> &opened, const QString &path,
                            const scriptfile::TextSink &sink);

    // The text was loaded from a file of one empty line and not edited since: its empty
    // text is saved and handed over as that line.
    bool emptyLine() const { return m_emptyLine; }
    // An edit of the text ends what the loaded file said about an empty text.
    void textEdited() { m_emptyLine = false; }
    // The bytes that saving editorText writes.
    QByteArray fileBytes(QByteArrayView editorText) const;

    // Writes editorText to path, keeping the old file whole when that fails, with the error
    // box's text. The document's own path does not change.
    platform::Result<> write(const QString &path, QByteArrayView editorText);
    // True when the last write failed, until the next one or forgetFailedSave().
    bool saveFailed() const { return m_saveFailed; }
    void forgetFailedSave() { m_saveFailed = false; }

private:
    QString m_appDir;
    QString m_fileName;
    QString m_fileDir;
    bool m_emptyLine = false;
    bool m_saveFailed = false;
};
