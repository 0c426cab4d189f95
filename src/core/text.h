#pragma once
#include <QString>

namespace velmic {

// Removes leading and trailing characters of code U+0020 or below (blanks and
// control characters); QString::trimmed has other rules.
QString trimCtl(const QString &s);
inline bool isBlankCtl(const QString &s) { return trimCtl(s).isEmpty(); }

// Upper-cases the letters a to z only; every other character stays as it is.
QString upperAZ(const QString &s);

// Strict conversion of a whole decimal number (optional sign) within the
// signed 32-bit range; anything else raises Error naming the text.
int strictToInt(const QString &s);

} // namespace velmic
