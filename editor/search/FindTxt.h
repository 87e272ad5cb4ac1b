#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Plain text search over the 8-bit text of an editor window, in which every line is
// followed by CR LF. Positions are 1-based byte positions.

// The position of the first occurrence of Pattern at From or later, or -1 when there is
// none or the arguments are out of range (From outside 1..length, an empty Pattern, a
// Pattern longer than Text). Without CaseSensitive, letters are compared by their upper
// case within Windows-1252. With WholeWord, an occurrence counts only with a separator or
// the text's end on both sides.
qsizetype FindTextPosition(QByteArrayView Text, QByteArrayView Pattern, qsizetype From, bool CaseSensitive,
                           bool WholeWord);

// True for the bytes that end a word: everything below 127 except digits, letters and
// the underscore. Bytes from 127 up belong to words.
bool isWordSeparator(unsigned char byte);

// The scan behind FindTextPosition, for callers that keep the text in pieces: searches
// Tail from its 0-based index Start on. Before is the byte in front of Tail[Start] in the
// whole text, or -1 when Tail[Start] begins it; it is used instead of Tail[Start - 1],
// which may be stale. Tail must run to the end of the whole text. Returns the 0-based
// index in Tail, or -1. Does not check arguments beyond an empty or unfitting Pattern.
qsizetype findInTail(QByteArrayView Tail, qsizetype Start, int Before, QByteArrayView Pattern, bool CaseSensitive,
                     bool WholeWord);
