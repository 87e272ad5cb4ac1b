#pragma once

#include "support/ScopedEnvironment.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Seals a test process from the machine it runs on, for the process's lifetime; the programs
// it starts inherit the seal. A private home with its own XDG folders (so neither the user's
// settings, trash and mail or browser choices nor a desktop's are seen), no display, session
// bus, browser or mail program of the user's; first on PATH stubs for the programs that
// reach a browser, a mail program or a printer, which note each call and fail; no CUPS
// server (CUPS_SERVER names a socket that does not exist, no PRINTER or LPDEST); the C.UTF-8
// locale; and, where they exist, only the Liberation and DejaVu fonts of a bare machine (the
// setup installs the one, fontconfig brings the other). A test changes what
// it needs through a ScopedEnvironment of its own (CUPS_SERVER for a private cupsd, too).
class MachineSeal {
public:
    MachineSeal();
    ~MachineSeal();
    MachineSeal(const MachineSeal &) = delete;
    MachineSeal &operator=(const MachineSeal &) = delete;

    // The calls that reached a stub, one line each: the program's name and its arguments.
    static QStringList stubCalls();
    // A program as the machine's own PATH finds it, past the stubs; empty when there is none.
    static QString machineProgram(const QString &name);
    // The programs that have a stub.
    static QStringList stubbedPrograms();

private:
    QTemporaryDir m_root;
    ScopedEnvironment m_environment;
};
