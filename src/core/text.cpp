/*
 * Text helpers for values bound for the database and the INI files: trimming and control-character
 * tests, ASCII-only upper-casing, counting and cutting by code points rather than UTF-16 units,
 * limiting a field edit, and strict integer parsing. The code-point functions all share pairAt, so
 * a high surrogate followed by a low one is one character and any other unit, a lone surrogate
 * included, is one.
 */
#include "core/text.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <algorithm>

namespace velmic {

QString trimCtl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Both loops stop when b meets e, so an all-blank text gives an empty one.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool containsNul(QStringView s)
{
    return s.contains(QChar(u'\0'));
}

bool containsControl(QStringView s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString upperAZ(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
    }
    return r;
}

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(NumberConversion)
};

[[noreturn]] void notAnInteger(const QString &s)
{
    throw Error(Text::tr("'%1' ไม่ใช่จำนวนเต็มที่ถูกต้อง").arg(s));
}

// A surrogate pair starts at i.
bool pairAt(QStringView s, qsizetype i)
{
    return i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate();
}

} // namespace

qsizetype codePointCount(QStringView s)
{
    qsizetype n = 0;
    // The loop steps two units over a pair and one otherwise: "a", U+1F600, "b" is four units but
    // counts 3.
    for (qsizetype i = 0; i < s.size(); i += pairAt(s, i) ? 2 : 1)
        ++n;
    return n;
}

qsizetype codePointPrefixSize(QStringView s, qsizetype n)
{
    qsizetype i = 0;
    // It stops at n characters or at the end, so an n beyond the count gives s.size().
    for (qsizetype taken = 0; taken < n && i < s.size(); ++taken)
        i += pairAt(s, i) ? 2 : 1;
    return i;
}

QString leftCodePoints(const QString &s, qsizetype n)
{
    // A negative n counts as 0; when nothing is cut, s itself is returned.
    const qsizetype size = codePointPrefixSize(s, std::max<qsizetype>(n, 0));
    return size == s.size() ? s : s.left(size);
}

QString withoutLoneSurrogates(const QString &s)
{
    QString r = s;
    for (qsizetype i = 0; i < r.size(); ++i) {
        // Skipping a pair's second unit keeps its low half from being taken as lone.
        if (pairAt(r, i))
            ++i;
        else if (r.at(i).isSurrogate())
            r[i] = QChar(QChar::ReplacementCharacter);
    }
    return r;
}

QString fitToCodePoints(const QString &s, qsizetype n)
{
    return leftCodePoints(withoutLoneSurrogates(s), n);
}

QString limitedEdit(const QString &before, const QString &after, qsizetype maxChars, qsizetype *cursor)
{
    if (codePointCount(after) <= maxChars)
        return after;
    // What both texts share at their start and at their end, each ending on a
    // character's boundary.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    // A head ending between a pair's halves backs off one unit, so the pair counts as inserted.
    if (head > 0 && after.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    // A tail starting on a low surrogate would leave its high half in the inserted part, so it
    // gives that unit back.
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate())
        --tail;
    const QStringView kept[] = {QStringView(after).left(head), QStringView(after).right(tail)};
    // Room is never negative. With maxChars 3, before "abc" and after "abXc", head 2 and tail 1
    // keep 3 characters, so room is 0, the result is "abc" and the cursor is 2.
    const qsizetype room = std::max<qsizetype>(0, maxChars - codePointCount(kept[0]) - codePointCount(kept[1]));
    const QStringView inserted = QStringView(after).mid(head, after.size() - head - tail);
    const QStringView fits = inserted.left(codePointPrefixSize(inserted, room));
    QString result;
    result.reserve(kept[0].size() + fits.size() + kept[1].size());
    result.append(kept[0]).append(fits).append(kept[1]);
    if (cursor)
        *cursor = head + fits.size();
    return result;
}

int strictToInt(const QString &s)
{
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        neg = s.at(i) == u'-';
        ++i;
    }
    // An empty text or a lone sign is refused.
    if (i >= s.size())
        notAnInteger(s);
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9')
            notAnInteger(s);
        v = v * 10 + (u - u'0');
        // Past 2147483648, the magnitude of INT_MIN, it stops, so v never overflows however many
        // digits follow.
        if (v > qint64(2147483648LL))
            notAnInteger(s);
    }
    if (neg)
        v = -v;
    // Only a positive value can now be out of range: "2147483648" is refused, while "-2147483648"
    // gives INT_MIN.
    if (v > 2147483647LL)
        notAnInteger(s);
    return int(v);
}

} // namespace velmic
