#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// The editor's operator new is linked in only where no sanitizer brings its own.
#ifdef QV_HUGE_PAGE_NEW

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
        } else if (!first.endsWith(':')) { // "from-to perms ..." begins a mapping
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

// A script's large buffers are marked for huge pages; small blocks stay as malloc gives them.
TEST(HugePageNewTest, LargeBlocksAreMarkedForHugePages)
{
    constexpr std::size_t size = std::size_t(40) << 20;
    const std::unique_ptr<char[]> large(new char[size]);
    const auto start = reinterpret_cast<std::uintptr_t>(large.get());
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const void *firstWholePage = reinterpret_cast<void *>((start + huge - 1) & ~(huge - 1));
    EXPECT_TRUE(mappingFlags(firstWholePage).split(' ').contains("hg")) << mappingFlags(firstWholePage).constData();
    large[0] = large[size - 1] = 'x'; // the whole block is usable
    EXPECT_EQ(large[size - 1], 'x');

    const std::unique_ptr<char[]> small(new char[64]);
    const QByteArray smallFlags = mappingFlags(small.get());
    EXPECT_TRUE(smallFlags.startsWith("rd wr")) << smallFlags.constData();
    EXPECT_FALSE(smallFlags.split(' ').contains("hg")) << smallFlags.constData();
}

// A block of 5 MB and a byte starts on a huge page; its two whole huge pages are marked, and
// its last megabyte is not, so it does not take a whole huge page for it.
TEST(HugePageNewTest, ALargeBlockHoldsNoMoreThanItsSize)
{
    constexpr std::size_t huge = std::size_t(2) << 20;
    constexpr std::size_t size = (std::size_t(5) << 20) + 1;
    const std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 'x', size);
    const auto start = reinterpret_cast<std::uintptr_t>(block.get());
    EXPECT_EQ(start % huge, 0u);
    EXPECT_TRUE(mappingFlags(block.get()).split(' ').contains("hg"));
    EXPECT_FALSE(mappingFlags(block.get() + 2 * huge).split(' ').contains("hg"));
    EXPECT_FALSE(mappingFlags(block.get() + size - 1).split(' ').contains("hg"));
    EXPECT_EQ(block[size - 1], 'x');
}

TEST(HugePageNewTest, ImpossibleSizeThrowsBadAlloc)
{
    volatile std::size_t size = SIZE_MAX / 2;
    EXPECT_THROW(::operator delete(::operator new(size)), std::bad_alloc);
    EXPECT_EQ(new (std::nothrow) char[size], nullptr);
}

#endif
