#pragma once

#include <QByteArray>
#include <QList>

// The main program's stand-in checks a script with a few simple rules, enough to exercise
// the editor's error reports; it is no interpreter. Header-only so that tests use it as is.
namespace standin {

struct ScriptError {
    int line = 0; // 1 is the script's first line
    QByteArray message;
};

inline bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A line whose double quotes leave a string open is an error on that line. Outside strings
// and "//" comments, the words "begin" and "end" (any case) must balance over the script;
// when they do not, the error goes on the last line.
inline QList<ScriptError> checkScript(const QList<QByteArray> &lines)
{
    QList<ScriptError> errors;
    int depth = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray &line = lines[n];
        bool inString = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                inString = !inString;
            } else if (inString) {
                continue;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
                break;
            } else if (isWordChar(c) && (i == 0 || !isWordChar(line[i - 1]))) {
                qsizetype end = i;
                while (end < line.size() && isWordChar(line[end]))
                    ++end;
                const QByteArray word = line.mid(i, end - i).toLower();
                if (word == "begin")
                    ++depth;
                else if (word == "end")
                    --depth;
                i = end - 1;
            }
        }
        if (inString)
            errors.append({int(n + 1), "Unterminated string"});
    }
    if (depth > 0)
        errors.append({int(lines.size()), "'end' expected"});
    else if (depth < 0)
        errors.append({int(lines.size()), "'end' without 'begin'"});
    return errors;
}

// The four-line error report, CR LF between the lines, cut to the 255 bytes an atom holds.
inline QByteArray errorReport(int run, int line, const QByteArray &message)
{
    QByteArray text = "Torvane Orbitarum Error Message\r\n" + QByteArray::number(run) + "\r\n"
                    + QByteArray::number(line) + "\r\n" + message;
    return text.left(255);
}

} // namespace standin
