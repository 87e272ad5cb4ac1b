#pragma once

#include "platform/ChmArchive.h"

#include <QDateTime>
#include <QTextBrowser>
#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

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
    bool m_onPage = false;  // m_pages[m_at] is shown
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
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // readerProgram: the help file reader (ChmArchive); the program folder's when empty.
    explicit HelpViewer(const QString &readerProgram = QString(), QWidget *parent = nullptr);

    // Shows the viewer with its table of contents.
    void displayContents(const QString &chmPath);
    // Shows the viewer with its index.
    void displayIndex(const QString &chmPath);
    // Looks the keyword up in the index (letter case ignored) and shows the page of the first
    // match; shows fallbackPage when nothing matches, an empty keyword included.
    void keywordLookup(const QString &chmPath, const QString &keyword, const QString &fallbackPage);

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
    // True when the file is open; otherwise the message is shown. A file that could not be
    // read is not read again until it changes.
    bool ensureLoaded(const QString &chmPath);
    void fillContents();
    void fillIndex();
    void showDefaultTopic();
    // Shows the page; a page reached by Back or Forward is not recorded again.
    void showPage(const QString &local, bool record = true);
    void showMessage(const QString &text);
    void updateHistoryActions();
    void followLink(const QUrl &url);
    void filterIndex(const QString &text);
    void presentWindow();

    ChmArchive m_archive;
    QString m_loadedPath;
    QDateTime m_loadedModified;
    qint64 m_loadedSize = -1;
    struct Keyword {
        QString name;
        QString local;
    };
    QList<Keyword> m_keywords;  // the index, flattened, in file order
    bool m_pageShown = false;
    bool m_showsMessage = false;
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

} // namespace platform
