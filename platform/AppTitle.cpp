/*
 * Keeps one application-wide title in a function-local static; while that title is empty, the
 * application name is returned instead.
 */
#include "platform/AppTitle.h"

#include <QCoreApplication>

namespace platform {
namespace {

QString &storedTitle()
{
    static QString title;
    return title;
}

} // namespace

void setApplicationTitle(const QString &title)
{
    storedTitle() = title;
}

QString applicationTitle()
{
    const QString &title = storedTitle();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace platform
