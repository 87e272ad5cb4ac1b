#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <map>
#include <memory>

class QSocketNotifier;

// Window lookup and posted messages between processes of one user, over a session folder
// of lock files and Unix sockets. The wire protocol is in docs/message-layer.md.
namespace platform {

// Asks a window to restore itself when minimised and come to the front.
constexpr unsigned kActivateMessage = 0x8001;

// The longest window class the workbench registers ("TQVExplorerForm"): a session folder
// must leave room for its socket's path.
constexpr qsizetype kLongestWindowClass = 15;

// The session folder: qv-session in $XDG_RUNTIME_DIR, or without it in the user's cache
// folder ($XDG_CACHE_HOME, by default ~/.cache), created with mode 0700. When it cannot be
// used (it cannot be made, is no folder, is another user's or open to others, or its
// sockets' paths would not fit in a socket address), the text that says why, naming it.
Result<QString> sessionDir();

// FindWindow / IsWindow by window class.
bool findWindow(const QString &windowClass);

// PostMessage to the window of the class; false when no window exists. Never waits for
// an answer; a failed connect or write is ignored as a failed post is.
bool postMessage(const QString &windowClass, unsigned msg, qint32 wParam, qint32 lParam);

// The registration of one top-level window under its class. Messages arrive on the
// thread that owns the object, in arrival order. A handler that runs a nested event loop
// (a modal dialog) gets the messages arriving meanwhile inside it, as on Windows.
// kActivateMessage asks the window to come to the front (activateRequested). A peer cannot starve the window: a connection that brings no whole record
// for a few seconds is dropped, at most a few hundred are held open (the longest waiting
// gives way to a new one), and when file descriptors run out accepting rests a moment.
class WindowEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{3000};

    explicit WindowEndpoint(QObject *parent = nullptr);
    ~WindowEndpoint() override;

    // False when another live window holds the class, or the session folder is unusable.
    bool registerWindow(const QString &windowClass, const QString &title);
    void unregisterWindow();
    bool isRegistered() const { return m_lockFd >= 0; }
    const QString &windowClass() const { return m_class; }
    // Replaces the registered title (the one the single-instance guard looks for).
    void setTitle(const QString &title);
    // A connection that brings no whole record for this long is dropped.
    void setIdleTimeout(std::chrono::milliseconds timeout);

signals:
    // Every message other than kActivateMessage; the receiver ignores numbers it does not handle.
    void messageReceived(unsigned msg, qint32 wParam, qint32 lParam);
    // kActivateMessage: the window is to be restored when minimised and come to the front.
    void activateRequested();

private:
    struct Connection;
    struct Record {
        unsigned msg;
        qint32 wParam;
        qint32 lParam;
    };

    void acceptConnections();
    // Reads what the peer sent and queues its whole records; true when records were queued.
    bool readConnection(int fd);
    void closeConnection(int fd);
    void dropIdleConnections();
    void deliver();
    void handleRecord(unsigned msg, qint32 wParam, qint32 lParam);

    QString m_class;
    QString m_dir;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::deque<Record> m_queue;
    std::chrono::milliseconds m_idleTimeout = kDefaultIdleTimeout;
    quint64 m_progress = 0;
    QTimer m_idleTimer;
    QTimer m_acceptPause;
};

// Global atoms: texts of 1 to 255 bytes shared by handle (0xC000..0xFFFF).
quint16 globalAddAtom(const QByteArray &text);
// The atom's text cut to bufferSize - 1 bytes; empty for an unknown atom.
QByteArray globalGetAtomName(quint16 atom, int bufferSize);
void globalDeleteAtom(quint16 atom);

} // namespace platform
