/*
 * Fills one fixed sentence with the verb, the quoted path and the reason.
 */
#include "platform/ErrorText.h"

namespace platform {

QString fileErrorText(const QString &verb, const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot %1 file \"%2\". %3").arg(verb, path, reason);
}

} // namespace platform
