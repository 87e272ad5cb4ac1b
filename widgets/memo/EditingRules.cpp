#include "widgets/memo/EditingRules.h"

namespace widgets::editrules {

qsizetype completionIndex(const QStringList &names, const QString &word)
{
    if (word.isEmpty())
        return -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(word, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace widgets::editrules
