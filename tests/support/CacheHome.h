#pragma once

#include "support/ScopedEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

// While alive, the user's home and cache folders are a temporary folder of this guard's
// own (Qt's test mode takes the cache from HOME), so that the copies in-place saves keep
// never reach the real ones.
class CacheHome {
public:
    CacheHome()
    {
        for (const char *name : {"HOME", "XDG_CACHE_HOME"})
            m_env.set(name, QFile::encodeName(m_dir.path()));
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedEnvironment m_env;
};
