/*
 * Implements the help window. A command names a help file, and whenRead decides whether that file
 * must be read. startReading then runs readHelpFile on the global thread pool, which opens the
 * archive, parses its contents and index, and builds the tree rows. When the future finishes,
 * readingDone hands the result to install on the user-interface thread; install moves the archive
 * into m_archive, which ChmBrowser holds by reference, and fills the tree and the index list
 * before the waiting command runs. Pages go through showPage, which checks them against the layout
 * bounds, and HelpHistory records them for Back and Forward.
 */
#include "help/viewer/HelpViewer.h"

#include "help/viewer/HelpPageBounds.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPromise>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace help {
namespace {

// Scheme of every address inside the open help file; loadResource serves only this scheme and
// followLink keeps only its links in the viewer.
const QString kScheme = QStringLiteral("chm");

QUrl pageUrl(const QString &archivePath)
{
    // archivePath may carry a fragment: "/page.html#anchor".
    QUrl url;
    url.setScheme(kScheme);
    // Only the first '#' splits the text: "/a.htm#x#y" gives path "/a.htm" and fragment "x#y".
    const qsizetype hash = archivePath.indexOf(QLatin1Char('#'));
    url.setPath(hash < 0 ? archivePath : archivePath.left(hash));
    if (hash >= 0)
        url.setFragment(archivePath.mid(hash + 1));
    return url;
}

// The items of the archive's sitemap file, none when there is none or it cannot be read. A
// sitemap nested too deeply fails with the message that says so; what names it there.
platform::Result<QList<SitemapItem>> readSitemap(const ChmArchive &archive, const QString &file, const QString &what)
{
    // A closed archive, or a file that names no sitemap, is no error: the pane just stays empty.
    if (!archive.isOpen() || file.isEmpty())
        return QList<SitemapItem>();
    const auto data = archive.read(file);
    if (!data)
        return QList<SitemapItem>();
    // Any empty optional is reported as nesting too deep, with `what` naming the sitemap in the
    // message.
    std::optional<QList<SitemapItem>> items = parseSitemap(*data);
    if (!items)
        return platform::fail(
            QStringLiteral("The %1 of this help file is nested more than %2 levels deep and is not shown.")
                .arg(what)
                .arg(kMaxSitemapDepth));
    return std::move(*items);
}

QString messagePage(const QString &text)
{
    // The text is escaped, so paths and messages taken from the file show as written and are never
    // read as markup.
    return QStringLiteral("<html><body><h3>Help</h3><p>%1</p></body></html>").arg(text.toHtmlEscaped());
}

// Links that leave the viewer for the desktop: web pages and mail. Any other scheme (a
// file, a script, another help file) is followed nowhere.
bool leavesTheViewer(const QUrl &url)
{
    // A web address needs a host and a mail address needs a path, so "http:" or "mailto:" alone
    // opens nothing.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

// Role under which each contents row keeps its page in column 0; showPage and showDefaultTopic
// read it back.
constexpr int kLocalRole = Qt::UserRole;

} // namespace

// The rows of a contents tree, made before there is a view for them; deleted unless a view
// takes them.
struct ContentsRows {
    // Top-level rows, each owning its children; install hands them to the tree and empties this
    // list, so the destructor does not delete them.
    QList<QTreeWidgetItem *> top;
    // True when any item has children; install then expands the whole tree.
    bool nested = false;
    ContentsRows() = default;
    // Not copyable, so the rows cannot be deleted twice; HelpFileRead shares them through a
    // shared_ptr instead.
    ContentsRows(const ContentsRows &) = delete;
    ContentsRows &operator=(const ContentsRows &) = delete;
    ~ContentsRows() { qDeleteAll(top); }
};

// A help file as read off the user-interface thread: the archive, and its contents and index
// parsed. Items without a view are plain data, so the contents' rows are made there too.
struct HelpFileRead {
    ChmArchive archive;
    QString fileProblem; // why the archive is not open
    std::shared_ptr<ContentsRows> contents;
    QString contentsProblem;
    QList<HelpKeyword> keywords;
    QStringList indexRows; // the keywords as the index list shows them, indented by level
    QString indexProblem;
};

namespace {

// Runs on a pool thread and touches no widget. The archive's open polls stopped, so a reading that
// is given up ends early. A file that cannot be opened returns with only fileProblem set, and a
// contents problem does not keep the index from being read.
HelpFileRead readHelpFile(const QString &readerProgram, int timeoutMs, const QString &chmPath,
                          const std::function<bool()> &stopped)
{
    // The contents holder is always made, so install may use read.contents even for a file that
    // failed to open.
    HelpFileRead read{ChmArchive(readerProgram), {}, std::make_shared<ContentsRows>(), {}, {}, {}, {}};
    read.archive.setReaderTimeout(timeoutMs);
    if (const platform::Result<> opened = read.archive.open(chmPath, stopped); !opened) {
        read.fileProblem = opened.error();
        return read;
    }
    const platform::Result<QList<SitemapItem>> contents = readSitemap(read.archive, read.archive.contentsFile(),
                                                                      QStringLiteral("table of contents"));
    if (!contents) {
        read.contentsProblem = contents.error();
    } else {
        // Recursive through std::function: each child row is built and added beneath its parent
        // before the parent is returned, so the tree mirrors the sitemap's nesting.
        const std::function<QTreeWidgetItem *(const SitemapItem &)> row = [&](const SitemapItem &it) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, it.name);
            item->setData(0, kLocalRole, it.local);
            for (const SitemapItem &child : it.children)
                item->addChild(row(child));
            read.contents->nested = read.contents->nested || !it.children.isEmpty();
            return item;
        };
        read.contents->top.reserve(contents->size());
        for (const SitemapItem &it : *contents)
            read.contents->top.append(row(it));
    }
    const platform::Result<QList<SitemapItem>> index = readSitemap(read.archive, read.archive.indexFile(),
                                                                   QStringLiteral("index"));
    // An index problem leaves both keywords and indexRows empty, so the two stay in step.
    if (!index) {
        read.indexProblem = index.error();
        return read;
    }
    // Walks depth first and appends to both lists together, so row i of the index list is always
    // m_keywords[i]; filterIndex and the activation handlers rely on this.
    const std::function<void(const QList<SitemapItem> &, int)> add = [&](const QList<SitemapItem> &items, int depth) {
        for (const SitemapItem &it : items) {
            read.keywords.append({it.name, it.local});
            // Four blanks per level: a keyword two levels down shows after eight blanks.
            read.indexRows.append(QString(depth * 4, QLatin1Char(' ')) + it.name);
            add(it.children, depth + 1);
        }
    };
    add(*index, 0);
    return read;
}

} // namespace

// The reading under way; its stamp lets a repeated command for the same unchanged file join it.
struct HelpViewer::Reading {
    FileStamp stamp;
    QFuture<HelpFileRead> future;
    QFutureWatcher<HelpFileRead> *watcher = nullptr; // deleted later: it may be emitting
};

// Showing the page already on screen adds nothing; otherwise the pages ahead of m_at are dropped.
// E.g. pages [a, b, c] with a shown: visiting d gives [a, d] with m_at 1.
void HelpHistory::visit(const QString &page)
{
    // m_onPage is true only while m_at points at an entry, so at() stays in range.
    if (m_onPage && m_pages.at(m_at) == page)
        return;
    // From an empty history m_at is -1, so this resizes to 0.
    m_pages.resize(m_at + 1);
    m_pages.append(page);
    m_at = m_pages.size() - 1;
    m_onPage = true;
}

void HelpHistory::clear()
{
    m_pages.clear();
    m_at = -1;
    m_onPage = false;
}

// From a page this steps one entry back; from a message it stays on m_at, the page shown before
// the message. E.g. [a, b] with a message over b: Back shows b, and Back again shows a.
QString HelpHistory::back()
{
    if (m_onPage)
        --m_at;
    m_onPage = true;
    return m_pages.at(m_at);
}

QString HelpHistory::forward()
{
    // Goes to the entry after m_at whether a page or a message is shown; callers check
    // canGoForward first.
    ++m_at;
    m_onPage = true;
    return m_pages.at(m_at);
}

ChmBrowser::ChmBrowser(const ChmArchive &archive, QWidget *parent)
    : QTextBrowser(parent)
    , m_archive(archive)
{
    // QTextBrowser follows no link itself; anchorClicked reaches HelpViewer::followLink, which
    // decides where the link goes.
    setOpenLinks(false);
}

// Reads the page set by showPage, and every resource of that page, from m_archive; the reference
// follows the viewer's archive after each install.
QVariant ChmBrowser::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    // Relative names, such as a picture beside the page, are taken relative to the page's chm:
    // address.
    if (url.isRelative())
        url = source().resolved(url);
    // Other schemes load nothing, so a page cannot pull in local files or web content.
    if (url.scheme() != kScheme)
        return {};
    const auto bytes = m_archive.read(url.path());
    if (!bytes)
        return {};
    // Markup and style sheets are decoded to text by their charset; pictures and other resources
    // are returned as raw bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return decodeHtml(*bytes);
    return *bytes;
}

void ChmBrowser::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::AltModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        event->ignore();
        return;
    }
    // The keyboard's own Back and Forward keys are passed on in the same way, instead of moving
    // QTextBrowser's history.
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Forward) {
        event->ignore();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

// Qt::Window makes the viewer a window of its own, even when it has a parent.
HelpViewer::HelpViewer(const QString &readerProgram, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_archive(readerProgram)
{
    setWindowTitle(QStringLiteral("Help"));
    resize(900, 640);

    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"), this,
                              &HelpViewer::goBack);
    m_back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_back->setToolTip(QStringLiteral("Back (Alt+Left)"));
    m_forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"), this,
                                 &HelpViewer::goForward);
    m_forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    m_forward->setToolTip(QStringLiteral("Forward (Alt+Right)"));
    // Both actions start disabled, since the history is empty.
    updateHistoryActions();

    auto *splitter = new QSplitter(this);
    m_tabs = new QTabWidget(splitter);
    m_contents = new QTreeWidget;
    m_contents->setHeaderHidden(true);
    m_contents->setUniformRowHeights(true);
    m_tabs->addTab(m_contents, QStringLiteral("Contents"));

    m_indexPane = new QWidget;
    auto *indexLayout = new QVBoxLayout(m_indexPane);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    m_filter = new QLineEdit;
    m_filter->setPlaceholderText(QStringLiteral("Type in the keyword to find"));
    m_index = new QListWidget;
    m_index->setUniformItemSizes(true);
    indexLayout->addWidget(m_filter);
    indexLayout->addWidget(m_index);
    m_tabs->addTab(m_indexPane, QStringLiteral("Index"));

    // The browser keeps a reference to m_archive; install later reassigns that object in place, so
    // the browser always reads the file that is loaded.
    m_browser = new ChmBrowser(m_archive, splitter);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({240, 660});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(splitter);

    // Activation and a single click both show the row's page; a row without a page gives an empty
    // local, which showPage ignores.
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { showPage(item->data(0, kLocalRole).toString()); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showPage(item->data(0, kLocalRole).toString()); });
    // QList::value gives an empty keyword for a row outside m_keywords, so nothing is shown.
    connect(m_index, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showPage(m_keywords.value(m_index->row(item)).local); });
    connect(m_filter, &QLineEdit::textEdited, this, &HelpViewer::filterIndex);
    // Enter shows the keyword that filterIndex selected while the user typed.
    connect(m_filter, &QLineEdit::returnPressed, this, [this] {
        if (m_index->currentRow() >= 0)
            showPage(m_keywords.value(m_index->currentRow()).local);
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);
}

HelpViewer::~HelpViewer()
{
    // Cancels a reading still under way, so its reader ends and its result is dropped.
    stopReading();
}

// A file is told apart by its absolute path, existence, modification time and size. m_loaded keeps
// the stamp even when the reading failed, so a failing file is not tried again until one of these
// changes.
void HelpViewer::whenRead(const QString &chmPath, std::function<void()> then)
{
    const QFileInfo info(chmPath);
    const FileStamp stamp{info.absoluteFilePath(), info.exists(), info.lastModified(), info.size()};
    // The same file is already being read: the new command replaces the waiting one, so of several
    // commands only the last runs.
    if (m_reading && m_reading->stamp == stamp) {
        m_then = std::move(then);
        return;
    }
    // An empty path in m_loaded means nothing has been read yet; a loaded, unchanged file runs the
    // command at once.
    if (!m_reading && !m_loaded.path.isEmpty() && m_loaded == stamp) {
        then();
        return;
    }
    // Another file, or a changed one: the reading under way is given up before the new one begins.
    stopReading();
    m_then = std::move(then);
    startReading(chmPath, stamp);
}

void HelpViewer::startReading(const QString &chmPath, const FileStamp &stamp)
{
    // The pool task and Reading share this promise, Reading through its future; cancelling that
    // future is what the task's stopped callback sees.
    auto promise = std::make_shared<QPromise<HelpFileRead>>();
    m_reading = std::make_unique<Reading>();
    m_reading->stamp = stamp;
    m_reading->future = promise->future();
    m_reading->watcher = new QFutureWatcher<HelpFileRead>(this);
    QFutureWatcher<HelpFileRead> *watcher = m_reading->watcher;
    // The watcher of a reading that was given up may still deliver finished; only the current
    // reading's watcher leads to readingDone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (m_reading && m_reading->watcher == watcher)
            readingDone();
    });
    watcher->setFuture(m_reading->future);
    setCursor(Qt::BusyCursor);
    // The global pool's threads are waited for when the application ends; a reading given
    // up ends its reader within moments, and its result is dropped.
    QThreadPool::globalInstance()->start(
        [promise, reader = m_archive.readerProgram(), timeout = m_archive.readerTimeout(), chmPath] {
            // The reader program and timeout were copied when the task was made, because the task
            // builds its own ChmArchive and never touches m_archive.
            promise->start();
            promise->addResult(readHelpFile(reader, timeout, chmPath, [&promise] { return promise->isCanceled(); }));
            promise->finish();
        });
}

void HelpViewer::stopReading()
{
    if (!m_reading)
        return;
    // Cancelling makes the stopped callback in readHelpFile return true.
    m_reading->future.cancel();
    // Once disconnected from this viewer, the old watcher can no longer reach readingDone.
    m_reading->watcher->disconnect(this);
    m_reading->watcher->deleteLater();
    m_reading.reset();
    // The command waiting for this reading is dropped along with it.
    m_then = nullptr;
    unsetCursor();
}

void HelpViewer::readingDone()
{
    // m_reading is cleared first, so isReading is false and a whenRead called from then sees no
    // reading under way.
    const std::unique_ptr<Reading> done = std::move(m_reading);
    done->watcher->deleteLater();
    unsetCursor();
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    // No result means the reading was given up; the waiting command is dropped and nothing is
    // installed.
    if (done->future.resultCount() == 0)
        return;
    HelpFileRead read = done->future.takeResult();
    // The stamp is recorded whether or not the file opened, so whenRead does not read a failing
    // file again until it changes.
    m_loaded = done->stamp;
    install(read);
    if (then)
        then();
}

void HelpViewer::install(HelpFileRead &read)
{
    // Move-assigned into the same object that ChmBrowser references, so the browser reads the new
    // file.
    m_archive = std::move(read.archive);
    m_pageShown = false;
    // Pages of the earlier file can no longer be reached, so Back and Forward start empty.
    m_history.clear();
    updateHistoryActions();
    // A page of the file read before is laid out anew, also at the same address.
    m_browser->clear();
    m_fileProblem = read.fileProblem;
    m_contentsProblem = read.contentsProblem;
    m_indexProblem = read.indexProblem;
    m_contents->clear();
    // The tree takes ownership of the rows; clearing the list keeps ~ContentsRows from deleting
    // them.
    m_contents->addTopLevelItems(read.contents->top);
    read.contents->top.clear();
    if (read.contents->nested)
        m_contents->expandAll();
    m_index->clear();
    m_filter->clear();
    m_keywords = std::move(read.keywords);
    m_index->addItems(read.indexRows);
    // A file that failed to open leaves the earlier window title in place.
    if (m_archive.isOpen())
        setWindowTitle(m_archive.title().isEmpty() ? QStringLiteral("Help") : m_archive.title());
}

void HelpViewer::presentWindow()
{
    // A minimized window is restored; raise and activateWindow then bring it to the front.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void HelpViewer::showDefaultTopic()
{
    // Once a page is shown, later commands keep it rather than jumping back to the first page.
    if (m_pageShown)
        return;
    QString topic = m_archive.defaultTopic();
    // Without a default topic, the page of the first contents row is used; if that row has no page
    // either, the message below is shown.
    if (topic.isEmpty() && m_contents->topLevelItemCount() > 0)
        topic = m_contents->topLevelItem(0)->data(0, kLocalRole).toString();
    if (topic.isEmpty())
        showMessage(QStringLiteral("This help file names no first page."));
    else
        showPage(topic);
}

void HelpViewer::displayContents(const QString &chmPath)
{
    presentWindow();
    // The tab asked for is shown, also under a message about the file.
    m_tabs->setCurrentWidget(m_contents);
    whenRead(chmPath, [this] {
        // The checks run in order: the file, then the contents, then an empty table. With a page
        // already shown, an empty table is no reason to replace that page.
        if (!m_archive.isOpen()) {
            showMessage(m_fileProblem);
            return;
        }
        if (!m_contentsProblem.isEmpty()) {
            showMessage(m_contentsProblem);
            return;
        }
        if (m_contents->topLevelItemCount() == 0 && !m_pageShown) {
            showMessage(QStringLiteral("This help file has no table of contents."));
            return;
        }
        showDefaultTopic();
    });
}

void HelpViewer::displayIndex(const QString &chmPath)
{
    presentWindow();
    m_tabs->setCurrentWidget(m_indexPane);
    m_filter->setFocus();
    whenRead(chmPath, [this] {
        if (!m_archive.isOpen()) {
            showMessage(m_fileProblem);
            return;
        }
        if (!m_indexProblem.isEmpty()) {
            showMessage(m_indexProblem);
            return;
        }
        // As in displayContents, an empty index does not replace a page already shown.
        if (m_keywords.isEmpty() && !m_pageShown) {
            showMessage(QStringLiteral("This help file has no index."));
            return;
        }
        showDefaultTopic();
    });
}

void HelpViewer::keywordLookup(const QString &chmPath, const QString &keyword, const QString &fallbackPage)
{
    presentWindow();
    whenRead(chmPath, [this, keyword, fallbackPage] {
        // The index field shows the word looked up, as if typed there.
        m_filter->setText(keyword);
        if (!m_archive.isOpen()) {
            showMessage(m_fileProblem);
            return;
        }
        // Selects the first keyword that starts with the word; an exact match found below then
        // moves the selection to its own row.
        filterIndex(keyword);
        if (!keyword.isEmpty()) {
            for (qsizetype i = 0; i < m_keywords.size(); ++i) {
                const HelpKeyword &k = m_keywords[i];
                // Only an exact match, case ignored, that has a page counts: "Print" matches
                // "print" but not "Printing".
                if (!k.local.isEmpty() && k.name.compare(keyword, Qt::CaseInsensitive) == 0) {
                    m_tabs->setCurrentWidget(m_indexPane);
                    m_index->setCurrentRow(static_cast<int>(i));
                    showPage(k.local);
                    return;
                }
            }
        }
        // Reached for an empty keyword or when nothing matches; an empty fallbackPage changes
        // nothing.
        showPage(fallbackPage);
    });
}

void HelpViewer::showPage(const QString &local, bool record)
{
    if (local.isEmpty())
        return;
    const QString path = ChmArchive::archivePath(local);
    // The fragment is cut off only for the lookup; path keeps it, so the browser scrolls to the
    // anchor and the history records it.
    const QString file = path.section(QLatin1Char('#'), 0, 0);
    if (!m_archive.contains(file)) {
        showMessage(QStringLiteral("The page \"%1\" is not in the help file.").arg(local));
        return;
    }
    // A page that could take the layout minutes is refused as damaged.
    const auto page = m_archive.read(file);
    // The page is read here once to check the bounds; the browser reads it again through
    // loadResource.
    if (!page || !pageFitsLayout(*page)) {
        showMessage(QStringLiteral("The page \"%1\" cannot be read: the help file is damaged.").arg(local));
        return;
    }
    m_showsMessage = false;
    m_pageShown = true;
    m_browser->setSource(pageUrl(path), QTextDocument::HtmlResource);
    if (record)
        m_history.visit(path);
    updateHistoryActions();
}

void HelpViewer::showMessage(const QString &text)
{
    m_showsMessage = true;
    // The source is reset, so the message is not tied to the page it replaces.
    m_browser->setSource(QUrl());
    m_browser->setHtml(messagePage(text));
    // The message is no history entry: Back returns to the page it covered.
    m_history.leavePage();
    updateHistoryActions();
}

void HelpViewer::goBack()
{
    // back() and forward() assume the move is possible, so it is checked first.
    if (m_history.canGoBack())
        showPage(m_history.back(), false);
}

void HelpViewer::goForward()
{
    if (m_history.canGoForward())
        showPage(m_history.forward(), false);
}

void HelpViewer::updateHistoryActions()
{
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
}

void HelpViewer::followLink(const QUrl &url)
{
    // Relative links resolve against the shown page's chm: address. From a message the base is
    // empty, so the link keeps no scheme and is ignored.
    const QUrl target = url.isRelative() ? m_browser->source().resolved(url) : url;
    if (target.scheme() == kScheme) {
        QString path = target.path();
        // The fragment is put back as "#anchor" text, which showPage splits off again.
        if (target.hasFragment())
            path += QLatin1Char('#') + target.fragment();
        showPage(path);
    } else if (leavesTheViewer(target)) {
        QDesktopServices::openUrl(target);
    }
}

void HelpViewer::filterIndex(const QString &text)
{
    // Clearing the field keeps the current selection.
    if (text.isEmpty())
        return;
    for (qsizetype i = 0; i < m_keywords.size(); ++i) {
        // A prefix match, case ignored, first in file order: typing "pr" selects the first keyword
        // that begins with "Pr" or "pr".
        if (m_keywords[i].name.startsWith(text, Qt::CaseInsensitive)) {
            m_index->setCurrentRow(static_cast<int>(i));
            // The match is scrolled to the top of the list, so the keywords after it stay visible.
            m_index->scrollToItem(m_index->currentItem(), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

QString HelpViewer::currentPage() const
{
    // Returns the path only, without the fragment: a page shown as "/a.htm#top" reports "/a.htm".
    return m_showsMessage ? QString() : m_browser->source().path();
}

QString HelpViewer::pageText() const
{
    return m_browser->toPlainText();
}

bool HelpViewer::indexTabShown() const
{
    return m_tabs->currentWidget() == m_indexPane;
}

bool HelpViewer::contentsTabShown() const
{
    return m_tabs->currentWidget() == m_contents;
}

} // namespace help
