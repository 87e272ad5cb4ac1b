#pragma once

#include "widgets/memo/MemoEx.h"
#include "widgets/memo/MemoExLexer.h"

#include <Qsci/qsciscintilla.h>

// The tests' one way behind the edit control, to what no owner of it needs: Scintilla's own
// commands (its copy and paste, text put in past the control's rules, the line room it
// leaves for accents, colouring on demand) and the lexer's record of coloured lines.
class MemoExProbe {
public:
    using Sci = QsciScintillaBase;

    static QsciScintilla &scintilla(widgets::MemoEx &memo) { return memo.scintilla(); }
    static widgets::MemoExLexer &lexer(widgets::MemoEx &memo) { return memo.lexer(); }
};
