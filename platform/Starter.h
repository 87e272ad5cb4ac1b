#pragma once

#include <QString>

class QWidget;

namespace platform {

// Starts a program without waiting for it. The parameter text is split at blanks into
// arguments, as a command line would be; the current directory is inherited. A program
// that cannot be started gives an error box of the starter's own.
class ProgramStarter {
public:
    void setCommand(const QString &command) { m_command = command; }
    const QString &command() const { return m_command; }
    void setParameters(const QString &parameters) { m_parameters = parameters; }
    const QString &parameters() const { return m_parameters; }
    void setOwner(QWidget *owner) { m_owner = owner; }

    bool start();

private:
    QString m_command;
    QString m_parameters;
    QWidget *m_owner = nullptr;
};

} // namespace platform
