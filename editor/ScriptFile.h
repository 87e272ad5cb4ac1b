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

// File contents -> editor text (lines separated by CR LF, no final line end).
QByteArray editorTextFromFile(QByteArray fileBytes);
// Editor text -> file contents.
QByteArray fileBytesFromEditorText(QByteArrayView editorText);

// Reads the whole file; on failure returns false and sets error to the error box's text.
bool read(const QString &path, QByteArray &editorText, QString &error);
// Replaces the file through a temporary file, so that a failed write leaves the old file whole.
bool write(const QString &path, QByteArrayView editorText, QString &error);

} // namespace scriptfile
