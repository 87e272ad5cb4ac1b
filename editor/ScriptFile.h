#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The script file format: 8-bit text kept byte for byte. Reading takes CR LF, lone CR and
// lone LF as line ends, makes no extra line of a final line break and turns every TAB into
// four blanks; writing puts CR LF after every line and writes an empty text as an empty file.
namespace scriptfile {

// The filters of the open and save dialogs, scripts first.
inline const QStringList kDialogFilters = {
    QStringLiteral("Script Files (*.qvs)"),
    QStringLiteral("Template Files (*.tpl)"),
    QStringLiteral("Text Files (*.txt)"),
    QStringLiteral("All Files (*.*)"),
};

// File contents -> editor text (lines separated by CR LF, no final line end). A file of one
// empty line and an empty file both give an empty text.
QByteArray editorTextFromFile(QByteArray fileBytes);
// Editor text -> file contents. An empty text has no lines, or one empty line with emptyLine.
QByteArray fileBytesFromEditorText(QByteArrayView editorText, bool emptyLine = false);

// Reads the whole file; on failure returns false and sets error to the error box's text.
// emptyLine (when given) tells whether an empty text came from a file of one empty line.
bool read(const QString &path, QByteArray &editorText, QString &error, bool *emptyLine = nullptr);
// Replaces the file through a temporary file, so that a failed write leaves the old file whole.
bool write(const QString &path, QByteArrayView editorText, QString &error, bool emptyLine = false);

} // namespace scriptfile
