#include "core/text.h"
#include "core/errors.h"

namespace velmic {

QString trimCtl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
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

int strictToInt(const QString &s)
{
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        neg = s.at(i) == u'-';
        ++i;
    }
    if (i >= s.size())
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(s));
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9')
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(s));
        v = v * 10 + (u - u'0');
        if (v > qint64(2147483648LL))
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(s));
    }
    if (neg)
        v = -v;
    if (v > 2147483647LL)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return int(v);
}

} // namespace velmic
