/*
 * Reads a file for insertion into the editor and turns its bytes into editor text. The bytes are
 * cut at the first NUL, split into lines, rejoined with CR LF, and each TAB is widened to four
 * blanks. A failed open or read leaves ok false and sets the error box text.
 */
#include "editor/InsertText.h"

#include "platform/Dialogs.h"
#include "platform/TextLines.h"

#include <QFile>

QByteArray expandTabs(const QByteArray &text)
{
    const qsizetype tabs = text.count('\t');
    if (tabs == 0)
        return text;
    QByteArray out;
    // Each TAB grows by three bytes, so this reserve is exact: 10 bytes holding 2 tabs give 16.
    out.reserve(text.size() + 3 * tabs);
    for (const char c : text) {
        if (c == '\t')
            out.append("    ", 4);
        else
            out.append(c);
    }
    return out;
}

QByteArray insertionText(const QByteArray &fileBytes)
{
    const qsizetype nul = fileBytes.indexOf('\0');
    const QByteArray text = nul < 0 ? fileBytes : fileBytes.left(nul);
    return expandTabs(platform::joinLinesCrLf(platform::splitLines(text)));
}

InsertionRead readInsertionText(const QString &path)
{
    InsertionRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = platform::fileErrorText(QStringLiteral("read"), path, file.errorString());
        return result;
    }
    result.ok = true;
    result.text = insertionText(bytes);
    return result;
}
