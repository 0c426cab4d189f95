#pragma once
#include <QString>

// Characters outside the Basic Multilingual Plane: two UTF-16 units each in a
// QString, one character in the database.
constexpr char32_t kRareCjk = 0x20000; // 𠀀, CJK Extension B
constexpr char32_t kEmoji = 0x1F600;   // 😀

// A text of count times the character c.
inline QString chars(char32_t c, int count = 1)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QString::fromUcs4(&c, 1);
    return s;
}

// Every surrogate of s stands in a pair.
inline bool noLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return false;
    }
    return true;
}
