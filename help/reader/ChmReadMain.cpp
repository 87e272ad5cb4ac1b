// qvchmread FILE: reads a compiled HTML help file for the help viewer in a process of its
// own, so that a damaged file, which chmlib does not survive reliably, can crash or hang
// nothing but this short-lived process. The process limits its own CPU time and memory.
//
// Output on stdout, integers little-endian:
//   "QVCHMRD1"
//   per file of the archive, in directory order:
//     'F' u16 path length, path, u32 data length, data     (read whole)
//     'X' u16 path length, path                             (listed, cannot be read)
//   'E' u32 number of files listed
// Exit code 0 after the end record; 2 when chmlib cannot open the file; 1 on bad usage.
//
// The names come from the archive's listing chunks, walked here one after the other:
// chmlib's enumeration starts at the chunk that the directory header names first, which
// some compilers (chmcmd among them) write wrongly, so that it misses files.

#include <chm_lib.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One object of a help file never comes near this; larger ones are listed, not read.
constexpr LONGUINT64 kMaxObject = 16u * 1024 * 1024;
// Data written in all; files past it are listed, not read.
constexpr LONGUINT64 kMaxTotal = 64u * 1024 * 1024;
// The directory read to list the files.
constexpr std::uint64_t kMaxDirectory = 64u * 1024 * 1024;
constexpr rlim_t kCpuSeconds = 2;
constexpr rlim_t kAddressSpace = 512u * 1024 * 1024;

void limitResources()
{
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    // Past the soft limit SIGXCPU ends the process; the hard limit is the backstop.
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow memory.
    const rlimit as{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &as);
#endif
}

void put(const void *data, size_t size)
{
    if (size && std::fwrite(data, 1, size, stdout) != size)
        std::_Exit(3);
}

void putU16(unsigned v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    put(b, 2);
}

void putU32(std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    put(b, 4);
}

std::uint64_t le(const unsigned char *p, int size)
{
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

// The directory's listing (PMGL) chunks give the paths of the archive's files, in order;
// meta files ("::...") and folders are left out. Empty when the headers make no sense.
std::vector<std::string> listFiles(std::FILE *in)
{
    std::vector<std::string> paths;
    unsigned char itsf[0x60];
    if (std::fread(itsf, 1, sizeof itsf, in) != sizeof itsf || std::memcmp(itsf, "ITSF", 4) != 0)
        return paths;
    const std::uint64_t dirOffset = le(itsf + 0x48, 8);
    const std::uint64_t dirLength = le(itsf + 0x50, 8);
    if (dirLength < 0x54 || dirLength > kMaxDirectory || fseeko(in, static_cast<off_t>(dirOffset), SEEK_SET) != 0)
        return paths;
    std::vector<unsigned char> dir(static_cast<size_t>(dirLength));
    if (std::fread(dir.data(), 1, dir.size(), in) != dir.size() || std::memcmp(dir.data(), "ITSP", 4) != 0)
        return paths;
    const std::uint64_t headerLength = le(&dir[8], 4);
    const std::uint64_t chunkSize = le(&dir[0x10], 4);
    if (chunkSize < 0x20 || headerLength >= dir.size())
        return paths;
    for (std::uint64_t at = headerLength; at + chunkSize <= dir.size(); at += chunkSize) {
        const unsigned char *chunk = &dir[at];
        if (std::memcmp(chunk, "PMGL", 4) != 0)
            continue;
        const std::uint64_t freeSpace = le(chunk + 4, 4);
        if (freeSpace > chunkSize - 0x14)
            continue;
        const unsigned char *p = chunk + 0x14;
        const unsigned char *end = chunk + (chunkSize - freeSpace);
        auto encint = [&p, end](std::uint64_t &v) {
            v = 0;
            for (int i = 0; i < 9; ++i) {
                if (p >= end)
                    return false;
                const unsigned char c = *p++;
                v = (v << 7) | (c & 0x7F);
                if (c < 0x80)
                    return true;
            }
            return false;
        };
        while (p < end) {
            std::uint64_t length = 0, skip = 0;
            if (!encint(length) || length > std::uint64_t(end - p))
                break;
            std::string path(reinterpret_cast<const char *>(p), static_cast<size_t>(length));
            p += length;
            if (!encint(skip) || !encint(skip) || !encint(skip))
                break;
            if (!path.empty() && path.size() <= CHM_MAX_PATHLEN && path[0] == '/' && path.back() != '/'
                && path.find('\0') == std::string::npos)
                paths.push_back(std::move(path));
        }
    }
    return paths;
}

struct Walk {
    LONGUINT64 written = 0;
    std::vector<unsigned char> buffer;
};

// Writes the record of one file, read whole when it resolves and fits the bounds.
void writeFile(chmFile *file, const std::string &path, Walk &walk)
{
    chmUnitInfo ui{};
    bool readWhole = chm_resolve_object(file, path.c_str(), &ui) == CHM_RESOLVE_SUCCESS && ui.length <= kMaxObject
                  && walk.written + ui.length <= kMaxTotal;
    if (readWhole) {
        walk.buffer.resize(static_cast<size_t>(ui.length));
        readWhole = ui.length == 0
                 || chm_retrieve_object(file, &ui, walk.buffer.data(), 0, static_cast<LONGINT64>(ui.length))
                        == static_cast<LONGINT64>(ui.length);
    }
    put(readWhole ? "F" : "X", 1);
    putU16(static_cast<unsigned>(path.size()));
    put(path.data(), path.size());
    if (readWhole) {
        putU32(static_cast<std::uint32_t>(ui.length));
        put(walk.buffer.data(), static_cast<size_t>(ui.length));
        walk.written += ui.length;
    }
}

} // namespace

int main(int argc, char **argv)
{
    limitResources();
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvchmread FILE\n");
        return 1;
    }
    chmFile *file = chm_open(argv[1]);
    if (!file)
        return 2;
    std::FILE *in = std::fopen(argv[1], "rb");
    if (!in)
        return 2;
    const std::vector<std::string> paths = listFiles(in);
    std::fclose(in);
    put("QVCHMRD1", 8);
    Walk walk;
    for (const std::string &path : paths)
        writeFile(file, path, walk);
    chm_close(file);
    put("E", 1);
    putU32(static_cast<std::uint32_t>(paths.size()));
    return std::fflush(stdout) == 0 ? 0 : 3;
}
