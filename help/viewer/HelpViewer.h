#pragma once

#include "help/archive/ChmArchive.h"

#include <QDateTime>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace help {

struct HelpFileRead;

// An entry of a help file's index; the index is kept flattened, in file order.
struct HelpKeyword {
    QString name;
    QString local;
};

// The pages shown, for Back and Forward. A message of the viewer's own is no entry: Back
// from it returns to the page shown before it, Forward goes on from that page.
class HelpHistory {
public:
    // A page shown by a command or a link; the pages ahead are dropped.
    void visit(const QString &page);
    // A message shown in place of a page.
    void leavePage() { m_onPage = false; }
    void clear();

    bool canGoBack() const { return m_onPage ? m_at > 0 : m_at >= 0; }
    bool canGoForward() const { return m_at + 1 < m_pages.size(); }
    // The page to show; only when the move is possible.
    QString back();
    QString forward();

private:
    QStringList m_pages;
    qsizetype m_at = -1;
    bool m_onPage = false; // m_pages[m_at] is shown
};

// The page pane: pages, pictures and style sheets come from the open help file.
class ChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ChmBrowser(const ChmArchive &archive, QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;

protected:
    // QTextBrowser's own Alt+Left/Alt+Right history is replaced by the viewer's.
    void keyPressEvent(QKeyEvent *event) override;

private:
    const ChmArchive &m_archive;
};

// A help viewer for compiled HTML help files: contents and index beside the page.
// Every command names the file; the viewer reads it anew when it is another file or the
// file changed since. Problems with the file show as a message in the page pane.
//
// A file is read off the user-interface thread: a command that needs it reading returns at
// once and is carried out when the file is read; meanwhile the window goes on. Of the
// commands given during one reading the last is carried out.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // readerProgram: the help file reader (ChmArchive); the program folder's when empty.
    explicit HelpViewer(const QString &readerProgram = QString(), QWidget *parent = nullptr);
    ~HelpViewer() override;

    // Wall-clock bound of one reading (ChmArchive::setReaderTimeout).
    void setReaderTimeout(int ms) { m_archive.setReaderTimeout(ms); }

    // Shows the viewer with its table of contents.
    void displayContents(const QString &chmPath);
    // Shows the viewer with its index.
    void displayIndex(const QString &chmPath);
    // Looks the keyword up in the index (letter case ignored) and shows the page of the first
    // match; shows fallbackPage when nothing matches, an empty keyword included.
    void keywordLookup(const QString &chmPath, const QString &keyword, const QString &fallbackPage);

    // True while a help file is being read.
    bool isReading() const { return m_reading != nullptr; }

    // What the viewer shows: the page's path inside the help file (empty while a message of
    // the viewer's own is shown) and the page's text.
    QString currentPage() const;
    QString pageText() const;
    bool showsMessage() const { return m_showsMessage; }
    bool indexTabShown() const;
    bool contentsTabShown() const;

    QTreeWidget *contentsTree() const { return m_contents; }
    QListWidget *indexList() const { return m_index; }
    QLineEdit *indexFilter() const { return m_filter; }
    ChmBrowser *browser() const { return m_browser; }
    QAction *backAction() const { return m_back; }
    QAction *forwardAction() const { return m_forward; }

    void goBack();
    void goForward();

private:
    struct FileStamp {
        QString path; // absolute
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp &) const = default;
    };
    struct Reading;

    // Runs then once the file is read: at once when it was read before and has not changed
    // since, else when its reading ends. A file that could not be read is not read again
    // until it changes.
    void whenRead(const QString &chmPath, std::function<void()> then);
    void startReading(const QString &chmPath, const FileStamp &stamp);
    void stopReading();
    void readingDone();
    void install(HelpFileRead &read);
    void showDefaultTopic();
    // Shows the page; a page reached by Back or Forward is not recorded again.
    void showPage(const QString &local, bool record = true);
    void showMessage(const QString &text);
    void updateHistoryActions();
    void followLink(const QUrl &url);
    void filterIndex(const QString &text);
    void presentWindow();

    ChmArchive m_archive;
    FileStamp m_loaded; // of the file in m_archive; no path before the first reading
    std::unique_ptr<Reading> m_reading;
    std::function<void()> m_then;  // the command waiting for m_reading
    QList<HelpKeyword> m_keywords; // the rows of the index list
    bool m_pageShown = false;
    bool m_showsMessage = false;
    QString m_fileProblem; // why m_archive is not open
    // Why the contents or the index is not shown although the file was read.
    QString m_contentsProblem;
    QString m_indexProblem;
    HelpHistory m_history;

    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTreeWidget *m_contents = nullptr;
    QWidget *m_indexPane = nullptr;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_index = nullptr;
    ChmBrowser *m_browser = nullptr;
};

} // namespace help
