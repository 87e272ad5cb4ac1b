/*
 * Builds a fixed-size dialog with one edit field and OK and Cancel buttons, then keeps the public
 * Description string equal to the field's text through its change signal. SetDescription fills
 * both, and each show event passes focus to the field through FormShow.
 */
#include "common/DescriptionDlgs.h"

#include "widgets/Cp1252Validator.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TDescriptionDlg::TDescriptionDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Insert / Edit Script Description"));
    setFixedSize(491, 73);
    move(678, 282);

    auto *panel = new QFrame(this);
    panel->setGeometry(0, 0, 491, 41);

    EditDescription = new QLineEdit(panel);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditDescription->setGeometry(8, 8, 473, 21);
    // QLineEdit caps input at 32767 characters by default; the field has no limit.
    EditDescription->setMaxLength(std::numeric_limits<int>::max());
    // The description is written into the script as 8-bit text.
    widgets::acceptCp1252Only(EditDescription);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(7, 44, 75, 25);
    // As the default button, OK is pressed by Enter typed in the edit field, so Enter accepts the
    // dialog.
    OKBtn->setDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(87, 44, 75, 25);
    // Esc reaches QDialog::reject, which is Cancel's result.

    setTabOrder(OKBtn, CancelBtn);
    // Tab leads from OK to Cancel and from Cancel back to the edit field.
    setTabOrder(CancelBtn, EditDescription);

    // Every change, whether typed or made by setText, refreshes Description, so it holds the
    // field's text when the dialog closes, after Cancel as well.
    connect(EditDescription, &QLineEdit::textChanged, this, &TDescriptionDlg::EditDescriptionChange);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDescriptionDlg::SetDescription(const QString &text)
{
    // Assigned directly as well, so Description matches even when setText emits no change signal
    // because the field already shows this text.
    Description = text;
    EditDescription->setText(text);
}

void TDescriptionDlg::EditDescriptionChange()
{
    Description = EditDescription->text();
}

void TDescriptionDlg::FormShow()
{
    EditDescription->setFocus(Qt::OtherFocusReason);
}

void TDescriptionDlg::showEvent(QShowEvent *event)
{
    // The base handling runs first; the field then gets focus on every show, not only the first.
    QDialog::showEvent(event);
    FormShow();
}
