#pragma once

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The desktop that the real xdg-email hands a mail to: first on PATH a recording xdg-open
// that keeps each address it is asked to open and exits with exitCode. The desktop is
// pinned to the generic one and the user's mail settings are out of reach, so xdg-email
// always ends in that xdg-open. Sets the locale (LANG, no LC_ALL or LC_CTYPE) for the
// programs started meanwhile; the environment is restored on destruction, also when a new
// desktop replaces this one. While a desktop is alive a hand-over waits for xdg-email to
// end, however long it takes on a loaded machine, so that what the mail program got and any
// failure are known when it returns; the destructor waits until every xdg-email it saw has
// ended and was reaped, so that none outlives the test.
class RecordingMailDesktop {
public:
    explicit RecordingMailDesktop(const QByteArray &lang = "C.UTF-8", int exitCode = 0);
    ~RecordingMailDesktop();
    RecordingMailDesktop(const RecordingMailDesktop &) = delete;
    RecordingMailDesktop &operator=(const RecordingMailDesktop &) = delete;

    // A mail as it arrives, every field percent-decoded to its bytes.
    struct Mail {
        QString address; // the mailto: address as xdg-open got it
        QByteArray to;
        QByteArray subject;
        QByteArray body;
        QByteArray attach;
        qint64 callerPid = 0; // the xdg-email that ran the mail program
        QByteArray input;     // what the mail program's standard input is
    };
    QList<Mail> mails() const; // in the order opened

    // Hides xdg-email itself (PATH holds only the recording folder).
    void withoutXdgEmail();
    // From now on the mail program keeps running until release(), then exits as set, and a
    // hand-over waits for an early failure as long as it does in the editor.
    void keepRunning();
    void release();

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedEnvironment m_environment;
};
