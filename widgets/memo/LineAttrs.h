#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace widgets {

// Font style bits of one character.
enum TFontStyle : uint8_t {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

// Drawing attributes of one character of a line. Colours are Windows colour values (red in
// the low byte).
struct TLineAttr {
    int32_t FC = 0;        // foreground
    int32_t BC = 0xFFFFFF; // background
    uint8_t Style = 0;     // TFontStyle bits
    uint8_t Ex = 0;        // free for the control; always 0 when handed out

    bool operator==(const TLineAttr &) const = default;
};

// The per-line attribute event: the bytes of one line without its line end (never an empty
// line), the line's 0-based number, and one record per byte plus one, each preset to the
// plain attributes. The handler writes the records of the characters it colours.
using GetLineAttrFn = std::function<void(QByteArrayView line, int index, TLineAttr *attrs)>;

} // namespace widgets
