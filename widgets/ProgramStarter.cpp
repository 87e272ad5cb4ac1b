#include "widgets/ProgramStarter.h"

#include "platform/Starter.h"
#include "widgets/Dialogs.h"

namespace platform {

bool ProgramStarter::start()
{
    const std::optional<QString> failure = startProgram(m_command, m_parameters);
    if (failure)
        dialogs().error(m_owner, *failure);
    return !failure;
}

} // namespace platform
