#pragma once

#include <cstdint>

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

} // namespace widgets
