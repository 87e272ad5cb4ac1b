#include "widgets/memo/MemoEx.h"

#include <QAccessible>

#include <gtest/gtest.h>

// The control answers accessibility with a plain editable widget: QScintilla's own text
// interface counts characters from the start of the text on every caret move. The view
// inside, which has the focus and whose changes are reported, answers the same way.
TEST(MemoExAccessible, IsAPlainEditableWidgetWithoutScintillasTextInterface)
{
    widgets::MemoEx memo;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->textInterface(), nullptr);

    ASSERT_NE(memo.focusProxy(), nullptr);
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(memo.focusProxy());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::EditableText);
    EXPECT_EQ(view->textInterface(), nullptr);
}
