#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

// While alive, the user's home and cache folders are a temporary folder of this guard's
// own (Qt's test mode takes the cache from HOME), so that the copies in-place saves keep
// never reach the real ones. The environment is restored on destruction.
class CacheHome {
public:
    CacheHome()
    {
        for (const char *name : {"HOME", "XDG_CACHE_HOME"}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, QFile::encodeName(m_dir.path()));
        }
    }
    ~CacheHome()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->set)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
    CacheHome(const CacheHome &) = delete;
    CacheHome &operator=(const CacheHome &) = delete;

    QString path() const { return m_dir.path(); }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};
