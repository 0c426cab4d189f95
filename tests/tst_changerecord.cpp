#include "core/changerecord.h"
#include "core/language.h"
#include "settings/inifile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMultiMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using velmic::Change;

namespace {

// A log of the test's own: a bound datagram socket that the change record is
// pointed at, read only when the test says so. Its queue holds a few lines,
// as a log daemon's does.
class LogSocket {
public:
    enum class State { Listening, Refusing, Missing };
    enum class Kind { Syslog, Journal };

    explicit LogSocket(State state = State::Listening, Kind kind = Kind::Syslog)
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("log")));
        qputenv(kind == Kind::Syslog ? "VELMIC_SYSLOG_SOCKET" : "VELMIC_JOURNAL_SOCKET", path);
        if (state == State::Missing)
            return;
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
            qFatal("cannot bind %s: %s", path.constData(), std::strerror(errno));
        // The name stays, with nobody behind it.
        if (state == State::Refusing) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LogSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LogSocket(const LogSocket &) = delete;
    LogSocket &operator=(const LogSocket &) = delete;

    // The lines already there, without waiting for more.
    QList<QByteArray> waiting() const
    {
        QList<QByteArray> got;
        for (QByteArray d; !(d = receive(0)).isNull();)
            got << d;
        return got;
    }
    // The next line; null when none comes within a few seconds.
    QByteArray next() const { return receive(5000); }

private:
    QByteArray receive(int waitMs) const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&p, 1, waitMs) != 1)
            return {};
        QByteArray buf(1 << 16, Qt::Uninitialized);
        const ssize_t n = ::recv(m_fd, buf.data(), size_t(buf.size()), MSG_DONTWAIT);
        return n < 0 ? QByteArray() : buf.first(n);
    }

    QTemporaryDir m_dir;
    int m_fd = -1;
};

// Each test names its own sockets; none of the system's.
void forgetLogSockets()
{
    qunsetenv("VELMIC_SYSLOG_SOCKET");
    qunsetenv("VELMIC_JOURNAL_SOCKET");
}

// What the record reported lost, from whichever thread recorded.
std::mutex g_lostMutex;
QStringList g_lost;
void noteLost(const QString &why)
{
    const std::lock_guard lock(g_lostMutex);
    g_lost << why;
}
QStringList takeLost()
{
    const std::lock_guard lock(g_lostMutex);
    return std::exchange(g_lost, {});
}

// What a syslog line says after its head, which is checked: facility user,
// level notice, a classic time stamp, the ident and this process.
QString loggedText(const QByteArray &datagram)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^<13>[A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d configvelmic\[(\d+)\]: )"));
    const QString line = QString::fromUtf8(datagram);
    const QRegularExpressionMatch m = head.match(line);
    if (!m.hasMatch() || m.captured(1).toLongLong() != QCoreApplication::applicationPid())
        return QStringLiteral("<no syslog head> ") + line;
    return line.mid(m.capturedLength());
}

// A record's line without its save id, which is checked: 32 hex digits.
QString withoutSaveId(const QString &line, QString *id = nullptr)
{
    static const QRegularExpression save(QStringLiteral(R"(^save=([0-9a-f]{32}) )"));
    const QRegularExpressionMatch m = save.match(line);
    if (!m.hasMatch())
        return QStringLiteral("<no save id> ") + line;
    if (id)
        *id = m.captured(1);
    return line.mid(m.capturedLength());
}

// The record of a change made by this test, after its save id.
QString recorded(const QString &rest, const QString &origin = QStringLiteral("window"))
{
    return QStringLiteral(R"(origin=%1 user="%2" login="%3" %4)")
        .arg(origin, velmic::changingAccount(), velmic::loginName(), rest);
}

// The journal's native datagram, field by field.
QMultiMap<QByteArray, QByteArray> journalFields(const QByteArray &d)
{
    QMultiMap<QByteArray, QByteArray> fields;
    qsizetype at = 0;
    while (at < d.size()) {
        const qsizetype end = d.indexOf('\n', at), eq = d.indexOf('=', at);
        if (end < 0)
            return {{"<broken>", d}};
        if (eq >= 0 && eq < end) {
            fields.insert(d.mid(at, eq - at), d.mid(eq + 1, end - eq - 1));
            at = end + 1;
            continue;
        }
        const QByteArray name = d.mid(at, end - at);
        quint64 n = 0;
        for (int i = 7; i >= 0; --i)
            n = (n << 8) | quint8(d[end + 1 + i]);
        fields.insert(name, d.mid(end + 9, qsizetype(n)));
        at = end + 9 + qsizetype(n) + 1;
    }
    return fields;
}

const QString kPlace = QStringLiteral("velmic.ini [program]");

} // namespace

class ChangeRecordTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        velmic::useLanguage(velmic::Language::English);
        velmic::setRecordLostHandler(noteLost);
    }
    void init()
    {
        forgetLogSockets();
        takeLost();
    }

    // A log that has stopped reading, or is not there, holds a save up only
    // briefly: the lines that fit go in whole, the rest are dropped, and
    // what went nowhere is said.
    void aLogThatDoesNotReadHoldsNothingUp_data()
    {
        QTest::addColumn<LogSocket::State>("state");
        QTest::newRow("never read") << LogSocket::State::Listening;
        QTest::newRow("refusing") << LogSocket::State::Refusing;
        QTest::newRow("missing") << LogSocket::State::Missing;
    }
    void aLogThatDoesNotReadHoldsNothingUp()
    {
        QFETCH(LogSocket::State, state);
        const LogSocket log(state);
        // Long values, cut in the log, make every line a large one.
        QList<Change> changes;
        for (int i = 0; i < 200; ++i)
            changes << Change{kPlace, QStringLiteral("key%1").arg(i), QString(), QString(2000, u'v')};

        const auto done = std::make_shared<std::atomic<bool>>(false);
        // Detached: should it hang, the test fails instead of hanging with it.
        std::thread([changes, done] {
            velmic::recordChanges(changes);
            *done = true;
        }).detach();
        QTRY_VERIFY(*done);

        const QList<QByteArray> arrived = log.waiting();
        if (state == LogSocket::State::Listening) {
            QVERIFY(!arrived.isEmpty());
            QVERIFY2(arrived.size() < changes.size(), "the log took every line: nothing was held up");
        }
        const QStringList lost = takeLost();
        QCOMPARE(lost.size(), 1);
        QVERIFY2(lost[0].contains(state == LogSocket::State::Listening ? QStringLiteral("of 200") : QStringLiteral("no system log")),
                 qPrintable(lost[0]));
        const QString value = QLatin1Char('"') + QString(512, u'v') + QStringLiteral("\" after_length=2000");
        QString firstId;
        for (qsizetype i = 0; i < arrived.size(); ++i) {
            QString id;
            QCOMPARE(withoutSaveId(loggedText(arrived[i]), &id),
                     recorded(QStringLiteral(R"(place="%1" item="key%2" after=%3)").arg(kPlace).arg(i).arg(value)));
            if (i == 0)
                firstId = id;
            QCOMPARE(id, firstId); // one save
        }
    }

    // A change reads the same printed and logged; no value can put a control
    // character into either, or pass for more than one value, and a long one
    // is cut in the log, saying so, rather than losing its line.
    void aChangeIsShownSafely_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("logged");

        const QString k = QStringLiteral("name");
        auto row = [&](const char *name, const QString &item, const QString &value, const QString &shown,
                       const QString &logged = {}) {
            QTest::newRow(name) << item << value << false
                                << QStringLiteral("%1 %2: \"old\" -> %3").arg(kPlace, item, shown)
                                << QStringLiteral(R"(place="%1" item="%2" before="old" after=%3)")
                                       .arg(kPlace, item, logged.isEmpty() ? shown : logged);
        };
        row("ESC", k, QStringLiteral("a\x1b[31mb"), QStringLiteral("\"a\\x1b[31mb\""));
        row("BEL", k, QStringLiteral("\a"), QStringLiteral(R"("\x07")"));
        row("NUL", k, QString(QChar(0)) + u'z', QStringLiteral(R"("\x00z")"));
        row("DEL", k, QStringLiteral("\x7f"), QStringLiteral(R"("\x7f")"));
        row("C1 CSI", k, QString(QChar(0x9b)) + u'm', QStringLiteral(R"("\u009bm")"));
        row("line breaks, tab", k, QStringLiteral("a\nb\r\tc"), QStringLiteral(R"("a\nb\r\tc")"));
        row("quotes", k, QStringLiteral(R"(Demo "Co" -> Ltd)"), QStringLiteral("\"Demo \\\"Co\\\" -> Ltd\""));
        row("key=value inside", k, QStringLiteral(R"(x" after="forged)"), QStringLiteral("\"x\\\" after=\\\"forged\""));
        row("backslash", k, QStringLiteral(R"(C:\new)"), QStringLiteral(R"("C:\\new")"));
        row("Thai, unchanged", k, QStringLiteral("บริษัท หนึ่ง"), QStringLiteral("\"บริษัท หนึ่ง\""));
        QTest::newRow("removed") << k << QString() << false << kPlace + QStringLiteral(" name: \"old\" -> (none)")
                                 << QStringLiteral(R"(place="%1" item="name" before="old")").arg(kPlace);
        QTest::newRow("password") << QStringLiteral("Password") << QStringLiteral("\x1bsecret") << true
                                  << kPlace + QStringLiteral(" Password: changed")
                                  << QStringLiteral(R"(place="%1" item="Password" secret=changed)").arg(kPlace);
        const QString big(1 << 20, u'a');
        row("1 MB", k, big, QLatin1Char('"') + big + QLatin1Char('"'),
            QStringLiteral("\"%1\" after_length=1048576").arg(QString(512, u'a')));
        // Names come from files too.
        QTest::newRow("control in a key") << QStringLiteral("na\x1bme") << QStringLiteral("v") << false
                                          << kPlace + QStringLiteral(R"( na\x1bme: "old" -> "v")")
                                          << QStringLiteral(R"(place="%1" item="na\x1bme" before="old" after="v")")
                                                 .arg(kPlace);
    }
    void aChangeIsShownSafely()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(bool, secret);
        QFETCH(QString, printed);
        QFETCH(QString, logged);
        const Change c{kPlace, item, QStringLiteral("old"), value, secret};

        const QString shown = velmic::describeChange(c);
        QVERIFY2(shown == printed, qPrintable(shown.left(300)));

        const LogSocket log;
        velmic::recordChanges({c});
        const QByteArray datagram = log.next();
        QVERIFY2(!datagram.isNull(), "no line arrived");
        // A syslog daemon's default record limit.
        QVERIFY(datagram.size() < 8 * 1024);
        QCOMPARE(withoutSaveId(loggedText(datagram)), recorded(logged));
        QCOMPARE(takeLost(), QStringList());
    }

    // The journal, where it runs, is preferred, and keeps each part of a
    // record as a field of its own, the values as they are; the lines of one
    // save share an id that no other save has, and say what made them.
    void theJournalKeepsEachPartAsAField()
    {
        const LogSocket journal(LogSocket::State::Listening, LogSocket::Kind::Journal);
        const LogSocket syslog(LogSocket::State::Listening, LogSocket::Kind::Syslog);
        {
            velmic::HeldChanges save;
            velmic::recordChanges({Change{kPlace, QStringLiteral("port"), QStringLiteral("80"), QStringLiteral("8080")}});
            velmic::recordChanges({Change{QStringLiteral("VELMICCONFIG slot 1"), QStringLiteral("VMC_DISPLAYNAME"),
                                          QString(), QStringLiteral("two\nlines \"quoted\"")},
                                   Change{QStringLiteral("FDConnectionDefs.ini [PAY]"), QStringLiteral("Password"),
                                          QStringLiteral("old"), QStringLiteral("new"), true}});
            QVERIFY(journal.waiting().isEmpty()); // held until the save is done
            save.commit();
        }
        {
            const velmic::RecordedAs import(QStringLiteral("import"));
            velmic::recordChanges({Change{kPlace, QStringLiteral("port"), QStringLiteral("8080"), QStringLiteral("81")}});
        }
        QList<QMultiMap<QByteArray, QByteArray>> records;
        for (int i = 0; i < 4; ++i) {
            const QByteArray d = journal.next();
            QVERIFY2(!d.isNull(), "a record did not arrive");
            records << journalFields(d);
        }
        QVERIFY(syslog.waiting().isEmpty());
        QCOMPARE(takeLost(), QStringList());

        for (const auto &r : std::as_const(records)) {
            QCOMPARE(r.value("SYSLOG_IDENTIFIER"), QByteArray("configvelmic"));
            QCOMPARE(r.value("PRIORITY"), QByteArray("5"));
            QCOMPARE(r.value("MESSAGE_ID").size(), 32);
            QCOMPARE(r.value("CONFIGVELMIC_USER"), velmic::changingAccount().toUtf8());
            // The message is the line syslog would have had.
            QCOMPARE(QString::fromUtf8(r.value("MESSAGE")).left(5), QStringLiteral("save="));
            QVERIFY(r.value("MESSAGE").contains("origin=" + r.value("CONFIGVELMIC_ORIGIN")));
        }
        QCOMPARE(records[0].value("CONFIGVELMIC_SAVE"), records[1].value("CONFIGVELMIC_SAVE"));
        QCOMPARE(records[1].value("CONFIGVELMIC_SAVE"), records[2].value("CONFIGVELMIC_SAVE"));
        QVERIFY(records[3].value("CONFIGVELMIC_SAVE") != records[0].value("CONFIGVELMIC_SAVE"));
        QCOMPARE(records[0].value("CONFIGVELMIC_ORIGIN"), QByteArray("window"));
        QCOMPARE(records[3].value("CONFIGVELMIC_ORIGIN"), QByteArray("import"));

        QCOMPARE(records[0].value("CONFIGVELMIC_BEFORE"), QByteArray("80"));
        QCOMPARE(records[0].value("CONFIGVELMIC_AFTER"), QByteArray("8080"));
        // A new value: no before at all; the line break kept in the field,
        // escaped in the message.
        QVERIFY(!records[1].contains("CONFIGVELMIC_BEFORE"));
        QCOMPARE(records[1].value("CONFIGVELMIC_AFTER"), QStringLiteral("two\nlines \"quoted\"").toUtf8());
        QVERIFY(records[1].value("MESSAGE").endsWith("after=\"two\\nlines \\\"quoted\\\"\""));
        QCOMPARE(records[2].value("CONFIGVELMIC_SECRET"), QByteArray("changed"));
        for (const QByteArray &field : {QByteArray("CONFIGVELMIC_BEFORE"), QByteArray("CONFIGVELMIC_AFTER")})
            QVERIFY(!records[2].contains(field));
        QVERIFY(!records[2].value("MESSAGE").contains("new"));
    }

    // Where the record goes: the journal first, then syslog, and when
    // neither takes it the save's record is reported lost.
    void whereTheRecordGoes_data()
    {
        using S = LogSocket::State;
        QTest::addColumn<LogSocket::State>("journal");
        QTest::addColumn<LogSocket::State>("syslog");
        QTest::addColumn<QString>("arrivesIn"); // "journal", "syslog" or "" (lost)
        QTest::newRow("no journal") << S::Missing << S::Listening << QStringLiteral("syslog");
        QTest::newRow("journal refusing") << S::Refusing << S::Listening << QStringLiteral("syslog");
        QTest::newRow("both refusing") << S::Refusing << S::Refusing << QString();
        QTest::newRow("none") << S::Missing << S::Missing << QString();
    }
    void whereTheRecordGoes()
    {
        QFETCH(LogSocket::State, journal);
        QFETCH(LogSocket::State, syslog);
        QFETCH(QString, arrivesIn);
        const LogSocket journalLog(journal, LogSocket::Kind::Journal);
        const LogSocket syslogLog(syslog, LogSocket::Kind::Syslog);
        velmic::recordChanges({Change{kPlace, QStringLiteral("port"), QStringLiteral("80"), QStringLiteral("8080")}});
        const QStringList lost = takeLost();
        if (arrivesIn.isEmpty()) {
            QCOMPARE(lost.size(), 1);
            QVERIFY2(lost[0].contains(QStringLiteral("no system log")), qPrintable(lost[0]));
            return;
        }
        QCOMPARE(lost, QStringList());
        const QByteArray line = syslogLog.next();
        QCOMPARE(withoutSaveId(loggedText(line)),
                 recorded(QStringLiteral(R"(place="%1" item="port" before="80" after="8080")").arg(kPlace)));
    }

    // What a save from one version of a file to another changed, as the log
    // records it: each key of the new version that is new or differs (its
    // value or the spelling of its names), in the new file's order, then each
    // one gone, in the old file's order. Only the first section of a name and
    // the first line of a key count, as the reader sees them.
    void changesBetweenVersions_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("changes");

        QTest::newRow("key added") << QByteArray("[a]\nk=1\n") << QByteArray("[a]\nk=1\nn=2\n")
                                   << QStringList{R"(f.ini [a] n: (none) -> "2")"};
        QTest::newRow("key removed") << QByteArray("[a]\nk=1\nn=2\n") << QByteArray("[a]\nk=1\n")
                                     << QStringList{R"(f.ini [a] n: "2" -> (none))"};
        QTest::newRow("value changed") << QByteArray("[a]\r\nk=1\r\n") << QByteArray("[a]\r\nk=2\r\n")
                                       << QStringList{R"(f.ini [a] k: "1" -> "2")"};
        QTest::newRow("quotes and blanks only") << QByteArray("[a]\nk=1\n") << QByteArray("[ a ]\n  k = \"1\"\n")
                                                << QStringList{};
        QTest::newRow("key case") << QByteArray("[a]\nk=1\n") << QByteArray("[a]\nK=1\n")
                                  << QStringList{R"(f.ini [a] K: "1" -> "1")"};
        QTest::newRow("section case") << QByteArray("[a]\nk=1\n") << QByteArray("[A]\nk=1\n")
                                      << QStringList{R"(f.ini [A] k: "1" -> "1")"};
        // Only a to z compare without case.
        QTest::newRow("case beyond a-z") << QByteArray("[\xc3\xa9]\nk=1\n") << QByteArray("[\xc3\x89]\nk=1\n")
                                         << QStringList{QStringLiteral(R"(f.ini [É] k: (none) -> "1")"),
                                                        QStringLiteral(R"(f.ini [é] k: "1" -> (none))")};
        QTest::newRow("section removed") << QByteArray("[a]\nk=1\n[b]\nx=1\ny=2\n[c]\nz=3\n")
                                         << QByteArray("[a]\nk=1\n[c]\nz=3\n")
                                         << QStringList{R"(f.ini [b] x: "1" -> (none))", R"(f.ini [b] y: "2" -> (none))"};
        QTest::newRow("later duplicates ignored") << QByteArray("[a]\nk=1\nk=5\n[b]\n[A]\nk=2\n")
                                                  << QByteArray("[a]\nk=1\nk=6\n[b]\n[A]\nk=3\nn=4\n")
                                                  << QStringList{};
        QTest::newRow("several, in order") << QByteArray("[a]\nx=1\ny=2\n[b]\nz=3\n")
                                           << QByteArray("[b]\nz=4\nw=5\n[a]\ny=2\n")
                                           << QStringList{R"(f.ini [b] z: "3" -> "4")", R"(f.ini [b] w: (none) -> "5")",
                                                          R"(f.ini [a] x: "1" -> (none))"};
        QTest::newRow("passwords") << QByteArray("[a]\nPassword=p\n[b]\npassword=q\n")
                                   << QByteArray("[a]\nPassword=r\n[c]\nPASSWORD=s\n")
                                   << QStringList{"f.ini [a] Password: changed", "f.ini [c] PASSWORD: set",
                                                  "f.ini [b] password: removed"};
    }
    void changesBetweenVersions()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, changes);
        QStringList found;
        for (const Change &c : velmic::IniFile::changesBetween(QStringLiteral("f.ini"), before, after))
            found << velmic::describeChange(c);
        QCOMPARE(found, changes);
    }
};

QTEST_GUILESS_MAIN(ChangeRecordTest)
#include "tst_changerecord.moc"
