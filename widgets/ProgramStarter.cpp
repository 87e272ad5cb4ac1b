/*
 * Starts the command with its parameters through platform::startProgram. On failure it shows the
 * error through dialogs(), parented to the owner, which may be null, and reports whether the start
 * succeeded.
 */
#include "widgets/ProgramStarter.h"

#include "platform/Starter.h"
#include "widgets/Dialogs.h"

namespace widgets {

bool ProgramStarter::start()
{
    const platform::Result<> started = platform::startProgram(m_command, m_parameters);
    if (!started)
        dialogs().error(m_owner, started.error());
    return started.has_value();
}

} // namespace widgets
