#include "editor/ScriptFile.h"

#include "platform/Dialogs.h"

#include <QFile>
#include <QSaveFile>

#include <cstdint>
#include <cstring>
#include <utility>

namespace scriptfile {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;

// Nonzero when one of the eight bytes of word equals c.
uint64_t holdsByte(uint64_t word, char c)
{
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & (kOnes << 7);
}

// Index of the first CR, LF or (with tabs) TAB at or after i, or n. Eight bytes at a time,
// as lines are long and such bytes rare.
qsizetype nextSpecial(const char *data, qsizetype i, qsizetype n, bool tabs)
{
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (holdsByte(word, '\r') | holdsByte(word, '\n') | (tabs ? holdsByte(word, '\t') : 0))
            break;
    }
    for (; i < n; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n' || (tabs && c == '\t'))
            return i;
    }
    return n;
}

// True when every line end is CR LF and, with tabs, no TAB is there: the text needs no
// conversion, which is the common case and saves a copy of it.
bool isConverted(QByteArrayView text, bool tabs)
{
    const char *data = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = nextSpecial(data, 0, n, tabs); i < n; i = nextSpecial(data, i + 2, n, tabs)) {
        if (data[i] != '\r' || i + 1 == n || data[i + 1] != '\n')
            return false;
    }
    return true;
}

// Every line end (CR LF, lone CR, lone LF) as CR LF and, with tabs, every TAB as four
// blanks, in one pass over the text.
QByteArray converted(QByteArrayView text, bool tabs)
{
    const char *data = text.data();
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n + n / 8 + 2);
    qsizetype run = 0;  // start of the bytes not yet copied
    for (qsizetype i = nextSpecial(data, 0, n, tabs); i < n; i = nextSpecial(data, run, n, tabs)) {
        out.append(data + run, i - run);
        if (data[i] == '\t') {
            out.append("    ", 4);
        } else {
            out.append("\r\n", 2);
            if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n')
                ++i;
        }
        run = i + 1;
    }
    out.append(data + run, n - run);
    return out;
}

} // namespace

// Work done for each byte, never for each line: a script of a million lines is read and
// written in one pass.
QByteArray editorTextFromFile(QByteArray fileBytes)
{
    if (fileBytes.isEmpty())
        return {};
    const char last = fileBytes.back();
    // A line break at the very end begins no further line.
    const qsizetype finalBreak = last == '\r' || last == '\n' ? 2 : 0;
    QByteArray text = isConverted(fileBytes, true) ? std::move(fileBytes) : converted(fileBytes, true);
    // Unshared, the text is cut where it lies; no copy is made.
    text.chop(finalBreak);
    return text;
}

QByteArray fileBytesFromEditorText(QByteArrayView editorText)
{
    if (editorText.isEmpty())
        return {};
    // The line end after the last line keeps an empty last line of the editor a line of the file.
    QByteArray bytes;
    if (isConverted(editorText, false)) {
        bytes.reserve(editorText.size() + 2);
        bytes.append(editorText);
    } else {
        bytes = converted(editorText, false);
    }
    bytes.append("\r\n", 2);
    return bytes;
}

bool read(const QString &path, QByteArray &editorText, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = platform::fileErrorText(QStringLiteral("open"), path, file.errorString());
        return false;
    }
    editorText = editorTextFromFile(std::move(bytes));
    return true;
}

bool write(const QString &path, QByteArrayView editorText, QString &error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error = platform::fileErrorText(QStringLiteral("create"), path, file.errorString());
        return false;
    }
    // Text that needs no conversion is written as it stands, followed by the last line end.
    bool written = false;
    if (editorText.isEmpty()) {
        written = true;
    } else if (isConverted(editorText, false)) {
        written = file.write(editorText.data(), editorText.size()) == editorText.size()
                  && file.write("\r\n", 2) == 2;
    } else {
        const QByteArray bytes = fileBytesFromEditorText(editorText);
        written = file.write(bytes) == bytes.size();
    }
    if (!written || !file.commit()) {
        error = platform::fileErrorText(QStringLiteral("create"), path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace scriptfile
