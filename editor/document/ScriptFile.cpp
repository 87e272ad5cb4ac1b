#include "editor/document/ScriptFile.h"

#include "platform/ErrorText.h"
#include "platform/RegularFile.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <cstdint>
#include <cstring>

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
    qsizetype run = 0; // start of the bytes not yet copied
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

// The file's bytes as parts to write one after another: the text where it lies when it needs
// no conversion, else its converted copy in storage.
QList<QByteArrayView> fileParts(QByteArrayView editorText, bool emptyLine, QByteArray &storage)
{
    if (editorText.isEmpty())
        return emptyLine ? QList<QByteArrayView>{"\r\n"} : QList<QByteArrayView>{};
    // The line end after the last line keeps an empty last line of the editor a line of the file.
    if (isConverted(editorText, false))
        return {editorText, "\r\n"};
    storage = converted(editorText, false);
    storage.append("\r\n", 2);
    return {storage};
}

} // namespace

void EditorTextReader::give(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    m_gaveText = true;
    m_sink(text);
}

// Work done for each byte, never for each line: a script of a million lines is read in one
// pass, and a piece already in the editor's form is handed on as it lies.
void EditorTextReader::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_sawBytes = true;
    qsizetype start = 0;
    if (m_afterCr && bytes.front() == '\n')
        start = 1;
    m_afterCr = false;
    if (start == bytes.size())
        return;
    // More of the file follows a held break, so it was not the last.
    if (m_breakHeld)
        give("\r\n");
    // This piece's own final break is held in turn.
    qsizetype end = bytes.size();
    m_breakHeld = bytes.back() == '\r' || bytes.back() == '\n';
    if (m_breakHeld) {
        m_afterCr = bytes.back() == '\r';
        --end;
        if (!m_afterCr && end > start && bytes[end - 1] == '\r')
            --end;
    }
    const QByteArrayView body = bytes.sliced(start, end - start);
    if (isConverted(body, true)) {
        give(body);
    } else {
        m_converted = converted(body, true);
        give(m_converted);
    }
}

QByteArray editorTextFromFile(QByteArrayView fileBytes)
{
    QByteArray text;
    EditorTextReader reader([&text](QByteArrayView piece) { text.append(piece); });
    reader.feed(fileBytes);
    reader.finish();
    return text;
}

QByteArray fileBytesFromEditorText(QByteArrayView editorText, bool emptyLine)
{
    QByteArray storage;
    const QList<QByteArrayView> parts = fileParts(editorText, emptyLine, storage);
    if (!storage.isEmpty())
        return storage;
    QByteArray bytes;
    bytes.reserve(editorText.size() + 2);
    for (const QByteArrayView part : parts)
        bytes.append(part);
    return bytes;
}

platform::Result<> read(const QString &path, const TextSink &sink, bool *emptyLine)
{
    platform::RegularFile file;
    const platform::Result<> opened = file.open(path);
    return read(file, opened, path, sink, emptyLine);
}

platform::Result<> read(platform::RegularFile &regular, const platform::Result<> &opened, const QString &path,
                        const TextSink &sink, bool *emptyLine)
{
    if (!opened)
        return platform::fail(platform::fileErrorText(QStringLiteral("open"), path, opened.error()));
    QFile &file = regular.file();
    // Small enough to stay in the cache, large enough that a piece costs little.
    constexpr qsizetype kPieceSize = 1 << 20;
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    EditorTextReader reader(sink);
    for (;;) {
        const qint64 got = file.read(piece.data(), kPieceSize);
        if (got < 0)
            return platform::fail(platform::fileErrorText(QStringLiteral("open"), path, file.errorString()));
        if (got == 0)
            break;
        reader.feed(QByteArrayView(piece.constData(), got));
    }
    reader.finish();
    if (emptyLine)
        *emptyLine = reader.emptyLine();
    return {};
}

platform::Result<> write(const QString &path, QByteArrayView editorText, bool emptyLine)
{
    QByteArray storage;
    const platform::Result<> written = platform::writeWholeFile(path, fileParts(editorText, emptyLine, storage),
                                                                platform::DirectWrite::Fallback);
    if (!written)
        return platform::fail(platform::fileErrorText(QStringLiteral("create"), path, written.error()));
    return {};
}

} // namespace scriptfile
