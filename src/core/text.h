#pragma once
#include <QString>
#include <QStringView>

namespace velmic {

// Removes leading and trailing characters of code U+0020 or below (blanks and
// control characters); QString::trimmed has other rules.
QString trimCtl(const QString &s);
inline bool isBlankCtl(const QString &s) { return trimCtl(s).isEmpty(); }

// A NUL (U+0000) ends the text for the C layers below (the database client,
// the service reading the INI files): what follows it would be lost or read
// differently, so no value is taken with one.
bool containsNul(QStringView s);
// A control character: C0 (U+0000 to U+001F, NUL included) or DEL (U+007F).
bool containsControl(QStringView s);

// Upper-cases the letters a to z only; every other character stays as it is.
QString upperAZ(const QString &s);

// Characters of s as a database counts them: Unicode code points, so that a
// surrogate pair (a character outside the Basic Multilingual Plane, two
// UTF-16 units in a QString) counts once, as does a lone surrogate.
// Firebird's VARCHAR(n) in UTF8 holds n of them.
qsizetype codePointCount(QStringView s);
// The UTF-16 length of the first n characters (code points) of s; a surrogate
// pair is never split.
qsizetype codePointPrefixSize(QStringView s, qsizetype n);
// The first n characters (code points) of s, a surrogate pair never split.
QString leftCodePoints(const QString &s, qsizetype n);
// s with each lone surrogate (half of a pair without its other half, which no
// UTF-8 text can carry and a database stores as "?") replaced by U+FFFD.
QString withoutLoneSurrogates(const QString &s);
// A text for a column of n characters: lone surrogates replaced, then cut to
// n characters without splitting a pair.
QString fitToCodePoints(const QString &s, qsizetype n);

// An edit of a field of at most maxChars characters (code points): after is
// the text the edit made of before. When after is too long, what the edit
// inserted (the part between what the two texts share at their start and at
// their end) keeps as many of its characters as fit, a surrogate pair never
// split, and cursor (when given) receives the place right after them; else
// after is returned as it is and cursor is left alone. Only what the edit
// inserted is cut: a text that was already longer (one the program set) keeps
// the rest of its characters.
QString limitedEdit(const QString &before, const QString &after, qsizetype maxChars, qsizetype *cursor = nullptr);

// Strict conversion of a whole decimal number (optional sign) within the
// signed 32-bit range; anything else raises Error naming the text.
int strictToInt(const QString &s);

} // namespace velmic
