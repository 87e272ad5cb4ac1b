#pragma once

#include <QValidator>

class QComboBox;
class QLineEdit;

namespace widgets {

// Refuses an edit that would put a character without a Windows-1252 byte into a field:
// the keystroke, paste or composition is not taken, the text stays as it was, and the
// refusal beeps, as the edit control's do.
class Cp1252Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Fields whose text is stored or searched as 8-bit text take only what the table holds.
void acceptCp1252Only(QLineEdit *edit);
void acceptCp1252Only(QComboBox *editableCombo);

} // namespace widgets
