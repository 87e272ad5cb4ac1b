#pragma once

#include <QString>

// The identifier under the caret: the word that contains the character just right of the
// caret, made of the characters 0-9, A-Z, a-z and "_". Empty when that character is none of
// these (a caret just behind a word included) and when the word begins with a digit.
// The caret's column counts from 0; a column outside the line gives the empty word.
QString wordAtCaret(const QString &line, int column);

// True for the characters an identifier is made of.
bool isIdentifierChar(QChar ch);
