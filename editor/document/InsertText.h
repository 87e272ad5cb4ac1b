#pragma once

#include <QByteArray>
#include <QString>

// The text that inserting a file puts at the caret, from the file's bytes: a NUL ends
// the text; lines end at CR LF, a lone CR or a lone LF, and each is followed by CR LF, the
// last one too; each TAB becomes four blanks, as everywhere text enters an editor window.
// An empty file gives an empty text.
QByteArray insertionText(const QByteArray &fileBytes);

// A file's text for insertion, or the error that ended the reading.
struct InsertionRead {
    bool ok = false;
    QByteArray text; // insertionText() of the file
    QString error;   // the error box's text when !ok
};
InsertionRead readInsertionText(const QString &path);
