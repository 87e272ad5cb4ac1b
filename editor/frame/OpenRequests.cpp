/*
 * Turns outside open requests into paths: the command-line arguments become one path resolved
 * against the program folder or the current folder, and a list of dropped paths is filtered down
 * to scripts and templates by their extension.
 */
#include "editor/frame/OpenRequests.h"

#include "common/DescriptionHeader.h"

#include <QDir>

namespace openrequests {
namespace {

// Dropped paths arrive through a buffer of 1025 characters, end mark included.
constexpr int kDropPathLength = 1024;

} // namespace

QString commandLinePath(const QStringList &arguments, const QString &appDir, const QString &currentDir)
{
    const QString path = header::trimmed(arguments.join(QLatin1Char(' ')));
    if (path.isEmpty())
        return {};
    // Example: "demo.qvs" gives appDir + "demo.qvs", while "sub/demo.qvs" is resolved from
    // currentDir.
    if (!path.contains(QLatin1Char('/')))
        return appDir + path;
    if (!path.startsWith(QLatin1Char('/')))
        return QDir(currentDir).absoluteFilePath(path);
    return path;
}

QStringList droppedScripts(const QStringList &paths)
{
    QStringList scripts;
    for (const QString &dropped : paths) {
        const QString path = dropped.left(kDropPathLength);
        // A name with no dot has no extension and is skipped; the extension comparison is
        // case-sensitive.
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        if (extension == QLatin1String(".qvs") || extension == QLatin1String(".tpl"))
            scripts << path;
    }
    return scripts;
}

} // namespace openrequests
