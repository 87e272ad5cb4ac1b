#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// Turns code that would hang into a failing test instead of a hanging suite. When the guarded
// code is still running after limit, the watchdog notes it (expired()) and calls release,
// which should free what the code waits for (for example by opening a pipe's other end);
// when the code still has not finished after a further limit, the process aborts.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit, std::function<void()> release = {})
        : m_thread([this, limit, release = std::move(release)] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
                return;
            m_expired = true;
            if (release)
                release();
            if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
                return;
            std::fprintf(stderr, "Watchdog: the guarded code still runs after twice its time\n");
            std::abort();
        })
    {
    }
    ~Watchdog() { finish(); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // The guarded code is over; true when it ended within its time.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_expired;
    }
    bool expired() const
    {
        std::lock_guard lock(m_mutex);
        return m_expired;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_thread; // last: it starts once the rest stands
};
