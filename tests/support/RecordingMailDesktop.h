#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>

// The desktop that the real xdg-email hands a mail to: first on PATH a recording xdg-open
// that keeps each address it is asked to open and exits with exitCode. The desktop is
// pinned to the generic one and the user's mail settings are out of reach, so xdg-email
// always ends in that xdg-open. Sets the locale (LANG, no LC_ALL or LC_CTYPE) for the
// programs started meanwhile; the environment is restored on destruction.
class RecordingMailDesktop {
public:
    explicit RecordingMailDesktop(const QByteArray &lang = "C.UTF-8", int exitCode = 0);
    ~RecordingMailDesktop();
    RecordingMailDesktop(const RecordingMailDesktop &) = delete;
    RecordingMailDesktop &operator=(const RecordingMailDesktop &) = delete;

    // A mail as it arrives, every field percent-decoded to its bytes.
    struct Mail {
        QString address;  // the mailto: address as xdg-open got it
        QByteArray to;
        QByteArray subject;
        QByteArray body;
        QByteArray attach;
    };
    QList<Mail> mails() const;  // in the order opened

    // Hides xdg-email itself (PATH holds only the recording folder).
    void withoutXdgEmail();

    QString folder() const { return m_dir.path(); }

private:
    void set(const char *name, const QByteArray &value);
    void unset(const char *name);

    QTemporaryDir m_dir;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};
