#include "core/changerecord.h"
#include "core/changerecord_platform.h"

namespace velmic {

namespace {

thread_local HeldChanges *t_held = nullptr;

QString shown(const QString &v)
{
    return v.isNull() ? QStringLiteral("(none)") : QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

QString describeChange(const Change &c)
{
    QString what;
    if (c.secret)
        what = c.before.isNull() ? QStringLiteral("set") : c.after.isNull() ? QStringLiteral("removed")
                                                                            : QStringLiteral("changed");
    else
        what = shown(c.before) + QStringLiteral(" -> ") + shown(c.after);
    return QStringLiteral("%1 %2: %3").arg(c.place, c.item, what);
}

void recordChanges(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return;
    if (t_held) {
        t_held->m_changes += changes;
        return;
    }
    const QString login = changingLogin();
    QList<QByteArray> lines;
    for (const Change &c : changes) {
        // One line each: a value's own line breaks would split the record.
        QString line = QStringLiteral("user=%1 changed %2").arg(login, describeChange(c));
        line.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        lines << line.toUtf8();
    }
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
