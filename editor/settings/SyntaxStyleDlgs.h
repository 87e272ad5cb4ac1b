#pragma once

#include "widgets/Dialogs.h"
#include "widgets/ScreenCentre.h"

#include <QColor>
#include <QDialog>
#include <QFrame>

#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// A colour sample: a filled rectangle that reports a press of any mouse button. It takes
// no keyboard focus, so colours are chosen with the mouse only.
class TColorShape : public QFrame {
    Q_OBJECT
public:
    explicit TColorShape(QWidget *parent = nullptr);

    void setFill(int32_t winColor);
    int32_t fill() const { return m_fill; }

signals:
    void mouseDown();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int32_t m_fill = 0;
};

// Lets the user pick a sample's colour: starts the colour dialog with the custom colours
// given from the sample's colour and, on OK, fills the sample and returns the colour chosen.
std::optional<int32_t> chooseSampleColor(TColorShape &sample, widgets::CustomColors &custom);

// Shows a highlight class on a sample label: its colour as the text colour (a disabled
// label still greys), its style code as font style: 0 none, 1 bold, 2 italic; any other
// code leaves the font style as it was.
void showClassColor(QLabel &sample, int32_t winColor);
void showClassStyle(QLabel &sample, int32_t style);

// "Style": style and colour of one highlight class, opened by the editor settings dialog.
class TStyleDlg : public widgets::ScreenCentredDialog {
    Q_OBJECT
public:
    explicit TStyleDlg(QWidget *parent = nullptr);

    // Takes one class's pair as it lies in TEditorSettings; a code outside 0 to 2 selects
    // no item and comes back unchanged unless the user picks one.
    void SetStyle(int32_t style, int32_t color);

    int32_t Style = 0;
    int32_t Color = 0;

    QComboBox *CBStyle = nullptr;
    TColorShape *ShpColor = nullptr;
    // The custom colours of its colour dialog, kept until the program ends.
    widgets::CustomColors ColorDialogColors;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void CBStyleChange(int index);
    void ShpColorMouseDown();
};
