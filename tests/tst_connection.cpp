#include "configdb/dbconnection.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QSqlQuery>
#include <QTest>

using namespace velmic;

class TestConnection : public QObject {
    Q_OBJECT
private:
    // A Firebird payroll database with a Thai company record.
    static QString makePayroll(const TempProgramDir &p)
    {
        const QString path = p.root() + QStringLiteral("payroll/PAY.fdb");
        TempProgramDir::makeEmptyDatabase(path);
        DbCheck db(path);
        db.exec(QStringLiteral("create table COMPANYINFO (CMPNY_TCOMPANYNAME varchar(100), CMPNY_ECOMPANYNAME varchar(100))"));
        db.exec(QStringLiteral("insert into COMPANYINFO values ('บริษัท ทดสอบ จำกัด', 'Test Co')"));
        return path;
    }

private slots:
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
        QTest::newRow("braces doubled")
            << QStringList{"Database=PAY", "Password=x}y{", "User_Name=sa", "Server=db1"}
            << d + "SERVER=db1;DATABASE=PAY;UID=sa;PWD={x}}y{};TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("server with port and equals")
            << QStringList{"Database=a=b", "Server=host,1433"}
            << d + "SERVER={host,1433};DATABASE={a=b};UID=;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("edge blanks kept") << QStringList{"Database= PAY ", "Server=s"}
                                          << d + "SERVER=s;DATABASE={ PAY };UID=;PWD=;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("os sign-in") << QStringList{"Database=PAY", "Server=s", "OSAuthent=Yes", "User_Name=x"}
                                    << d + "SERVER=s;DATABASE=PAY;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("close-brace semicolon refused") << QStringList{"Database=PAY", "Password=a};b"} << QString();
        QTest::newRow("line break refused") << QStringList{"Database=PAY", "Password=a\nb"} << QString();
    }
    void odbcConnectionString()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, expected);
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, buildOdbcConnectionString(params, QStringLiteral("drv")));
        } else {
            QCOMPARE(buildOdbcConnectionString(params, QStringLiteral("drv")), expected);
        }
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
        p.writeFile(p.connDefsPath(), defs + QStringLiteral("[GOOD]\r\nDriverID=FB\r\nDatabase=%1\r\n").arg(pay).toUtf8());
        DbConnection con(QStringLiteral("t2"));
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("GOOD"));
        QVERIFY(con.connected());
        connectToDefinition(con, p.connDefsPath(), QStringLiteral("PAY"));
        QVERIFY(!con.connected());
        QCOMPARE(con.params(), params);
        // The next use reports the failure.
        try {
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

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
