#pragma once

// Entries that are not the regular files they are named like: pipes, links to devices, a
// name that another user keeps turning into a pipe.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Frees a reader waiting in open() on the pipe: a writer comes and goes, and the reader then
// reads the end of the file.
inline void releasePipe(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

// Puts a pipe and a regular file holding bytes under one name in turn, each replacing the
// other at once, as another user can in a shared folder, until destroyed.
class SwappingPipe {
public:
    SwappingPipe(const QString &path, const QByteArray &bytes)
        : m_path(QFile::encodeName(path))
        , m_pipe(m_path + ".pipe")
        , m_file(m_path + ".file")
        , m_next(m_path + ".next")
    {
        QFile file(QFile::decodeName(m_file));
        m_ready = makePipe(QFile::decodeName(m_pipe)) && file.open(QIODevice::WriteOnly)
               && file.write(bytes) == bytes.size();
        file.close();
        m_ready = m_ready && put(m_file);
        if (m_ready)
            m_thread = std::thread([this] {
                while (!m_stop) {
                    put(m_pipe);
                    put(m_file);
                }
            });
    }
    ~SwappingPipe()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    SwappingPipe(const SwappingPipe &) = delete;
    SwappingPipe &operator=(const SwappingPipe &) = delete;

    bool ready() const { return m_ready; }
    // The pipe's own name, by which a reader caught on it is released.
    QString pipePath() const { return QFile::decodeName(m_pipe); }

private:
    bool put(const QByteArray &entry) const
    {
        return ::link(entry.constData(), m_next.constData()) == 0
            && ::rename(m_next.constData(), m_path.constData()) == 0;
    }

    QByteArray m_path, m_pipe, m_file, m_next;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
