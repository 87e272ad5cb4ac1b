#pragma once

#include <QString>

class QWidget;

namespace widgets {

// The programs' starter: a command and its parameters, started without waiting (see
// startProgram). A program that cannot be started gives an error box of the starter's own.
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

} // namespace widgets
