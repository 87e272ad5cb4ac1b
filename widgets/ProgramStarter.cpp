#include "widgets/ProgramStarter.h"

#include "platform/Starter.h"
#include "widgets/Dialogs.h"

namespace widgets {

bool ProgramStarter::start()
{
    const std::optional<QString> failure = platform::startProgram(m_command, m_parameters);
    if (failure)
        dialogs().error(m_owner, *failure);
    return !failure;
}

} // namespace widgets
