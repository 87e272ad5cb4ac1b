// libFuzzer target over the atom table's reader: every input is checked against an
// independent reading of the line format, and against losing lines on a rewrite.
#include "platform/AtomTableOracle.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::string failure = atomoracle::check(content);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
