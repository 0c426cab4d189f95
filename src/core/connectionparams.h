#pragma once
#include <QString>
#include <QStringList>

namespace velmic {

// The parameters of one database connection as an ordered list of
// "Name=Value" entries, the way a connection definition holds them. Names
// compare without regard to case; the first entry of a name wins.
class ConnectionParams {
public:
    ConnectionParams() = default;
    ConnectionParams(QStringList entries) : m_entries(std::move(entries)) {}

    void clear() { m_entries.clear(); }
    void add(const QString &name, const QString &value) { m_entries << name + u'=' + value; }
    // The value of the first entry called name; empty when there is none.
    QString value(const QString &name) const
    {
        for (const QString &p : m_entries) {
            const qsizetype eq = p.indexOf(u'=');
            if (eq >= 0 && QStringView(p).left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return p.mid(eq + 1);
        }
        return {};
    }
    const QStringList &entries() const { return m_entries; }

    friend bool operator==(const ConnectionParams &, const ConnectionParams &) = default;

private:
    QStringList m_entries;
};

} // namespace velmic
