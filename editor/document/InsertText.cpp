/*
 * Turns a file's bytes into the text an insertion puts at the caret, and reads a file for that,
 * turning open and read failures into the error box's text with "open" or "read" telling them
 * apart.
 */
#include "editor/document/InsertText.h"

#include "platform/ErrorText.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "widgets/memo/EditingRules.h"

QByteArray insertionText(const QByteArray &fileBytes)
{
    const qsizetype nul = fileBytes.indexOf('\0');
    // Bytes "ab\0cd" keep only "ab"; without a NUL, the bytes are used whole.
    const QByteArray text = nul < 0 ? fileBytes : fileBytes.left(nul);
    return widgets::editrules::expandTabs(platform::joinLinesCrLf(platform::splitLines(text)));
}

platform::Result<QByteArray> readInsertionText(const QString &path)
{
    platform::RegularFile file;
    if (const platform::Result<> opened = file.open(path); !opened)
        return platform::fail(platform::fileErrorText(QStringLiteral("open"), path, opened.error()));
    const platform::Result<QByteArray> bytes = file.readAll();
    if (!bytes)
        return platform::fail(platform::fileErrorText(QStringLiteral("read"), path, bytes.error()));
    return insertionText(*bytes);
}
