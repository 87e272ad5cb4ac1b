// The real widgets behind widgets::Dialogs, driven while they run their own event loop.
#include "platform/AppTitle.h"
#include "support/ScopedEnvironment.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs step on the modal dialog once it is shown; the step must close it.
void whenShown(const std::function<void(QWidget &)> &step)
{
    QTimer::singleShot(0, [step] {
        if (QWidget *modal = QApplication::activeModalWidget())
            step(*modal);
        else
            whenShown(step);
    });
}

QPushButton *buttonWithText(QWidget &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(WidgetDialogs, PlainMessageStandsOnTheMiddleOfTheScreenWithTheTitle)
{
    platform::setApplicationTitle(QStringLiteral("Test Title"));
    QWidget parent;
    parent.setGeometry(0, 0, 300, 200);
    parent.show();
    const QRect screen = parent.screen()->geometry();
    QString caption;
    QRect shown;
    whenShown([&](QWidget &box) {
        caption = box.windowTitle();
        shown = box.frameGeometry();
        static_cast<QDialog &>(box).accept();
    });
    widgets::WidgetDialogs().message(&parent, QStringLiteral("The maximal number of editor windows was reached."));
    platform::setApplicationTitle({});
    EXPECT_EQ(caption, QStringLiteral("Test Title"));
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.left(), screen.left() + (screen.width() - shown.width()) / 2);
    EXPECT_EQ(shown.top(), screen.top() + (screen.height() - shown.height()) / 2);
}

TEST(WidgetDialogs, EachColourDialogKeepsItsCustomColoursInMemoryOnly)
{
    // A home of its own: nothing may be written under the user's configuration folder.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ScopedEnvironment env;
    env.set("HOME", QFile::encodeName(home.path()));
    env.unset("XDG_CONFIG_HOME");

    widgets::WidgetDialogs dialogs;
    widgets::CustomColors first;
    widgets::CustomColors second;
    const QRgb white = 0xFFFFFFFF;
    // Shows the dialog's first custom colour, adds color to the custom colours, closes.
    auto chooseAdding = [&](widgets::CustomColors &set, QColor color, bool ok, QRgb &shownFirst) {
        whenShown([=, &shownFirst](QWidget &widget) {
            auto &dialog = static_cast<QColorDialog &>(widget);
            shownFirst = QColorDialog::customColor(0).rgba();
            dialog.setCurrentColor(color);
            QPushButton *add = buttonWithText(dialog, QStringLiteral("&Add to Custom Colors"));
            if (!add) {
                ADD_FAILURE() << "no button to add a custom colour";
                dialog.reject();
                return;
            }
            add->click();
            if (ok)
                dialog.accept();
            else
                dialog.reject();
        });
        return dialogs.chooseColor(nullptr, Qt::black, set);
    };

    QRgb shown = 0;
    EXPECT_EQ(chooseAdding(first, Qt::red, true, shown), QColor(Qt::red));
    EXPECT_EQ(shown, white);
    EXPECT_EQ(first.colors[0], QColor(Qt::red).rgba());

    // The other dialog's set is its own; a colour added before Cancel is not kept.
    EXPECT_EQ(chooseAdding(second, Qt::blue, false, shown), std::nullopt);
    EXPECT_EQ(shown, white);
    EXPECT_EQ(second.colors[0], white);
    EXPECT_EQ(chooseAdding(second, Qt::green, true, shown), QColor(Qt::green));
    EXPECT_EQ(shown, white);
    EXPECT_EQ(second.colors[0], QColor(Qt::green).rgba());

    // The first set is shown again as it was taken over.
    EXPECT_EQ(chooseAdding(first, Qt::yellow, true, shown), QColor(Qt::yellow));
    EXPECT_EQ(shown, QColor(Qt::red).rgba());
    EXPECT_EQ(first.colors[0], QColor(Qt::yellow).rgba());

    QStringList written;
    for (QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        written << it.next();
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}
