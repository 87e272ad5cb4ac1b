#pragma once

#include <QByteArray>

// A script of lines of about 40 bytes (some 4 MB per 100,000 lines), CR LF ended.
inline QByteArray largeScript(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 42);
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0: text += "// line " + QByteArray::number(i) + " of the benchmark script\r\n"; break;
        case 1: text += "begin x := JDRise(JD0, 3, 48.2, 16.4); end;\r\n"; break;
        case 2: text += "    PrintLn('Value: ' + FloatToStr(x * 1.5));\r\n"; break;
        default: text += "    if x > 100 then ShowMessage(\"big\");\r\n"; break;
        }
    }
    return text;
}
