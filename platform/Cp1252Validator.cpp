/*
 * Restricts line edits and editable combo boxes to text that can be fully encoded in Windows-1252.
 */
#include "platform/Cp1252Validator.h"

#include "platform/Cp1252.h"

#include <QComboBox>
#include <QLineEdit>

namespace platform {

QValidator::State Cp1252Validator::validate(QString &input, int &) const
{
    // Invalid rather than Intermediate, so the widget refuses the change outright.
    return cp1252::encodable(input) ? Acceptable : Invalid;
}

void acceptCp1252Only(QLineEdit *edit)
{
    edit->setValidator(new Cp1252Validator(edit));
}

void acceptCp1252Only(QComboBox *editableCombo)
{
    editableCombo->setValidator(new Cp1252Validator(editableCombo));
}

} // namespace platform
