#pragma once

#include "platform/Result.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A CUPS scheduler of the test's own: it listens only on a Unix socket in a temporary folder
// and keeps its configuration, spool and logs there. While the object lives, the process's
// CUPS client calls go to it (the machine's own scheduler and queues are never asked); the
// tools it runs (lpadmin, cupsreject ...) are pointed at it by CUPS_SERVER.
class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts the scheduler and waits until it answers; the reason when it does not.
    platform::Result<> start();

    // A raw queue on /dev/null that accepts jobs and keeps them: it is stopped, so no job
    // is ever processed or printed.
    platform::Result<> addQueue(const QString &name);
    // cupsaccept / cupsreject.
    platform::Result<> setAccepting(const QString &name, bool accepting);

    struct Job {
        int id = 0;
        QString title;
        QString document; // path of its spooled document file
    };
    // The jobs the queue holds, oldest first.
    QList<Job> jobs(const QString &queue) const;

    QString socketPath() const;
    // The scheduler's error log, to show when something fails.
    QString log() const;

private:
    platform::Result<> tool(const QString &program, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
    bool m_serverSet = false;
};
