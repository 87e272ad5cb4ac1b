// The real widgets behind platform::Dialogs, driven while they run their own event loop.
#include "platform/AppTitle.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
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
    platform::WidgetDialogs().message(&parent, QStringLiteral("The maximal number of editor windows was reached."));
    platform::setApplicationTitle({});
    EXPECT_EQ(caption, QStringLiteral("Test Title"));
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.left(), screen.left() + (screen.width() - shown.width()) / 2);
    EXPECT_EQ(shown.top(), screen.top() + (screen.height() - shown.height()) / 2);
}
