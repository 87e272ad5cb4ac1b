/*
 * Shows and edits the colour and style of highlight classes: a framed colour sample that reports
 * mouse presses, helpers that pick a colour into a sample or show a class on a label, and the
 * small style dialog. Colours travel as 32-bit Windows colour codes and become QColor only for
 * painting and for the colour dialog. TStyleDlg is filled with SetStyle before each showing, and
 * its Style and Color fields are read after OK.
 */
#include "editor/settings/SyntaxStyleDlgs.h"

#include "platform/WinColor.h"
#include "widgets/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

TColorShape::TColorShape(QWidget *parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void TColorShape::setFill(int32_t winColor)
{
    m_fill = winColor;
    update();
}

void TColorShape::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from reaching the parent widget.
    event->accept();
    emit mouseDown();
}

void TColorShape::paintEvent(QPaintEvent *event)
{
    {
        // The painter is scoped, so it is gone before the base class paints the frame over the
        // fill.
        QPainter painter(this);
        painter.fillRect(contentsRect(), platform::fromWinColor(m_fill));
    }
    QFrame::paintEvent(event);
}

std::optional<int32_t> chooseSampleColor(TColorShape &sample, widgets::CustomColors &custom)
{
    // The colour dialog is parented to the sample's window and starts from the sample's current
    // colour.
    const auto color = widgets::dialogs().chooseColor(sample.window(), platform::fromWinColor(sample.fill()), custom);
    if (!color)
        return std::nullopt;
    const int32_t chosen = platform::toWinColor(*color);
    sample.setFill(chosen);
    return chosen;
}

void showClassColor(QLabel &sample, int32_t winColor)
{
    QPalette palette = sample.palette();
    const QColor color = platform::fromWinColor(winColor);
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    sample.setPalette(palette);
}

void showClassStyle(QLabel &sample, int32_t style)
{
    if (style < 0 || style > 2)
        return;
    QFont font = sample.font();
    // Code 0 clears both bold and italic, so a label shows normal text again after a change back.
    font.setBold(style == 1);
    font.setItalic(style == 2);
    sample.setFont(font);
}

TStyleDlg::TStyleDlg(QWidget *parent)
    : widgets::ScreenCentredDialog(parent)
{
    setWindowTitle(QStringLiteral("Style"));
    setFixedSize(203, 71);

    CBStyle = new QComboBox(this);
    CBStyle->addItems({QStringLiteral("normal"), QStringLiteral("bold"), QStringLiteral("italic")});
    CBStyle->setGeometry(8, 8, 121, 24);
    ShpColor = new TColorShape(this);
    ShpColor->setGeometry(140, 8, 55, 24);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    OKBtn->setGeometry(8, 40, 75, 25);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(88, 40, 75, 25);

    connect(CBStyle, &QComboBox::currentIndexChanged, this, &TStyleDlg::CBStyleChange);
    connect(ShpColor, &TColorShape::mouseDown, this, &TStyleDlg::ShpColorMouseDown);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TStyleDlg::SetStyle(int32_t style, int32_t color)
{
    Style = style;
    Color = color;
    ShpColor->setFill(Color);
    // Filling runs no change handler; an unknown code shows no item.
    const QSignalBlocker blocker(CBStyle);
    // Blocked signals keep CBStyleChange from running, so Style stays the given code even when no
    // item matches.
    CBStyle->setCurrentIndex(Style >= 0 && Style < CBStyle->count() ? Style : -1);
}

void TStyleDlg::CBStyleChange(int index)
{
    // Index -1, which comes when no item is selected, leaves Style unchanged.
    if (index >= 0)
        Style = index;
}

void TStyleDlg::ShpColorMouseDown()
{
    if (const auto chosen = chooseSampleColor(*ShpColor, ColorDialogColors))
        Color = *chosen;
}
