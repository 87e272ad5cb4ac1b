#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "About": the program's name, version and a link to the maker's home page.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *LinkLabel = nullptr;
    QPushButton *CloseButton = nullptr;

    // Opens the home page in the browser.
    void LinkLabelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
