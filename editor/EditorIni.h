#pragma once

#include "editor/EditorSettings.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace platform {
class IniFile;
}

// What the editor keeps in qvse.ini, in the order of its keys.
struct EditorIniValues {
    QRect position;           // Left, Top, Width, Height
    QString initialDir;
    QStringList lastOpenedFiles;
    QStringList lastUsedFiles;
    TEditorSettings settings;
    bool minimizeOnRun = false;
    QString authorName;
    QString authorEMail;
};

namespace editorini {

// A stored Count above this reads this many entries: the lists hold at most 16 windows
// and 8 recent files, and a damaged Count must not stall the start.
constexpr int kMaxListEntries = 100;

// Reads every key; a missing or malformed key keeps the value that values holds on entry.
// InitialDir is taken only when that folder exists.
void load(const platform::IniFile &ini, EditorIniValues &values);

// Writes every key in order; throws platform::IniWriteError at the first key that fails.
void save(platform::IniFile &ini, const EditorIniValues &values);

} // namespace editorini
