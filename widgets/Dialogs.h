#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace widgets {

enum class Answer { Yes, No, Cancel };

// The custom colours of one colour dialog: sixteen, white at first, kept in memory only.
struct CustomColors {
    std::array<QRgb, 16> colors;
    CustomColors() { colors.fill(0xFFFFFFFF); }
};

struct FileDialogRequest {
    QString directory;     // folder shown first
    QString fileName;      // name proposed
    QStringList filters;   // "Script Files (*.qvs)", ...
    int filterIndex = 0;   // filter chosen first
    QString defaultSuffix; // "qvs"
    bool confirmOverwrite = false;
};

struct FileDialogResult {
    bool accepted = false;
    QString file;        // full path
    int filterIndex = 0; // filter chosen last
    QString directory;   // folder shown when the dialog closed
};

// Every modal question, message and file dialog of the programs passes here, so that
// tests script the answers while the programs show real widgets.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Plain message box: no icon, OK, the application's title as caption.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // Error box with the error's own text.
    virtual void error(QWidget *parent, const QString &text) = 0;
    // Confirmation with Yes, No and Cancel.
    virtual Answer confirm(QWidget *parent, const QString &text) = 0;
    virtual FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) = 0;
    // The colour dialog shows custom's colours and, after OK, hands back the ones it has then.
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial, CustomColors &custom) = 0;
    // Shows one of the programs' own dialogs modally; returns QDialog::Accepted or Rejected.
    virtual int exec(QDialog &dialog) = 0;
};

// The programs' implementation: real widgets.
class WidgetDialogs : public Dialogs {
public:
    void message(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    Answer confirm(QWidget *parent, const QString &text) override;
    FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) override;
    FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial, CustomColors &custom) override;
    int exec(QDialog &dialog) override;
};

// Boxes of one kind shown one at a time. A box's event loop handles posted messages; a
// message that would show another box of the same kind while one is open shows none, so
// that a flood of messages cannot nest boxes without end.
class OneBoxAtATime {
public:
    // Runs show unless a box of this kind is open; false when it did not run.
    bool show(const std::function<void()> &show);
    bool isShown() const { return m_shown; }

private:
    bool m_shown = false;
};

// The one in use; WidgetDialogs unless a test installs its own (not owned).
Dialogs &dialogs();
void setDialogs(Dialogs *dialogs);

} // namespace widgets
