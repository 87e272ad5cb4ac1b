#pragma once

// An independent reading of the atom table's line format (a regular expression) and the
// checks that the table reader must pass on any input; shared by the randomised test and
// the fuzz target.

#include "platform/MessageLayerAtomTable.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <map>
#include <set>
#include <string>

namespace atomoracle {

struct Expected {
    std::map<quint16, QByteArray> served; // first line of each atom in the format
    QList<QByteArray> kept;               // every other line, line end included
};

inline Expected expectedReading(const QByteArray &content)
{
    static const QRegularExpression format(
        QStringLiteral("^([C-F][0-9A-F]{3}) ((?=[0-9]{1,32} )0*[1-9][0-9]*) ((?:[0-9a-f]{2}){1,255})$"));
    Expected expected;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype nl = content.indexOf('\n', start);
        const qsizetype end = nl < 0 ? content.size() : nl + 1;
        const QByteArray raw = content.mid(start, end - start);
        start = end;
        QByteArray body = raw;
        if (body.endsWith('\n')) {
            body.chop(1);
            if (body.endsWith('\r'))
                body.chop(1);
        }
        // Latin-1 keeps every byte one character, so no byte outside ASCII can match.
        const QRegularExpressionMatch m = format.match(QString::fromLatin1(body));
        const quint16 atom = m.hasMatch() ? quint16(m.captured(1).toUInt(nullptr, 16)) : 0;
        if (m.hasMatch() && !expected.served.count(atom))
            expected.served.emplace(atom, QByteArray::fromHex(m.captured(3).toLatin1()));
        else
            expected.kept.append(raw);
    }
    return expected;
}

// True when every line of kept stands in content, in order, each as it was.
inline bool keptInOrder(const QList<QByteArray> &kept, const QByteArray &content)
{
    qsizetype at = 0;
    for (QByteArray line : kept) {
        if (!line.endsWith('\n'))
            return content.endsWith(line); // a line without its end stays last
        at = content.indexOf(line, at);
        if (at < 0)
            return false;
        at += line.size();
    }
    return true;
}

// An empty text when the reader agrees with the expected reading on content, else what differs.
inline std::string check(const QByteArray &content)
{
    const Expected expected = expectedReading(content);
    platform::AtomTable table = platform::AtomTable::parse(content);
    // Every atom a line could name: its first four bytes read as hex of either case.
    std::set<quint16> candidates = {0, 0xBFFF, 0xC000, 0xFFFF};
    for (const QByteArray &line : content.split('\n')) {
        bool ok = false;
        const uint atom = line.left(4).toUInt(&ok, 16);
        if (ok && atom <= 0xFFFF)
            candidates.insert(quint16(atom));
    }
    for (const quint16 atom : candidates) {
        const auto it = expected.served.find(atom);
        const std::optional<QByteArray> text = table.text(atom);
        if (it == expected.served.end() ? text.has_value() : text != it->second)
            return "atom " + std::to_string(atom) + " served wrongly";
    }
    if (table.serialize() != content)
        return "a rewrite without a change is not the same bytes";

    // A change keeps every other line as it stands.
    const quint16 added = table.add("fresh text");
    const QByteArray afterAdd = table.serialize();
    if (!keptInOrder(expected.kept, afterAdd))
        return "a line not in the format was lost by an add";
    if (added != 0 && platform::AtomTable::parse(afterAdd).text(added) != QByteArray("fresh text"))
        return "the added atom does not read back";
    for (const auto &[atom, text] : expected.served) {
        if (!table.release(atom))
            return "a served atom could not be deleted";
        const QByteArray afterRelease = table.serialize();
        if (!keptInOrder(expected.kept, afterRelease))
            return "a line not in the format was lost by a delete";
        break;
    }
    return std::string();
}

} // namespace atomoracle
