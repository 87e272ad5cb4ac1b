#include "editor/document/InsertText.h"

#include "platform/ErrorText.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "widgets/memo/EditingRules.h"

QByteArray insertionText(const QByteArray &fileBytes)
{
    const qsizetype nul = fileBytes.indexOf('\0');
    const QByteArray text = nul < 0 ? fileBytes : fileBytes.left(nul);
    return widgets::editrules::expandTabs(platform::joinLinesCrLf(platform::splitLines(text)));
}

InsertionRead readInsertionText(const QString &path)
{
    InsertionRead result;
    platform::RegularFile file(path);
    if (!file.isOpen()) {
        result.error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return result;
    }
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes) {
        result.error = platform::fileErrorText(QStringLiteral("read"), path, file.errorString());
        return result;
    }
    result.ok = true;
    result.text = insertionText(*bytes);
    return result;
}
