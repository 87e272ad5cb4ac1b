#pragma once

#include "editor/settings/EditorSettings.h"
#include "platform/Result.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace platform {
class IniFile;
}

// What the editor keeps in qvse.ini, in the order of its keys.
struct EditorIniValues {
    QRect position; // Left, Top, Width, Height
    QString initialDir;
    QStringList lastOpenedFiles;
    QStringList lastUsedFiles;
    TEditorSettings settings;
    bool minimizeOnRun = false;
    QString authorName;
    QString authorEMail;
};

namespace editorini {

// Reads every key; a missing or malformed key keeps the value that values holds on entry.
// InitialDir is taken only when that folder exists.
void load(const platform::IniFile &ini, EditorIniValues &values);

// Writes every key in order, a section at a time; stops at the first section that cannot be
// written, with the write's error.
platform::Result<> save(platform::IniFile &ini, const EditorIniValues &values);

} // namespace editorini
