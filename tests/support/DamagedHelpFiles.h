#pragma once

#include <QByteArray>

// Copies of a compiled help file damaged at places where chmlib does not survive it, found
// from the file's own headers so that they hold for any content. Empty when the file does
// not have the structure.
namespace damagedhelp {

// The LZX reset table's block length set to 0: chmlib divides by it (SIGFPE).
QByteArray zeroBlockLength(const QByteArray &chm);
// The block length's top byte set: chmlib works on freed memory and crashes (SIGSEGV).
QByteArray hugeBlockLength(const QByteArray &chm);
// Every entry of the directory's root index chunk pointing back to that chunk: every
// lookup, those of opening the file included, goes round for ever.
QByteArray selfLinkedIndex(const QByteArray &chm);

} // namespace damagedhelp
