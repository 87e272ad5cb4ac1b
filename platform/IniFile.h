#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace platform {

// A settings file with the semantics of Windows profile files: sections and keys found
// without case, the first of two equal names wins, a key written in place, a new key
// appended at the end of its section, a new section at the end of the file, every other
// line kept byte for byte, CR LF written. The file is read once; each write goes to disk
// at once, as the profile functions do. Texts are 8-bit (Windows-1252).
class IniFile {
public:
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }
    // The error box's text for a write that failed: "Unable to write to " + path, as the
    // profile functions' error has it; the write's own error carries the system's reason.
    QString unableToWriteText() const;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x"; a missing or non-numeric value gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer; any value other than 0 is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // The keys of one section as the file holds them, for reading many keys of a section
    // without searching the file for each.
    class Section {
    public:
        QString readString(const QString &key, const QString &def) const;
        // Calls f(key upper-cased, value) for each key, the first of equal names only.
        template <typename F>
        void forEachKey(F f) const
        {
            for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
                f(it.key(), it.value());
        }

    private:
        friend class IniFile;
        QHash<QByteArray, QString> m_values; // upper-cased key -> value, trimmed
    };
    Section readSection(const QString &section) const;

    // Each fails with the system's reason when the file cannot be written.
    Result<> writeString(const QString &section, const QString &key, const QString &value);
    Result<> writeInteger(const QString &section, const QString &key, int value);
    Result<> writeBool(const QString &section, const QString &key, bool value);
    // Writes the keys of one section in order, and the file once at the end. When that
    // fails, neither the file nor this copy has changed.
    Result<> writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);

private:
    struct Line {
        QByteArray raw;     // the line as stored, without its line end
        QByteArray eol;     // its line end as stored ("\r\n", "\n", "\r" or none at the end)
        QByteArray section; // trimmed name for a section header, else empty
        QByteArray key;     // trimmed key for a key line, else empty
        bool isSection = false;
        // A key line's value: what follows the first "=", trimmed.
        QByteArray value() const { return raw.mid(raw.indexOf('=') + 1).trimmed(); }
    };
    void parse(const QByteArray &content);
    // Index of the first section header of that name, or -1.
    qsizetype findSection(const QByteArray &upperSection) const;
    // Appends a section header at the end of the file; gives its line's index.
    qsizetype appendSection(const QByteArray &sectionName);
    // Index of the first key line of that name in the section starting at sectionIndex, or -1.
    qsizetype findKeyIn(qsizetype sectionIndex, const QByteArray &upperKey) const;
    const Line *findKey(const QString &section, const QString &key) const;
    Result<> save() const;

    QString m_path;
    QList<Line> m_lines;
};

// Removes what writes of the settings file at path left beside it when the program was
// killed between linking the new file under a temporary name and renaming it over: plain
// files of the user's own named path + "." + six ASCII letters (QSaveFile's names).
void removeWriteLeftovers(const QString &path);

} // namespace platform
