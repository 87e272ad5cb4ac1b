#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

namespace {

// The VmFlags of the mapping that holds address, from /proc/self/smaps.
QByteArray mappingFlags(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inside = false;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (first == "VmFlags:") {
            if (inside)
                return line.mid(8).trimmed();
        } else if (!first.endsWith(':')) {  // "from-to perms ..." begins a mapping
            const QList<QByteArray> range = first.split('-');
            bool fromOk = false;
            bool toOk = false;
            const auto from = range.value(0).toULongLong(&fromOk, 16);
            const auto to = range.value(1).toULongLong(&toOk, 16);
            inside = fromOk && toOk && from <= at && at < to;
        }
    }
    return {};
}

} // namespace

#ifdef QV_HUGE_PAGE_NEW

// A script's large buffers are marked for huge pages; small blocks stay as malloc gives them.
TEST(HugePageNewTest, LargeBlocksAreMarkedForHugePages)
{
    constexpr std::size_t size = std::size_t(40) << 20;
    const std::unique_ptr<char[]> large(new char[size]);
    const auto start = reinterpret_cast<std::uintptr_t>(large.get());
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const void *firstWholePage = reinterpret_cast<void *>((start + huge - 1) & ~(huge - 1));
    EXPECT_TRUE(mappingFlags(firstWholePage).split(' ').contains("hg")) << mappingFlags(firstWholePage).constData();
    large[0] = large[size - 1] = 'x';  // the whole block is usable
    EXPECT_EQ(large[size - 1], 'x');

    const std::unique_ptr<char[]> small(new char[64]);
    const QByteArray smallFlags = mappingFlags(small.get());
    EXPECT_TRUE(smallFlags.startsWith("rd wr")) << smallFlags.constData();
    EXPECT_FALSE(smallFlags.split(' ').contains("hg")) << smallFlags.constData();
}

TEST(HugePageNewTest, ImpossibleSizeThrowsBadAlloc)
{
    volatile std::size_t size = SIZE_MAX / 2;
    EXPECT_THROW(::operator delete(::operator new(size)), std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) char[size], nullptr);
}

#endif
