#pragma once

#include <QString>

#include <memory>

namespace help {
class HelpViewer;
}

// The scripting language reference, AppDir + "reference.chm", in the help viewer: contents,
// index and keyword help. The viewer is a window of its own, created on first use and
// never closed by the editor.
class ScriptHelp {
public:
    // helpFile: the reference; the program folder's "reference.chm" when empty. The help
    // file reader is taken from the help file's folder, the program folder.
    explicit ScriptHelp(const QString &helpFile = QString());
    ~ScriptHelp();
    ScriptHelp(const ScriptHelp &) = delete;
    ScriptHelp &operator=(const ScriptHelp &) = delete;

    static constexpr const char *kErrorPage = "error.html";

    const QString &helpFile() const { return m_helpFile; }

    void ShowContents();
    void ShowIndex();
    // The keyword goes unchanged, an empty one included; "error.html" when the index lacks it.
    void ShowKeywordHelp(const QString &keyword);

    // The viewer, once created (for tests).
    help::HelpViewer *viewer() const { return m_viewer.get(); }

private:
    help::HelpViewer &ensureViewer();

    QString m_helpFile;
    std::unique_ptr<help::HelpViewer> m_viewer;
};
