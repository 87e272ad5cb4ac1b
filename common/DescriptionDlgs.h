#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Insert / Edit Script Description": one edit field, OK and Cancel. Callers fill it with
// SetDescription, show it modally through widgets::dialogs().exec, and read Description
// after OK.
class TDescriptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDescriptionDlg(QWidget *parent = nullptr);

    void SetDescription(const QString &text);
    // Change event of EditDescription: Description follows the field.
    void EditDescriptionChange();
    // Show event: the user types into the field at once.
    void FormShow();

    QString Description;

    QLineEdit *EditDescription = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
