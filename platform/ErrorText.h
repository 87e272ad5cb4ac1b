#pragma once

#include <QString>

namespace platform {

// Error text for a file operation: the file and the system's reason, as the platform's
// error box shows it ("Cannot open file "/x/a.qvs". Permission denied").
QString fileErrorText(const QString &verb, const QString &path, const QString &reason);

} // namespace platform
