#include "widgets/Cp1252Validator.h"

#include "platform/Cp1252.h"
#include "widgets/Beep.h"

#include <QComboBox>
#include <QLineEdit>

namespace widgets {

QValidator::State Cp1252Validator::validate(QString &input, int &) const
{
    if (platform::cp1252::encodable(input))
        return Acceptable;
    // A field's text always holds only table characters, so this is an edit being refused.
    widgets::beep();
    return Invalid;
}

void acceptCp1252Only(QLineEdit *edit)
{
    edit->setValidator(new Cp1252Validator(edit));
}

void acceptCp1252Only(QComboBox *editableCombo)
{
    editableCombo->setValidator(new Cp1252Validator(editableCombo));
}

} // namespace widgets
