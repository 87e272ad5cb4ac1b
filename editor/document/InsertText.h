#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// The text that inserting a file puts at the caret, from the file's bytes: a NUL ends
// the text; lines end at CR LF, a lone CR or a lone LF, and each is followed by CR LF, the
// last one too; each TAB becomes four blanks, as everywhere text enters an editor window.
// An empty file gives an empty text.
QByteArray insertionText(const QByteArray &fileBytes);

// A file's text for insertion (insertionText() of its bytes), or the error box's text of the
// error that ended the reading.
platform::Result<QByteArray> readInsertionText(const QString &path);
