#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace platform {
class RegularFile;
}

// The script file format: 8-bit text kept byte for byte. Reading takes CR LF, lone CR and
// lone LF as line ends, makes no extra line of a final line break and turns every TAB into
// four blanks; writing puts CR LF after every line and writes an empty text as an empty file.
namespace scriptfile {

// The filters of the open and save dialogs, scripts first.
inline const QStringList kDialogFilters = {
    QStringLiteral("Script Files (*.qvs)"),
    QStringLiteral("Template Files (*.tpl)"),
    QStringLiteral("Text Files (*.txt)"),
    QStringLiteral("All Files (*.*)"),
};

// Takes the editor text in the pieces the reader hands on.
using TextSink = std::function<void(QByteArrayView)>;

// File contents, given in pieces of any size, -> editor text (lines separated by CR LF, no
// final line end), handed on in pieces as it is made. A line end may be split between pieces.
class EditorTextReader {
public:
    explicit EditorTextReader(TextSink sink)
        : m_sink(std::move(sink))
    {
    }
    void feed(QByteArrayView bytes);
    // The end of the file: a line break there begins no further line.
    void finish() { m_breakHeld = false; }
    // True when the file had bytes but gave no text: it was one empty line.
    bool emptyLine() const { return m_sawBytes && !m_gaveText; }

private:
    void give(QByteArrayView text);

    TextSink m_sink;
    QByteArray m_converted; // reused for pieces that need converting
    bool m_sawBytes = false;
    bool m_gaveText = false;
    bool m_breakHeld = false; // a line break read but not handed on, as it may be the last
    bool m_afterCr = false;   // the held break is a CR, so an LF next belongs to it
};

// The whole file at once. A file of one empty line and an empty file both give an empty text.
QByteArray editorTextFromFile(QByteArrayView fileBytes);
// Editor text -> file contents. An empty text has no lines, or one empty line with emptyLine.
QByteArray fileBytesFromEditorText(QByteArrayView editorText, bool emptyLine = false);

// Reads the file in pieces and hands its editor text to sink; a failure gives the error box's
// text (sink may have had part of the text). emptyLine (when given) tells whether an empty
// text came from a file of one empty line.
platform::Result<> read(const QString &path, const TextSink &sink, bool *emptyLine = nullptr);
// The same from a file the caller has opened at path, with what that open gave.
platform::Result<> read(platform::RegularFile &file, const platform::Result<> &opened, const QString &path,
                        const TextSink &sink, bool *emptyLine = nullptr);
// Writes the file whole, keeping it the same file (platform::writeWholeFile); a failed write
// leaves the old file whole and gives the error box's text.
platform::Result<> write(const QString &path, QByteArrayView editorText, bool emptyLine = false);

} // namespace scriptfile
