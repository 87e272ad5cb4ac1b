#pragma once

#include <QFileIconProvider>
#include <QString>

namespace explorer {

// The shell's type name of an item: "Drive", "File Folder", "QVS File", "File".
QString shellTypeName(const QString &fileName, bool isDir, bool isDrive);

// Icons and type names decided by an item's name and kind alone. The default provider asks
// the MIME database, which reads a file's first bytes when its name says nothing, on the
// user-interface thread; a file that blocks when read (in /proc, a device) would hang the
// program.
class ShellIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

} // namespace explorer
