#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace help {

// QTextDocument lays a page out on the user-interface thread, and some small pages take it
// minutes: its time grows with the square of the nesting, of a word's length and of the
// items of one list, and doubles with every table inside a table. A help page is shown only
// within these bounds, measured on its markup before it is laid out:
// - at most kMaxPageBytes bytes;
// - elements nested at most kMaxPageDepth deep;
// - no word (text without a blank or a block between) longer than kMaxPageWord bytes;
// - a layout cost of at most kMaxPageCost: each byte of text counts 1 and each element
//   kPageElementCost, doubled for each table level inside the outermost table.
// The worst page found within them takes about half a second to lay out.
inline constexpr qsizetype kMaxPageBytes = 256 * 1024;
inline constexpr int kMaxPageDepth = 256;
inline constexpr qsizetype kMaxPageWord = 4096;
inline constexpr qint64 kMaxPageCost = 256 * 1024;
inline constexpr qint64 kPageElementCost = 64;

// True when the page keeps within the bounds. The nesting is counted as Qt's HTML parser
// nests (a new <p> or <li> ends the one before, a cell ends the cell before), and never
// below it.
bool pageFitsLayout(QByteArrayView html);

} // namespace help
