#include "editor/settings/EditorIni.h"

#include "platform/IniFile.h"

#include <QDir>

#include <climits>
#include <utility>

namespace editorini {

namespace {

const QString kPosition = QStringLiteral("Position");
const QString kSettings = QStringLiteral("Settings");
const QString kLastOpened = QStringLiteral("LastOpenedFiles");
const QString kLastUsed = QStringLiteral("LastUsedFiles");
const QString kOptions = QStringLiteral("Editor Options");
const QString kSyntax = QStringLiteral("Syntax Highlighting");
const QString kAuthor = QStringLiteral("Author");

QString fileKey(int index)
{
    return QStringLiteral("File%1").arg(index);
}

// The index of a key "File" + index in decimal (as fileKey writes it), else -1.
int fileIndex(const QByteArray &upperKey)
{
    if (!upperKey.startsWith("FILE") || upperKey.size() == 4 || upperKey.size() > 14)
        return -1;
    const QByteArray digits = upperKey.mid(4);
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    qint64 index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index > INT_MAX ? -1 : int(index);
}

// Count entries, File0 to File(Count - 1), empty ones included; there is no upper limit.
// The section's keys are placed into the list, so a huge Count with few keys stays fast.
QStringList loadList(const platform::IniFile &ini, const QString &section)
{
    // Only memory bounds the list: a damaged Count near two thousand million would ask for
    // tens of gigabytes of empty entries and end the program.
    constexpr int kMaxListEntries = 1'000'000;
    const int count = qMin(ini.readInteger(section, QStringLiteral("Count"), 0), kMaxListEntries);
    if (count <= 0)
        return {};
    QStringList list(count);
    ini.readSection(section).forEachKey([&](const QByteArray &key, const QString &value) {
        const int index = fileIndex(key);
        if (index >= 0 && index < count)
            list[index] = value;
    });
    return list;
}

using Keys = QList<std::pair<QString, QString>>;

Keys listKeys(const QStringList &list)
{
    Keys keys;
    keys.reserve(list.size() + 1);
    keys.append({QStringLiteral("Count"), QString::number(list.size())});
    for (qsizetype i = 0; i < list.size(); ++i)
        keys.append({fileKey(static_cast<int>(i)), list[i]});
    return keys;
}

// Integers and booleans as writeInteger and writeBool store them.
QString number(int value)
{
    return QString::number(value);
}

// The keys of the settings record, each in its section's order: loaded and saved from the
// same lists. MinimizeOnRun follows the options; it is the frame's, not the record's.
constexpr std::pair<const char *, bool TEditorSettings::*> kFlagKeys[] = {
    {"AutoIndent", &TEditorSettings::AutoIndent},
    {"BackspaceUnindents", &TEditorSettings::BackspaceUnindents},
    {"SyntaxHighlighting", &TEditorSettings::SyntaxHighlighting},
    {"AutoCompletion", &TEditorSettings::AutoCompletion},
    {"SimpleBeginLine", &TEditorSettings::SimpleBeginLine},
};
constexpr std::pair<const char *, int32_t TEditorSettings::*> kNumberKeys[] = {
    {"FontColor", &TEditorSettings::FontColor},
    {"FontSize", &TEditorSettings::FontSize},
    {"Color", &TEditorSettings::Color},
};
constexpr std::pair<const char *, int32_t TEditorSettings::*> kSyntaxKeys[] = {
    {"StringStyle", &TEditorSettings::StringStyle},   {"StringColor", &TEditorSettings::StringColor},
    {"KeywordStyle", &TEditorSettings::KeywordStyle}, {"KeywordColor", &TEditorSettings::KeywordColor},
    {"CommentStyle", &TEditorSettings::CommentStyle}, {"CommentColor", &TEditorSettings::CommentColor},
    {"NumbersStyle", &TEditorSettings::NumbersStyle}, {"NumbersColor", &TEditorSettings::NumbersColor},
};

} // namespace

void load(const platform::IniFile &ini, EditorIniValues &v)
{
    QRect &p = v.position;
    p.moveLeft(ini.readInteger(kPosition, QStringLiteral("Left"), p.left()));
    p.moveTop(ini.readInteger(kPosition, QStringLiteral("Top"), p.top()));
    p.setWidth(ini.readInteger(kPosition, QStringLiteral("Width"), p.width()));
    p.setHeight(ini.readInteger(kPosition, QStringLiteral("Height"), p.height()));

    const QString dir = ini.readString(kSettings, QStringLiteral("InitialDir"), v.initialDir);
    if (!dir.isEmpty() && QDir(dir).exists())
        v.initialDir = dir;

    v.lastOpenedFiles = loadList(ini, kLastOpened);
    v.lastUsedFiles = loadList(ini, kLastUsed);

    TEditorSettings &s = v.settings;
    for (const auto &[key, flag] : kFlagKeys)
        s.*flag = ini.readBool(kOptions, QString::fromLatin1(key), s.*flag);
    for (const auto &[key, field] : kNumberKeys)
        s.*field = ini.readInteger(kOptions, QString::fromLatin1(key), s.*field);
    for (const auto &[key, field] : kSyntaxKeys)
        s.*field = ini.readInteger(kSyntax, QString::fromLatin1(key), s.*field);
    v.minimizeOnRun = ini.readBool(kOptions, QStringLiteral("MinimizeOnRun"), v.minimizeOnRun);
    v.authorName = ini.readString(kAuthor, QStringLiteral("Name"), v.authorName);
    v.authorEMail = ini.readString(kAuthor, QStringLiteral("EMail"), v.authorEMail);
}

// A section at a time, each written to the file once.
platform::Result<> save(platform::IniFile &ini, const EditorIniValues &v)
{
    const TEditorSettings &s = v.settings;
    Keys options, syntax;
    for (const auto &[key, flag] : kFlagKeys)
        options.append({QString::fromLatin1(key), number(s.*flag)});
    for (const auto &[key, field] : kNumberKeys)
        options.append({QString::fromLatin1(key), number(s.*field)});
    options.append({QStringLiteral("MinimizeOnRun"), number(v.minimizeOnRun)});
    for (const auto &[key, field] : kSyntaxKeys)
        syntax.append({QString::fromLatin1(key), number(s.*field)});

    const std::pair<QString, Keys> sections[] = {
        {kPosition,
         {{QStringLiteral("Left"), number(v.position.left())},
          {QStringLiteral("Top"), number(v.position.top())},
          {QStringLiteral("Width"), number(v.position.width())},
          {QStringLiteral("Height"), number(v.position.height())}}},
        {kSettings, {{QStringLiteral("InitialDir"), v.initialDir}}},
        {kLastOpened, listKeys(v.lastOpenedFiles)},
        {kLastUsed, listKeys(v.lastUsedFiles)},
        {kOptions, options},
        {kSyntax, syntax},
        {kAuthor, {{QStringLiteral("Name"), v.authorName}, {QStringLiteral("EMail"), v.authorEMail}}},
    };
    for (const auto &[section, keys] : sections) {
        if (platform::Result<> written = ini.writeStrings(section, keys); !written)
            return written;
    }
    return {};
}

} // namespace editorini
