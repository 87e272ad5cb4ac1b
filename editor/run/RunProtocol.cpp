/*
 * Builds and reads the files and texts that pass a script run to the main program and bring its
 * errors back. A run takes a free number from nextTempFileNumber, writes handOverText under
 * tempFileName of that number, and the number later comes back inside an error report.
 * resolveErrorReport parses that report, then rereads the same run's file heading to learn which
 * window and file the error belongs to. deleteHandOverFiles clears the files afterwards.
 */
#include "editor/run/RunProtocol.h"

#include "platform/Cp1252.h"
#include "platform/ErrorText.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace runprotocol {
namespace {

// QFileInfo::exists follows links and so says false for a dangling one; isSymLink still counts it
// as taken.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString tempFileName(int n)
{
    // The cast makes a negative n print as its 32-bit pattern, e.g. -1 as FFFFFFFF.
    const QString hex = QString::number(static_cast<quint32>(n), 16).toUpper();
    // Padding to five digits: n = 26 gives "1A", then "tmp~~0001A.qvs".
    return QLatin1String(kHandOverPrefix) + hex.rightJustified(5, QLatin1Char('0')) + QStringLiteral(".qvs");
}

int nextTempFileNumber(const QString &tempDir)
{
    int n = 1;
    while (n < std::numeric_limits<int>::max() && entryExists(tempDir + tempFileName(n)))
        ++n;
    return n;
}

QByteArray handOverText(int editorId, const QString &fileName, const QString &fileDir, QByteArrayView scriptBytes)
{
    QByteArray text = platform::joinLinesCrLf({QByteArray(kHandOverMarker), QByteArray::number(editorId),
                                               platform::cp1252::fromUnicode(fileName),
                                               platform::cp1252::fromUnicode(fileDir)});
    // Reserving the script's size keeps the append to one allocation.
    text.reserve(text.size() + scriptBytes.size());
    text.append(scriptBytes);
    return text;
}

platform::Result<> writeHandOverFile(const QString &path, const QByteArray &text)
{
    if (const platform::Result<> written = platform::writeWholeFile(path, text, platform::DirectWrite::Off); !written)
        return platform::fail(platform::fileErrorText(QStringLiteral("create"), path, written.error()));
    return {};
}

// A leading sign alone, or an empty text, gives nothing.
std::optional<qint32> parseDecimal(const QByteArray &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The running value may reach max + 1 so that "-2147483648" still parses; one more digit
        // ends it before the 64-bit value could grow further.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // After the sign is applied, "2147483648" without a minus is the one case that reached max +
    // 1, and it is refused here.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

std::optional<ErrorReport> parseErrorReport(const QList<QByteArray> &lines)
{
    if (lines.size() != 4 || lines[0] != kErrorReportMarker)
        return std::nullopt;
    const auto line = parseDecimal(lines[2]);
    const auto run = parseDecimal(lines[1]);
    if (!line || !run)
        return std::nullopt;
    return ErrorReport{*run, *line, platform::cp1252::toUnicode(lines[3])};
}

std::optional<ErrorReport> parseErrorReport(const QByteArray &text)
{
    return parseErrorReport(platform::splitLines(text));
}

std::optional<HandOverHeading> parseHandOverHeading(const QByteArray &text)
{
    const QList<QByteArray> lines = platform::splitLines(text);
    if (lines.size() < 4)
        return std::nullopt;
    const auto id = parseDecimal(lines[1]);
    if (!id)
        return std::nullopt;
    return HandOverHeading{*id, platform::cp1252::toUnicode(lines[2]), platform::cp1252::toUnicode(lines[3])};
}

std::optional<HandOverHeading> readHandOverHeading(const QString &tempDir, qint32 run)
{
    const platform::Result<QByteArray> text = platform::readRegularFile(tempDir + tempFileName(run));
    if (!text)
        return std::nullopt;
    return parseHandOverHeading(*text);
}

QString paneLine(const QString &fileName, qint32 line, const QString &message)
{
    QString text = QLatin1Char('[') + fileName + QStringLiteral("] ");
    if (line > 0)
        text += QStringLiteral("Line ") + QString::number(line) + QStringLiteral(": ");
    return text + message;
}

bool addPaneLine(QString &paneText, const QString &line)
{
    // The test is a substring search, so a line already inside a longer pane line also counts as
    // present.
    if (paneText.contains(line, Qt::CaseSensitive))
        return false;
    paneText += line + QStringLiteral("\r\n");
    return true;
}

std::optional<ErrorTarget> resolveErrorReport(const QList<QByteArray> &lines, const QString &tempDir)
{
    const auto report = parseErrorReport(lines);
    if (!report)
        return std::nullopt;
    // The run number in the report names the hand-over file that tells which window and file it
    // came from.
    const auto heading = readHandOverHeading(tempDir, report->run);
    if (!heading)
        return std::nullopt;
    return ErrorTarget{*report, *heading, paneLine(heading->fileName, report->line, report->message)};
}

void deleteHandOverFiles(const QString &tempDir)
{
    const QDir dir(tempDir);
    // Dirs is listed so that links to folders show up and can be removed as links.
    const QStringList names = dir.entryList({QLatin1String(kHandOverPrefix) + u'*'}, QDir::Files | QDir::Dirs
                                                                                         | QDir::System | QDir::Hidden
                                                                                         | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String(kHandOverPrefix)))
            continue; // the name filter ignores case
        const QFileInfo info(dir.filePath(name));
        // Permissions of a link are its target's, so links skip the read-only test.
        if (info.isDir() && !info.isSymLink())
            continue;
        // The owner's write bit stands for the read-only attribute, whoever runs the editor.
        if (!info.isSymLink() && !(info.permissions() & QFileDevice::WriteOwner))
            continue;
        QFile::remove(info.filePath());
    }
}

} // namespace runprotocol
