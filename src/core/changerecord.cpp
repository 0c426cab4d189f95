#include "core/changerecord.h"

#include <QUuid>

#include <optional>

namespace velmic {

using changerecord_detail::LogRecord;

namespace {

thread_local HeldChanges *t_held = nullptr;
// Set at start, before any thread saves.
QString g_origin = QStringLiteral("window");
thread_local std::optional<QString> t_origin;
void (*g_recordLost)(const QString &) = nullptr;

QString currentOrigin() { return t_origin ? *t_origin : g_origin; }

// How much of a value, and of a name, a log line carries: a syslog daemon
// takes a record of 8 KiB by default (rsyslog, journald) and drops or splits a
// longer one, so a long value is cut, saying so, rather than lost with its
// line. The bounds count characters as written in the line (escapes included,
// at most three bytes each in UTF-8): two values and four names stay below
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

QString shownName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    appendEscaped(out, name, false, kWhole);
    return out;
}

QString shownValue(const QString &v)
{
    if (v.isNull())
        return QStringLiteral("(none)");
    QString out;
    out.reserve(v.size() + 2);
    out += QLatin1Char('"');
    appendEscaped(out, v, true, kWhole);
    out += QLatin1Char('"');
    return out;
}

// One key=value pair of a record's line, the value quoted and escaped as a
// value in describeChange, cut after limit characters; a cut value is
// followed by key_length=N, its whole length.
void appendPair(QString &line, QLatin1StringView key, QStringView value, qsizetype limit)
{
    line += u' ';
    line += key;
    line += QLatin1StringView("=\"");
    const qsizetype kept = appendEscaped(line, value, true, limit);
    line += u'"';
    if (kept < value.size())
        line += QStringLiteral(" %1_length=%2").arg(key).arg(value.size());
}

// The journal field of the same pair: the value as it is (the journal keeps
// any bytes), cut where the line cuts it.
void appendField(LogRecord &r, QLatin1StringView key, QStringView value, qsizetype limit)
{
    qsizetype kept = limit == kWhole ? value.size() : qMin(value.size(), limit);
    if (kept < value.size() && kept > 0 && value[kept - 1].isHighSurrogate())
        --kept; // never half of a pair
    const QString cut = value.first(kept).toString();
    r.fields.append({"CONFIGVELMIC_" + QByteArray(key.data(), key.size()).toUpper(), cut.toUtf8()});
    if (cut.size() < value.size())
        r.fields.append({"CONFIGVELMIC_" + QByteArray(key.data(), key.size()).toUpper() + "_LENGTH",
                         QByteArray::number(value.size())});
}

// A save's records: one per change, all with the save's id.
QList<LogRecord> recordsOf(const QList<Change> &changes, const QString &origin)
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString user = changingAccount(), login = loginName();
    QList<LogRecord> records;
    records.reserve(changes.size());
    for (const Change &c : changes) {
        LogRecord r;
        QString line = QStringLiteral("save=%1 origin=%2").arg(id, origin);
        r.fields = {{"CONFIGVELMIC_SAVE", id.toLatin1()}, {"CONFIGVELMIC_ORIGIN", origin.toUtf8()}};
        const auto pair = [&](const char *key, const QString &value, qsizetype limit) {
            if (value.isNull())
                return;
            appendPair(line, QLatin1StringView(key), value, limit);
            appendField(r, QLatin1StringView(key), value, limit);
        };
        pair("user", user, kLoggedNameLength);
        pair("login", login, kLoggedNameLength);
        pair("place", c.place, kLoggedNameLength);
        pair("item", c.item, kLoggedNameLength);
        if (c.secret) {
            const QString what = c.before.isNull() ? QStringLiteral("set")
                                 : c.after.isNull() ? QStringLiteral("removed")
                                                    : QStringLiteral("changed");
            line += QStringLiteral(" secret=") + what;
            r.fields.append({"CONFIGVELMIC_SECRET", what.toLatin1()});
        } else {
            pair("before", c.before, kLoggedValueLength);
            pair("after", c.after, kLoggedValueLength);
        }
        r.message = line.toUtf8();
        records << std::move(r);
    }
    return records;
}

void record(const QList<Change> &changes, const QString &origin)
{
    if (changes.isEmpty())
        return;
    const QString why = changerecord_detail::sendToLog(recordsOf(changes, origin));
    if (!why.isEmpty() && g_recordLost)
        g_recordLost(why);
}

} // namespace

QString describeChange(const Change &c)
{
    QString what;
    if (c.secret)
        what = c.before.isNull() ? QStringLiteral("set") : c.after.isNull() ? QStringLiteral("removed")
                                                                            : QStringLiteral("changed");
    else
        what = shownValue(c.before) + QStringLiteral(" -> ") + shownValue(c.after);
    return QStringLiteral("%1 %2: %3").arg(shownName(c.place), shownName(c.item), what);
}

void setChangeOrigin(const QString &origin) { g_origin = origin; }

RecordedAs::RecordedAs(const QString &origin) : m_outer(std::exchange(t_origin, origin)) {}

RecordedAs::~RecordedAs() { t_origin = m_outer; }

void setRecordLostHandler(void (*handler)(const QString &why)) { g_recordLost = handler; }

void recordChanges(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return;
    if (t_held) {
        t_held->m_changes += changes;
        return;
    }
    record(changes, currentOrigin());
}

HeldChanges::HeldChanges() : m_outer(t_held), m_origin(currentOrigin()) { t_held = this; }

HeldChanges::~HeldChanges()
{
    if (t_held == this)
        t_held = m_outer;
}

void HeldChanges::commit()
{
    if (t_held == this)
        t_held = m_outer;
    const QList<Change> changes = std::exchange(m_changes, {});
    if (t_held)
        t_held->m_changes += changes; // part of the outer save
    else
        record(changes, m_origin);
}

QList<Change> HeldChanges::release()
{
    if (t_held == this)
        t_held = m_outer;
    return std::exchange(m_changes, {});
}

} // namespace velmic
