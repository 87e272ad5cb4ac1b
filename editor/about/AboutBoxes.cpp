/*
 * Builds a fixed-size tool window with the program's icon, name, version, a close button and an
 * underlined label that opens the home page. The label has no click signal, so the dialog filters
 * its events and treats a left-button release on it as a click. The close button accepts the
 * dialog.
 */
#include "editor/about/AboutBoxes.h"

#include "common/QvMessages.h"
#include "common/WorkbenchAddresses.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(247, 137);

    auto *panel = new QFrame(this);
    panel->setGeometry(0, 0, 247, 113);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setGeometry(8, 8, 32, 32);
    QIcon icon = QApplication::windowIcon();
    // Without an application icon, the style's computer icon fills the slot.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    ProgramIcon->setPixmap(icon.pixmap(32, 32));

    ProductName = new QLabel(qv::kEditorTitle, panel);
    ProductName->setGeometry(48, 8, 190, 49);
    ProductName->setWordWrap(true);
    QFont productFont(QStringLiteral("Arial"));
    productFont.setPixelSize(21);
    productFont.setItalic(true);
    ProductName->setFont(productFont);
    ProductName->setStyleSheet(QStringLiteral("color: navy;"));

    Version = new QLabel(QStringLiteral("Version 1.0.1 - September 21, 2004"), panel);
    Version->setGeometry(8, 62, 231, 16);

    // Only the host part of the home page address is shown as the link text.
    LinkLabel = new QLabel(QUrl(addresses::kHomePage).host(), panel);
    QFont linkFont = LinkLabel->font();
    linkFont.setUnderline(true);
    LinkLabel->setFont(linkFont);
    LinkLabel->setStyleSheet(QStringLiteral("color: blue;"));
    LinkLabel->setCursor(Qt::PointingHandCursor);
    LinkLabel->setToolTip(addresses::connectToolTip(addresses::kHomePage));
    LinkLabel->adjustSize();
    // The label is sized to its text first, so this places its right edge 8 pixels and its bottom
    // 6 pixels inside the 247 by 113 panel.
    LinkLabel->move(247 - 8 - LinkLabel->width(), 113 - 6 - LinkLabel->height());
    LinkLabel->installEventFilter(this);

    CloseButton = new QPushButton(QStringLiteral("close"), this);
    CloseButton->setGeometry(86, 115, 75, 20);
    // As the default button it is pressed by Enter, which closes the box.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::LinkLabelClick()
{
    addresses::openWebPage(addresses::kHomePage);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        LinkLabelClick();
        // Returning true consumes the release, so the label itself never handles it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::hideEvent(QHideEvent *event)
{
    // Centred on the main window the first time only; afterwards shown where it was last.
    setAttribute(Qt::WA_Moved);
    QDialog::hideEvent(event);
}
