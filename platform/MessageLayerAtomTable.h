#pragma once

#include <QByteArray>

#include <map>
#include <optional>
#include <vector>

namespace platform {

// The global atom table as it is stored in the session folder: one entry a line,
// "XXXX N HEX" ended by LF or CR LF, where XXXX is the atom in four upper-case hex digits
// from C000 to FFFF, N its reference count in decimal (1 or more) and HEX its text in
// lower-case hex, 1 to 255 bytes; a count has at most 32 digits. A line of any other form, or a second line for one
// atom, is never served but kept as it stands, so that a rewrite loses no peer's line.
// Plain data: reading, locking and writing the file are the caller's.
class AtomTable {
public:
    static constexpr quint32 kFirstAtom = 0xC000;
    static constexpr qsizetype kMaxTextLength = 255;
    static constexpr qsizetype kMaxCountDigits = 32;
    // The largest table of entries in the format: every atom, each with the longest count
    // and text and a CR LF. A larger file is no table.
    static constexpr qsizetype kMaxTableSize = (0xFFFF - kFirstAtom + 1)
                                             * (4 + 1 + kMaxCountDigits + 1 + 2 * kMaxTextLength + 2);

    static AtomTable parse(const QByteArray &content);
    // Lines not changed come back byte for byte; changed and new entries in the format.
    QByteArray serialize() const;

    // The text of a served entry; nothing for an unknown atom.
    std::optional<QByteArray> text(quint16 atom) const;
    // Counts up the entry of an equal text (ASCII letters compared without case) or adds
    // one with the lowest free atom; 0 for a text that is empty or too long, a count that
    // would outgrow its digits, or a full table.
    quint16 add(const QByteArray &text);
    // Counts the entry down, removing it at 0; false when the atom is unknown.
    bool release(quint16 atom);

private:
    struct Line {
        QByteArray raw;   // as read, line end included; empty once the entry changed
        quint16 atom = 0; // 0: not served
        QByteArray count; // decimal digits
        QByteArray text;
        bool removed = false;
    };

    std::vector<Line> m_lines;
    std::map<quint16, size_t> m_served; // atom -> index into m_lines
};

} // namespace platform
