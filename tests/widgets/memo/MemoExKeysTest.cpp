// Key presses come to the edit control whether they were sent to it or to the view inside
// it that has the focus: its owner's event filters see each once, and a key it leaves goes
// on to its parent once.
#include "widgets/memo/MemoEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeyCount : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
    int presses = 0;
};

class Owner : public QWidget {
public:
    int keysLeft = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keysLeft;
        event->accept();
    }
};

} // namespace

TEST(MemoExKeys, TheControlSeesEachKeyOnceWhereverItWasSent)
{
    Owner owner;
    auto *memo = new widgets::MemoEx(&owner);
    KeyCount filter;
    memo->installEventFilter(&filter);
    owner.resize(400, 200);
    memo->resize(400, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    memo->setFocus();
    QWidget *view = memo->focusProxy();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(widgets::MemoEx::focused(), memo);

    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(memo, Qt::Key_B);
    EXPECT_EQ(memo->textBytes(), QByteArray("ab"));
    EXPECT_EQ(filter.presses, 2);
    EXPECT_EQ(owner.keysLeft, 0);

    // A key that Scintilla has no use for.
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(filter.presses, 3);
    EXPECT_EQ(owner.keysLeft, 1);
    QTest::keyClick(memo, Qt::Key_F5);
    EXPECT_EQ(filter.presses, 4);
    EXPECT_EQ(owner.keysLeft, 2);
    EXPECT_EQ(memo->textBytes(), QByteArray("ab"));
}
