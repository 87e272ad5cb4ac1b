#include "platform/Starter.h"

#include "platform/ErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace {

// Why the file cannot be started, before trying: the shell checks the same first.
QString obstacle(const QString &command)
{
    if (command.isEmpty())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    const QFileInfo info(command);
    if (!info.exists())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    if (info.isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (::access(QFile::encodeName(command).constData(), X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace

Result<> startProgram(const QString &command, const QString &parameters)
{
    QString reason = obstacle(command);
    if (reason.isEmpty()) {
        QProcess process;
        process.setProgram(command);
        process.setArguments(parameters.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts));
        // No working directory of its own: the program inherits ours.
        if (process.startDetached())
            return {};
        reason = process.errorString();
    }
    return fail(fileErrorText(QStringLiteral("start"), command, reason));
}

} // namespace platform
