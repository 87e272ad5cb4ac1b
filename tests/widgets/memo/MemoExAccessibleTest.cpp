#include "widgets/memo/MemoEx.h"

#include <QAccessible>

#include <gtest/gtest.h>

// The control answers accessibility with a plain editable widget: QScintilla's own text
// interface counts characters from the start of the text on every caret move.
TEST(MemoExAccessible, IsAPlainEditableWidgetWithoutScintillasTextInterface)
{
    widgets::MemoEx memo;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->textInterface(), nullptr);
}
