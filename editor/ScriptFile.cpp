#include "editor/ScriptFile.h"

#include "platform/Dialogs.h"
#include "platform/TextLines.h"
#include "platform/WholeFile.h"

#include <QFile>

namespace scriptfile {

QByteArray editorTextFromFile(const QByteArray &fileBytes)
{
    const QList<QByteArray> lines = platform::splitLines(fileBytes);
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2 + 3 * line.count('\t');
    QByteArray text;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append("\r\n", 2);
        const QByteArray &line = lines[i];
        if (!line.contains('\t')) {
            text.append(line);
            continue;
        }
        for (const char c : line) {
            if (c == '\t')
                text.append("    ", 4);
            else
                text.append(c);
        }
    }
    return text;
}

QByteArray fileBytesFromEditorText(const QByteArray &editorText, bool emptyLine)
{
    if (editorText.isEmpty())
        return emptyLine ? QByteArray("\r\n") : QByteArray();
    // The appended line end keeps an empty last line of the editor as a line of the file.
    return platform::joinLinesCrLf(platform::splitLines(editorText + "\r\n"));
}

bool read(const QString &path, QByteArray &editorText, QString &error, bool *emptyLine)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return false;
    }
    editorText = editorTextFromFile(bytes);
    if (emptyLine)
        *emptyLine = editorText.isEmpty() && !bytes.isEmpty();
    return true;
}

bool write(const QString &path, const QByteArray &editorText, QString &error, bool emptyLine)
{
    QString reason;
    if (!platform::writeWholeFile(path, fileBytesFromEditorText(editorText, emptyLine), platform::DirectWrite::Fallback,
                                  &reason)) {
        error = platform::fileErrorText(QStringLiteral("create"), path, reason);
        return false;
    }
    return true;
}

} // namespace scriptfile
