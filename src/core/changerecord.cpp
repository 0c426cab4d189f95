#include "core/changerecord.h"
#include "core/changerecord_platform.h"

namespace velmic {

namespace {

thread_local HeldChanges *t_held = nullptr;

// How much of a value, and of a name, a log line carries: a syslog daemon
// takes a record of 8 KiB by default (rsyslog, journald) and drops or splits a
// longer one, so a long value is cut, saying so, rather than lost with its
// line. The bounds count characters as written in the line (escapes included,
// at most three bytes each in UTF-8): two values and three names stay below
// 5 KiB.
constexpr qsizetype kLoggedValueLength = 512;
constexpr qsizetype kLoggedNameLength = 128;
constexpr qsizetype kWhole = -1;

void appendHex(QString &out, const char *prefix, char16_t c, int digits)
{
    out += QLatin1StringView(prefix);
    out += QString::number(c, 16).rightJustified(digits, u'0');
}

// Appends text with its control characters spelled out, so that none reaches
// a terminal or a log reader as a control (ESC would start a terminal
// sequence, a line break would start a forged record). Inside quotes the
// quote and the backslash are escaped too, so that a value cannot seem to end
// early. Stops once about limit characters are written (kWhole: never);
// returns how many characters of text went in.
qsizetype appendEscaped(QString &out, QStringView text, bool quoted, qsizetype limit)
{
    const qsizetype start = out.size();
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        if (limit != kWhole && out.size() - start >= limit)
            break;
        const QChar ch = text[i];
        const char16_t c = ch.unicode();
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u'\t')
            out += u"\\t";
        else if (c < 0x20 || c == 0x7f)
            appendHex(out, "\\x", c, 2);
        // The C1 controls, which some terminals obey as well (U+009B opens a
        // sequence like ESC [); not bytes, so not written as \x.
        else if (c >= 0x80 && c < 0xa0)
            appendHex(out, "\\u", c, 4);
        else if (quoted && (c == u'"' || c == u'\\'))
            out += QLatin1Char('\\') + ch;
        else if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += ch; // never half of a pair when cut
            out += text[++i];
        } else
            out += ch;
    }
    return i;
}

QString cutMarker(qsizetype length)
{
    return QStringLiteral("…[cut, %1 characters]").arg(length);
}

QString shownName(QStringView name, qsizetype limit)
{
    QString out;
    out.reserve(limit == kWhole ? name.size() : qMin(name.size(), limit + 8));
    if (appendEscaped(out, name, false, limit) < name.size())
        out += cutMarker(name.size());
    return out;
}

QString shownValue(const QString &v, qsizetype limit)
{
    if (v.isNull())
        return QStringLiteral("(none)");
    QString out;
    out.reserve((limit == kWhole ? v.size() : qMin(v.size(), limit + 8)) + 2);
    out += QLatin1Char('"');
    const qsizetype kept = appendEscaped(out, v, true, limit);
    out += QLatin1Char('"');
    // Outside the quotes: no value can write it.
    if (kept < v.size())
        out += cutMarker(v.size());
    return out;
}

QString describe(const Change &c, qsizetype valueLimit, qsizetype nameLimit)
{
    QString what;
    if (c.secret)
        what = c.before.isNull() ? QStringLiteral("set") : c.after.isNull() ? QStringLiteral("removed")
                                                                            : QStringLiteral("changed");
    else
        what = shownValue(c.before, valueLimit) + QStringLiteral(" -> ") + shownValue(c.after, valueLimit);
    return QStringLiteral("%1 %2: %3").arg(shownName(c.place, nameLimit), shownName(c.item, nameLimit), what);
}

} // namespace

QString describeChange(const Change &c)
{
    return describe(c, kWhole, kWhole);
}

void recordChanges(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return;
    if (t_held) {
        t_held->m_changes += changes;
        return;
    }
    // The login comes from the environment (SUDO_USER) too.
    const QString login = shownName(changingLogin(), kLoggedNameLength);
    QList<QByteArray> lines;
    lines.reserve(changes.size());
    for (const Change &c : changes)
        lines << QStringLiteral("user=%1 changed %2")
                     .arg(login, describe(c, kLoggedValueLength, kLoggedNameLength))
                     .toUtf8();
    sendToLog(lines);
}

HeldChanges::HeldChanges() : m_outer(t_held) { t_held = this; }

HeldChanges::~HeldChanges()
{
    if (t_held == this)
        t_held = m_outer;
}

void HeldChanges::commit()
{
    if (t_held == this)
        t_held = m_outer;
    recordChanges(m_changes);
    m_changes.clear();
}

} // namespace velmic
