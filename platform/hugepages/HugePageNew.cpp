// Replaces the global operator new of the program it is linked into. Blocks of 4 MB and more
// (the text and style buffers of a large script) start on a huge page, and their whole huge
// pages are marked for transparent huge pages, so that filling them costs one page fault for
// every 2 MB instead of one for every 4 KB. The rest of such a block, short of a whole huge
// page, stays on small pages: a block never holds more memory than its size, where rounding
// it up to whole huge pages would hold up to 2 MB more, all of it zeroed. Where the system
// has no huge pages the mark does nothing. Everything else is as the library's own: memory
// from malloc, given back by the library's operator delete through free.
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;

// The huge pages are marked before anything is written to them; glibc's free takes such a
// block back as any other.
void *allocateLarge(std::size_t size)
{
    void *block = nullptr;
    if (posix_memalign(&block, kHugePage, size) != 0)
        return nullptr;
    madvise(block, size & ~(kHugePage - 1), MADV_HUGEPAGE);
    return block;
}

void *allocate(std::size_t size)
{
    if (size == 0)
        size = 1;
    for (;;) {
        if (void *block = size >= kLargeBlock ? allocateLarge(size) : std::malloc(size))
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}

void *operator new[](std::size_t size)
{
    return allocate(size);
}
