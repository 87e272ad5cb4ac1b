#pragma once

#include <QDialog>

class QShowEvent;

namespace widgets {

// Moves a top-level window so that its outer frame is centred on the screen that holds
// reference's window (the window's own screen without one): left := screen left +
// (screen width - window width) / 2, top likewise, each rounded toward zero.
void centreOnScreen(QWidget &window, const QWidget *reference);

// A dialog centred on the screen of its parent each time it is shown, where Qt would
// centre it over the parent.
class ScreenCentredDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace widgets
