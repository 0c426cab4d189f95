/*
 * Tests the database connection layer: how ODBC connection strings are built from definition
 * parameters, that user, password and database reach a SQL Server login exactly as given, that
 * values the driver could misread are refused before any network contact, and how Firebird
 * definitions connect, fail and report. A local thread plays the server side of the SQL Server
 * handshake just far enough to capture the LOGIN7 packet, so the test can compare what the client
 * sent with what it was given. Firebird cases build a payroll database in a temporary program
 * directory and write connection definition files beside it. Failures are checked both as thrown
 * Error values and as the closed state they leave behind.
 */
#include "configdb/dbconnection.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtEndian>

using namespace velmic;

namespace {

// A stand-in SQL Server on loopback, in a thread of its own since connecting
// blocks the test's thread: takes one client, answers its PRELOGIN with
// "encryption not supported", reads its LOGIN7 packet and hangs up, so the
// connect fails at once. What the login carried is what the server would
// have been asked to check.
class LoginCapture : public QThread {
public:
    // received is set only when the login message reached the fixed part size; the three strings
    // stay empty otherwise.
    struct Login {
        bool received = false;
        QString user, password, database;
    };

    // The constructor starts the thread and blocks on the semaphore until run() has set m_port, so
    // port() never hands a caller the initial zero.
    LoginCapture()
    {
        start();
        m_ready.acquire();
    }
    // Joining here keeps the thread from outliving the members that run() writes.
    ~LoginCapture() override { wait(); }
    quint16 port() const { return m_port; }
    // Waits for the client to be done.
    Login login()
    {
        // wait() joins the thread, so m_login is read only after run() has finished with it; a
        // client that never connects yields received false once the accept wait runs out.
        wait();
        return m_login;
    }

protected:
    void run() override
    {
        // The server lives on this thread's stack, so it and the accepted socket are created, used
        // and destroyed in the thread that owns them.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        // Longer than the login timeout: a client that does not come has failed.
        if (!server.waitForNewConnection((DbConnection::LoginTimeoutSeconds + 1) * 1000))
            return;
        // The accepted socket is a child of the server and goes with it when run() returns.
        QTcpSocket *client = server.nextPendingConnection();
        // An empty first message means the PRELOGIN never arrived or was cut short; the client is
        // then left to its own timeout.
        if (readMessage(*client).isEmpty())
            return;
        client->write(preloginAnswer());
        client->waitForBytesWritten(kWaitMs);
        const QByteArray login = readMessage(*client);
        // A login shorter than the fixed part cannot hold the offset table that text() reads, so
        // nothing is recorded and received stays false.
        if (login.size() >= kFixedLoginPart) {
            m_login.received = true;
            m_login.user = text(login, kUserAt);
            m_login.password = text(login, kPasswordAt, true);
            m_login.database = text(login, kDatabaseAt);
        }
        // abort() drops the connection without a reply, which is what makes the client's connect
        // throw right after it sends the login.
        client->abort();
    }

private:
    // Bounds each wait for more bytes, so a stalled client ends readMessage instead of blocking
    // the thread.
    static constexpr int kWaitMs = 3000;
    // Each TDS packet starts with this 8-byte header; bytes 2 and 3 hold the big-endian packet
    // length, header included.
    static constexpr int kHeader = 8;
    // LOGIN7: offset and length (in UTF-16 units) of each text, from the
    // start of the message.
    static constexpr int kUserAt = 40;
    static constexpr int kPasswordAt = 44;
    static constexpr int kDatabaseAt = 68;
    // The fixed part covers every offset and length pair read here, the last of which ends at byte
    // 72.
    static constexpr int kFixedLoginPart = 94;

    // The payload of one message, which may span packets.
    static QByteArray readMessage(QTcpSocket &s)
    {
        // buf may hold bytes beyond the current packet; remove() below keeps them for the next
        // round.
        QByteArray payload, buf;
        for (;;) {
            while (buf.size() < kHeader && s.waitForReadyRead(kWaitMs))
                buf += s.readAll();
            if (buf.size() < kHeader)
                return {};
            // The length counts the header, so a 60-byte packet carries 52 payload bytes.
            const int length = qFromBigEndian<quint16>(buf.constData() + 2);
            while (buf.size() < length && s.waitForReadyRead(kWaitMs))
                buf += s.readAll();
            // A length below the header size would give mid and remove a negative count, so such a
            // packet ends the read as a failure.
            if (length < kHeader || buf.size() < length)
                return {};
            // Bit 0 of the status byte marks the message's last packet; earlier payloads are
            // appended in order until it appears.
            const bool last = uchar(buf[1]) & 0x01;
            payload += buf.mid(kHeader, length - kHeader);
            buf.remove(0, length);
            if (last)
                return payload;
        }
    }

    // A server version and "encryption not supported", so the login follows
    // in the clear.
    static QByteArray preloginAnswer()
    {
        // Two 5-byte option entries and the 0xff terminator take 11 bytes, which is why the
        // version data starts at 11 and, after its 6 bytes, the encryption byte sits at 17.
        const QByteArray options = QByteArray::fromHex("00000b0006" // VERSION at 11, 6 bytes
                                                       "0100110001" // ENCRYPTION at 17, 1 byte
                                                       "ff"
                                                       "0f0007d00000" // 15.0.2000
                                                       "02"); // ENCRYPT_NOT_SUP
        // The length bytes are zero here and are filled in on the next line.
        QByteArray packet = QByteArray::fromHex("0401000000000100"); // reply, last packet
        // The options come to 18 bytes, so the packet length written is 8 + 18 = 26.
        qToBigEndian<quint16>(quint16(kHeader + options.size()), packet.data() + 2);
        return packet + options;
    }

    // The password is sent with each byte's halves swapped and XORed with 0xA5.
    static QString text(const QByteArray &login, int at, bool obfuscated = false)
    {
        // The offset is counted from the start of the LOGIN7 payload, the same base as login, so
        // it indexes login directly.
        const int offset = qFromLittleEndian<quint16>(login.constData() + at);
        const int units = qFromLittleEndian<quint16>(login.constData() + at + 2);
        // Each UTF-16 unit is two bytes, so the byte count is twice the unit count.
        QByteArray bytes = login.mid(offset, units * 2);
        if (obfuscated)
            for (char &c : bytes) {
                // XOR first, then swap the halves, reverses the client's order of steps; a sent
                // byte 0x86 becomes 0x23 after the XOR and 0x32, the character 2, after the swap.
                const uchar b = uchar(c) ^ 0xA5;
                c = char((b << 4) | (b >> 4));
            }
        // An odd byte count loses its last byte to the division.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }

    // Released once by run() after listening starts; the constructor's acquire pairs with it.
    QSemaphore m_ready;
    quint16 m_port = 0;
    Login m_login;
};

// The port follows a comma inside Server, the host,port form the connection string rows show
// passing through unchanged.
ConnectionParams sqlServerParams(quint16 port, const QString &database, const QString &user, const QString &password)
{
    return QStringList{"DriverID=MSSQL", QStringLiteral("Server=127.0.0.1,%1").arg(port), "Database=" + database,
                       "User_Name=" + user, "Password=" + password};
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private:
    // A Firebird payroll database with a Thai company record.
    static QString makePayroll(const TempProgramDir &p)
    {
        const QString path = p.root() + QStringLiteral("payroll/PAY.fdb");
        makePayrollDatabase(path, QStringLiteral("บริษัท ทดสอบ จำกัด"), QStringLiteral("Test Co"));
        return path;
    }

private slots:
    // The rows show values holding a semicolon wrapped in braces, a leading open brace doubled
    // inside braces, other braces left bare, empty user and password still written as UID= and
    // PWD=, and the output order fixed whatever the input order.
    void odbcConnectionString_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString d = QStringLiteral("DRIVER=drv;");
        QTest::newRow("plain") << QStringList{"DriverID=MSSQL", "Database=PAY", "User_Name=sa", "Password=pw", "Server=db1"}
                               << d + "SERVER=db1;DATABASE=PAY;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("semicolon cannot add a key")
            << QStringList{"Database=PAY", "Password=a;UID=root", "User_Name=sa", "Server=db1"}
            << d + "SERVER=db1;DATABASE=PAY;UID=sa;PWD={a;UID=root};TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("braces go as they are")
            << QStringList{"Database=PAY", "Password=x}y{", "User_Name=sa", "Server=db1"}
            << d + "SERVER=db1;DATABASE=PAY;UID=sa;PWD=x}y{;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("leading open brace braced")
            << QStringList{"Database=PAY", "Password={a", "User_Name=sa", "Server=db1"}
            << d + "SERVER=db1;DATABASE=PAY;UID=sa;PWD={{a};TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("server with port and equals")
            << QStringList{"Database=a=b", "Server=host,1433"}
            << d + "SERVER=host,1433;DATABASE=a=b;UID=;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("edge blanks kept") << QStringList{"Database= PAY ", "Server=s"}
                                          << d + "SERVER=s;DATABASE= PAY ;UID=;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;";
        // OSAuthent=Yes replaces UID and PWD with Trusted_Connection=Yes, and the given user name
        // is dropped.
        QTest::newRow("os sign-in") << QStringList{"Database=PAY", "Server=s", "OSAuthent=Yes", "User_Name=x"}
                                    << d + "SERVER=s;DATABASE=PAY;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;";
        // Refused rows: a value holding a close brace with a semicolon, or a control character.
        QTest::newRow("close-brace semicolon refused") << QStringList{"Database=PAY", "Password=a};b"} << QString();
        QTest::newRow("close brace in braces refused") << QStringList{"Database=PAY", "Password=a;b}"} << QString();
        QTest::newRow("line break refused") << QStringList{"Database=PAY", "Password=a\nb"} << QString();
    }
    void odbcConnectionString()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, expected);
        // An empty expected string stands for a refusal, checked as a thrown Error.
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, buildOdbcConnectionString(params, QStringLiteral("drv")));
        } else {
            QCOMPARE(buildOdbcConnectionString(params, QStringLiteral("drv")), expected);
        }
    }

    // What FreeTDS puts in the login packet is what the definition holds, for
    // the user, the password and the database alike. (A user name with a
    // backslash is FreeTDS's DOMAIN\user Windows sign-in, whose login carries no user
    // or password: not a case of quoting.)
    void hostileValuesArriveAsTheyAre_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "plain";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("semicolon and a key") << "a;UID=root";
        QTest::newRow("semicolon alone") << ";";
        QTest::newRow("semicolon at the end") << "a;";
        QTest::newRow("equals") << "a=b";
        QTest::newRow("equals alone") << "=";
        QTest::newRow("close brace alone") << "}";
        QTest::newRow("close brace at the end") << "a}";
        QTest::newRow("close brace first") << "}a";
        QTest::newRow("doubled close brace") << "a}}b";
        QTest::newRow("doubled close brace alone") << "}}";
        QTest::newRow("close brace then a key") << "a}PWD=zz";
        QTest::newRow("braces both ways") << "x}y{";
        QTest::newRow("open brace alone") << "{";
        QTest::newRow("open brace first") << "{a";
        QTest::newRow("open brace inside") << "a{b";
        QTest::newRow("blank then braces") << " {a}";
        QTest::newRow("leading blank") << " lead";
        QTest::newRow("trailing blank") << "trail ";
        QTest::newRow("blanks at both edges") << " both ";
        QTest::newRow("inner blank") << "a b";
        QTest::newRow("punctuation") << "[x](y),?*!@%";
        QTest::newRow("quotes") << "'q\"";
        QTest::newRow("Thai") << "ไทย";
        QTest::newRow("Thai with semicolon and brace") << "ก;ข{";
    }
    void hostileValuesArriveAsTheyAre()
    {
        QFETCH(QString, value);
        LoginCapture server;
        DbConnection con(QStringLiteral("hostile"));
        // One value fills database, user and password at once, so a single run checks all three
        // login fields.
        con.setParams(sqlServerParams(server.port(), value, value, value));
        // The stand-in hangs up after the login.
        QVERIFY_THROWS_EXCEPTION(Error, con.connect());
        // Blocks until the server thread has finished reading the login.
        const LoginCapture::Login login = server.login();
        QVERIFY(login.received);
        QCOMPARE(login.user, value);
        QCOMPARE(login.password, value);
        QCOMPARE(login.database, value);
    }

    // Each cause is the part of the error text that names why the value is refused, matched as a
    // substring; the rows cover a close brace with a semicolon, a leading open brace, a .dsn
    // ending in any case and a control character.
    void valuesTheDriverCannotReadAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cause");
        QTest::newRow("close brace semicolon") << "a};b" << "\"};\"";
        QTest::newRow("close brace semicolon alone") << "};" << "\"};\"";
        QTest::newRow("semicolon and close brace") << "a;b}}" << "\"}\" พร้อมกับ \";\"";
        QTest::newRow("close brace, semicolon later") << "a}b;c" << "\"}\" พร้อมกับ \";\"";
        // Else the driver manager would load this library.
        QTest::newRow("close brace then a driver") << "a}DRIVER=/nonexistent.so;" << "\"}\" พร้อมกับ \";\"";
        QTest::newRow("in braces") << "{a}" << "ขึ้นต้นด้วย \"{\"";
        QTest::newRow("braces alone") << "{}" << "ขึ้นต้นด้วย \"{\"";
        QTest::newRow("file DSN") << "pay.dsn" << "\".dsn\"";
        QTest::newRow("file DSN, capitals") << "PAY.DSN" << "\".dsn\"";
        QTest::newRow("line break") << "a\nb" << "อักขระควบคุม";
    }
    void valuesTheDriverCannotReadAreRefused()
    {
        QFETCH(QString, value);
        QFETCH(QString, cause);
        // Listens only so that any connection reaching it can be detected at the end.
        QTcpServer server; // nothing may reach it
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Each field takes the bad value in turn while the other two hold plain ones, so the
        // message must name that field first.
        for (const QString &name : {QStringLiteral("Database"), QStringLiteral("User_Name"), QStringLiteral("Password")}) {
            DbConnection con(QStringLiteral("refused"));
            con.setParams(sqlServerParams(server.serverPort(), name == u"Database" ? value : QStringLiteral("PAY"),
                                          name == u"User_Name" ? value : QStringLiteral("sa"),
                                          name == u"Password" ? value : QStringLiteral("pw")));
            try {
                con.connect();
                QFAIL("no error raised");
            } catch (const Error &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("ค่า ") + name + u' '), qPrintable(e.message()));
                QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
            }
            // A refusal leaves the connection closed, not half open.
            QVERIFY(!con.connected());
        }
        // A zero wait that finds no client shows that none of the three attempts reached the
        // network.
        QVERIFY(!server.waitForNewConnection(0));
    }

    void firebirdDefinitionConnectsAndReadsThai()
    {
        TempProgramDir p;
        const QString pay = makePayroll(p);
        p.writeFile(p.connDefsPath(), QStringLiteral("[PAY]\r\nDriverID=FB\r\nDatabase=%1\r\nUser_Name=  \r\nPort=3050\r\n"
                                                     "CharacterSet=UTF8\r\n")
                                          .arg(pay)
                                          .toUtf8());
        DbConnection con(QStringLiteral("t1"));
        // The section is written as PAY and asked for as pay, so a successful connect shows that
        // section names match without case.
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("pay"));
        QVERIFY(con.connected());
        // Blank values and keys the tool does not know add nothing.
        QCOMPARE(con.params(), (QStringList{"DriverID=FB", "Database=" + pay, "CharacterSet=UTF8"}));
        QSqlQuery q(con.db());
        QVERIFY(q.exec(QStringLiteral("select CMPNY_TCOMPANYNAME from COMPANYINFO")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("บริษัท ทดสอบ จำกัด"));
    }

    void failedDefinitionsLeaveTheConnectionClosed_data()
    {
        QTest::addColumn<QByteArray>("defs");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing section") << QByteArray("[OTHER]\r\nDriverID=FB\r\n")
                                         << QStringList{"DriverID=", "Database="} << QString("driver");
        QTest::newRow("unknown driver") << QByteArray("[PAY]\r\nDriverID=ORA\r\nDatabase=x\r\n")
                                        << QStringList{"DriverID=ORA", "Database=x"} << QString("ORA");
        QTest::newRow("missing file") << QByteArray("[PAY]\r\nDriverID=FB\r\nDatabase=/nonexistent/x.fdb\r\n")
                                      << QStringList{"DriverID=FB", "Database=/nonexistent/x.fdb"} << QString();
    }
    void failedDefinitionsLeaveTheConnectionClosed()
    {
        QFETCH(QByteArray, defs);
        QFETCH(QStringList, params);
        QFETCH(QString, errorPart);
        TempProgramDir p;
        const QString pay = makePayroll(p);
        // The good section is appended after each row's bytes, so every bad section shares a file
        // with one that works.
        p.writeFile(p.connDefsPath(), defs + QStringLiteral("[GOOD]\r\nDriverID=FB\r\nDatabase=%1\r\n").arg(pay).toUtf8());
        DbConnection con(QStringLiteral("t2"));
        // Connecting the same object first to a good definition makes the later failure prove that
        // a failed reconnect closes what was open.
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("GOOD"));
        QVERIFY(con.connected());
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("PAY"));
        QVERIFY(!con.connected());
        // Even a missing section leaves the keys that were asked for, with empty values.
        QCOMPARE(con.params(), params);
        // The next use reports the failure.
        try {
            // connectToDefinition itself does not throw; the kept error is raised here. For the
            // missing-file row errorPart is empty, which any message contains.
            con.db();
            QFAIL("no error raised");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(errorPart, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    void silentServerDoesNotHang()
    {
        TempProgramDir p;
        // A server that accepts the connection and never answers: the kernel
        // completes the handshake while this thread is busy connecting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        p.writeFile(p.connDefsPath(), QStringLiteral("[SQL]\r\nDriverID=MSSQL\r\nServer=127.0.0.1,%1\r\nDatabase=PAY\r\n"
                                                     "User_Name=sa\r\nPassword=x\r\n")
                                          .arg(silent.serverPort())
                                          .toUtf8());
        DbConnection con(QStringLiteral("t3"));
        QElapsedTimer t;
        t.start();
        // This call does the waiting: the silent server holds the connection until the login
        // timeout ends it.
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("SQL"));
        QVERIFY(!con.connected());
        QVERIFY_THROWS_EXCEPTION(Error, con.db());
        // One login timeout, not two: the query's open does not wait again.
        QVERIFY2(t.elapsed() < (DbConnection::LoginTimeoutSeconds + 3) * 1000, qPrintable(QString::number(t.elapsed())));
    }

    void credentialsComeFromTheDefinition_data()
    {
        QTest::addColumn<QByteArray>("defs");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Without a file the user falls back to sysdba with an empty password; a section lacking
        // User_Name falls back the same way and its Password is not used, while the lowercase
        // section name still matches.
        QTest::newRow("no file") << QByteArray() << "sysdba" << "";
        QTest::newRow("section without user") << QByteArray("[VLMCWEB]\r\nPassword=x\r\n") << "sysdba" << "";
        QTest::newRow("user and password") << QByteArray("[vlmcweb]\r\nUser_Name=admin\r\nPassword=pw\r\n") << "admin" << "pw";
    }
    void credentialsComeFromTheDefinition()
    {
        QFETCH(QByteArray, defs);
        QFETCH(QString, user);
        QFETCH(QString, password);
        TempProgramDir p;
        if (!defs.isEmpty())
            p.writeFile(p.connDefsPath(), defs);
        const Credentials c = readConfigDbCredentials(p.connDefsPath());
        QCOMPARE(c.user, user);
        QCOMPARE(c.password, password);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
