#pragma once

#include "editor/settings/EditorSettings.h"
#include "widgets/memo/LineAttrs.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <string_view>

// Colouring of one script line: string constants, numbers, reserved words and "//" comments.
// A line is looked at alone (nothing reaches into the next line) and nothing is kept between
// calls. Lines are 8-bit Windows-1252 bytes; the character classes are byte classes.

// The editor window's highlighting fields. The defaults are those of a new window, before
// ApplySettings (numbers bold, unlike the settings' default).
struct TSyntaxStyles {
    bool Highlight = true;
    int32_t StringStyle = 0;
    int32_t StringColor = 128;
    int32_t CommentStyle = 2;
    int32_t CommentColor = 8421504;
    int32_t KeywordStyle = 1;
    int32_t KeywordColor = 0;
    int32_t NumbersStyle = 1;
    int32_t NumbersColor = 16711680;

    // The fields as ApplySettings sets them.
    static TSyntaxStyles fromSettings(const TEditorSettings &settings);

    bool operator==(const TSyntaxStyles &) const = default;
};

// The reserved words, lower case, in the order in which they are looked for.
extern const std::array<std::string_view, 20> ReservedWords;

// 1-based position of the first whole-word occurrence of word in line, 0 when there is none.
// A character before an occurrence blocks it when it is $ . 0-9 _ a-z, one after it when it
// is $ 0-9 _ a-z; an occurrence that is blocked counts as blanks for the next one.
int FindWholeWord(QByteArrayView word, QByteArrayView line);

// Style and colour of a class applied to one character: style 0 plain, 1 bold, 2 italic;
// any other value keeps the character's style. The colour always applies.
void SetClassAttr(widgets::TLineAttr &attr, int32_t style, int32_t color);

// The per-line attribute handler. attrs holds one record per byte of line (a further record
// may follow and is not touched), each preset to the control's plain attributes; only the
// foreground colour and the font style of the coloured characters are written. With
// Highlight off nothing is written. Time is linear in the length of the line times the
// number of reserved words; no memory is allocated once the per-thread buffer has grown to
// the longest line seen.
void MemoGetLineAttr(QByteArrayView line, const TSyntaxStyles &styles, widgets::TLineAttr *attrs);
