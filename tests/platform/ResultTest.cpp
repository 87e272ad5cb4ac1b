/*
 * Tests platform::Result, which holds either a value or an error text. Conversion to bool and
 * has_value tell success from failure; *, -> and value() read the value, and error() reads the
 * text. fail builds a Failure that converts into a Result of any value type, including the
 * valueless Result<>, which counts as a success when built empty. A value that can only be moved
 * is stored and moved out through value() on an rvalue.
 */
#include "platform/Result.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::fail;
using platform::Result;

Result<QByteArray> bytesOrFailure(bool ok)
{
    if (!ok)
        return fail(QStringLiteral("Cannot open file \"/x\". Permission denied"));
    return QByteArray("abc");
}

Result<> doneOrFailure(bool ok)
{
    if (!ok)
        return fail(QStringLiteral("No space left on device"));
    // An empty brace return makes the valueless Result a success.
    return {};
}

TEST(ResultTest, HoldsTheValueOrTheErrorText)
{
    const Result<QByteArray> good = bytesOrFailure(true);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.has_value());
    EXPECT_EQ(*good, QByteArray("abc"));
    EXPECT_EQ(good.value(), QByteArray("abc"));
    EXPECT_EQ(good->size(), 3);

    const Result<QByteArray> bad = bytesOrFailure(false);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), QStringLiteral("Cannot open file \"/x\". Permission denied"));
}

TEST(ResultTest, WithoutAValueIsASuccessUnlessMadeFromAFailure)
{
    EXPECT_TRUE(Result<>{});
    EXPECT_TRUE(doneOrFailure(true).has_value());
    const Result<> bad = doneOrFailure(false);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), QStringLiteral("No space left on device"));
}

TEST(ResultTest, OneFailureConvertsToAResultOfAnyType)
{
    const platform::Failure failure = fail(QStringLiteral("Not a regular file"));
    // The same const Failure is converted three times, so converting it does not use it up.
    const Result<QStringList> list = failure;
    const Result<int> number = failure;
    const Result<> none = failure;
    EXPECT_EQ(list.error(), failure.error());
    EXPECT_EQ(number.error(), failure.error());
    EXPECT_EQ(none.error(), failure.error());
}

TEST(ResultTest, AValueThatCannotBeCopiedIsMovedInAndOut)
{
    Result<std::unique_ptr<int>> held = std::make_unique<int>(7);
    ASSERT_TRUE(held);
    // std::move makes value() hand the unique_ptr over instead of copying it.
    const std::unique_ptr<int> taken = std::move(held).value();
    EXPECT_EQ(*taken, 7);
}

} // namespace
