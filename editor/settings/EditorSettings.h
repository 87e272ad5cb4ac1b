#pragma once

#include <cstdint>

// The editor's settings record, copied whole between the frame, the settings dialog and
// every editor window. Colours are Windows colour values (red in the low byte); styles are
// 0 normal, 1 bold, 2 italic.
struct TEditorSettings {
    bool AutoIndent = true;
    bool BackspaceUnindents = true;
    bool SyntaxHighlighting = true;
    bool SimpleBeginLine = false;
    bool AutoCompletion = true;
    int32_t FontSize = 9;
    int32_t FontColor = 0;
    int32_t Color = 16777215;
    int32_t StringStyle = 0;
    int32_t StringColor = 128;
    int32_t CommentStyle = 2;
    int32_t CommentColor = 8421504;
    int32_t KeywordStyle = 1;
    int32_t KeywordColor = 0;
    int32_t NumbersStyle = 0;
    int32_t NumbersColor = 16711680;

    bool operator==(const TEditorSettings &) const = default;
};
