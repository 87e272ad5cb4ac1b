#pragma once

#include <QString>

namespace platform {

// Folder of the running executable with a trailing "/".
QString appDir();

// Folder part of a path: everything up to and including its last "/" (empty when none).
QString folderPart(const QString &path);

} // namespace platform
