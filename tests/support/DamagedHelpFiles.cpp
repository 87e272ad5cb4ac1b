/*
 * Builds damaged copies of a CHM help file for tests. Each public function finds one field by way
 * of the ITSF header, the ITSP directory and its PMGL and PMGI chunks. It returns a changed copy
 * of the input, or an empty array when the input lacks the needed structure. Two functions alter
 * the block length in the reset table, which is found among the objects of section 0;
 * selfLinkedIndex points every entry of the root index chunk back at that chunk.
 */
#include "support/DamagedHelpFiles.h"

#include <optional>

namespace damagedhelp {
namespace {

// Reads size bytes at at as a little-endian number: bytes 01 02 with size 2 give 0x0201.
quint64 le(const QByteArray &b, qsizetype at, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint64(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// Overwrites bytes in place with the low size bytes of v, least significant first; the array must
// already reach at + size.
void putLe(QByteArray &b, qsizetype at, quint64 v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// The directory: ITSF header, then the ITSP header and its chunks.
struct Directory {
    qsizetype chunks = 0; // offset of chunk 0
    qsizetype chunkSize = 0;
    qint32 chunkCount = 0;
    qint32 rootIndex = -1; // PMGI chunk where lookups start, -1 when none
    qsizetype content = 0; // offset of section 0
};

// Requires the ITSF signature, the value 3 in the 32-bit field at 4, and ITSP at the directory
// offset read from 0x48. The last check keeps every chunk inside the file, and rootIndex may be
// -1.
std::optional<Directory> directoryOf(const QByteArray &chm)
{
    if (chm.size() < 0x60 || !chm.startsWith("ITSF") || le(chm, 4, 4) != 3)
        return std::nullopt;
    const auto dir = static_cast<qsizetype>(le(chm, 0x48, 8));
    if (dir < 0 || dir + 0x54 > chm.size() || chm.mid(dir, 4) != "ITSP")
        return std::nullopt;
    Directory d;
    d.chunks = dir + static_cast<qsizetype>(le(chm, dir + 8, 4));
    d.chunkSize = static_cast<qsizetype>(le(chm, dir + 0x10, 4));
    d.chunkCount = static_cast<qint32>(le(chm, dir + 0x2C, 4));
    d.rootIndex = static_cast<qint32>(le(chm, dir + 0x1C, 4));
    d.content = static_cast<qsizetype>(le(chm, 0x58, 8));
    if (d.chunkSize < 0x20 || d.chunkCount <= 0 || d.rootIndex >= d.chunkCount
        || d.chunks + d.chunkCount * d.chunkSize > chm.size())
        return std::nullopt;
    return d;
}

// Reads a number stored big-endian in 7-bit groups whose top bit marks that more follow, advancing
// at past it: 0x81 0x05 give 1 * 128 + 5 = 133. It stops at end, even in the middle of a number.
quint64 encint(const QByteArray &b, qsizetype &at, qsizetype end)
{
    quint64 v = 0;
    while (at < end) {
        const auto c = static_cast<unsigned char>(b[at++]);
        v = (v << 7) | (c & 0x7F);
        if (c < 0x80)
            break;
    }
    return v;
}

// File offset of an object stored uncompressed (section 0), or -1.
qsizetype uncompressedObject(const QByteArray &chm, const Directory &d, const QByteArray &name)
{
    for (qint32 chunk = 0; chunk < d.chunkCount; ++chunk) {
        const qsizetype base = d.chunks + chunk * d.chunkSize;
        if (chm.mid(base, 4) != "PMGL")
            continue;
        // The chunk's free space, whose size is stored at base + 4, lies at its tail, so entries
        // end that many bytes early; they start after the 0x14-byte PMGL header.
        const qsizetype end = base + d.chunkSize - static_cast<qsizetype>(le(chm, base + 4, 4));
        qsizetype at = base + 0x14;
        while (at < end) {
            // Each entry holds a name length, the name, a section, an offset and a length, and the
            // length is skipped.
            const auto length = static_cast<qsizetype>(encint(chm, at, end));
            const QByteArray path = chm.mid(at, length);
            at += length;
            const quint64 section = encint(chm, at, end);
            const quint64 offset = encint(chm, at, end);
            encint(chm, at, end);
            if (path == name && section == 0)
                return d.content + static_cast<qsizetype>(offset);
        }
    }
    return -1;
}

// Offset of the reset table's block length, or -1.
qsizetype blockLengthAt(const QByteArray &chm)
{
    const auto d = directoryOf(chm);
    if (!d)
        return -1;
    const qsizetype table = uncompressedObject(
        chm, *d,
        "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable");
    // The table must fit in 0x28 bytes and start with the 32-bit value 2; the block length is its
    // 8 bytes at 0x20.
    if (table < 0 || table + 0x28 > chm.size() || le(chm, table, 4) != 2)
        return -1;
    return table + 0x20;
}

} // namespace

QByteArray zeroBlockLength(const QByteArray &chm)
{
    const qsizetype at = blockLengthAt(chm);
    if (at < 0)
        return {};
    QByteArray damaged = chm;
    putLe(damaged, at, 0, 8);
    return damaged;
}

QByteArray hugeBlockLength(const QByteArray &chm)
{
    const qsizetype at = blockLengthAt(chm);
    if (at < 0)
        return {};
    QByteArray damaged = chm;
    // Setting the top byte of the 8-byte length to 1 adds 2^56 to it, whatever the lower bytes
    // held.
    damaged[at + 7] = 0x01;
    return damaged;
}

QByteArray selfLinkedIndex(const QByteArray &chm)
{
    const auto d = directoryOf(chm);
    // Chunk numbers are one-byte ENCINTs below 128.
    if (!d || d->rootIndex < 0 || d->rootIndex >= 0x80)
        return {};
    const qsizetype base = d->chunks + d->rootIndex * d->chunkSize;
    if (chm.mid(base, 4) != "PMGI")
        return {};
    QByteArray damaged = chm;
    const qsizetype end = base + d->chunkSize - static_cast<qsizetype>(le(chm, base + 4, 4));
    // PMGI entries follow an 8-byte header; each holds a name length, the name and a chunk number.
    qsizetype at = base + 8;
    int entries = 0;
    while (at < end) {
        const auto length = static_cast<qsizetype>(encint(chm, at, end));
        at += length;
        // Only a one-byte chunk number can be replaced without moving later entries; a longer one,
        // or an entry that runs to end, gives up.
        if (at >= end || static_cast<unsigned char>(chm[at]) >= 0x80)
            return {};
        // Every entry now names the root chunk, so a lookup that descends the index comes back to
        // where it started.
        damaged[at++] = static_cast<char>(d->rootIndex);
        ++entries;
    }
    return entries ? damaged : QByteArray();
}

} // namespace damagedhelp
