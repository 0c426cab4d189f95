// The configuration database shared with the running service: through a real
// Firebird server that the test starts on loopback, the server set-up script,
// a start that a silent server cannot freeze, and the embedded file that only
// one process may open.
#include "app/definitionsdialog.h"
#include "app/fields.h"
#include "configdb/doctyperules.h"
#include "app/doctypetab.h"
#include "app/messageboxdialogs.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "configdb/configdb.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "support/childprocess.h"
#include "support/dbcheck.h"
#include "support/firebirdserver.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/sharedconfig.h"
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>

using namespace velmic;

namespace {

// A process that reads the configuration as the web service does: its own
// client connection through the server, held open while the tool works.
class ServiceReader {
public:
    // Starts isql-fb as a separate client, logged in with the given user and password and attached
    // to the alias vlmcweb on the test server, and keeps it attached for the object's life.
    ServiceReader(const FirebirdTestServer &srv, const QString &user, const QString &password)
    {
        m_isql.setProcessEnvironment(FirebirdTestServer::clientEnvironment(user, password));
        // Merged channels put error text into the same stream that ask reads, so a failed query
        // shows in its reply.
        m_isql.setProcessChannelMode(QProcess::MergedChannels);
        m_isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), srv.server() + QStringLiteral(":vlmcweb")});
        m_isql.waitForStarted();
        // List mode prints each column as its name followed by its value. attached, the N count
        // check and the ID pattern further on all look for that shape.
        ask(QStringLiteral("set list on;"));
    }
    // Ends the session and kills the client if it has not exited after 10 seconds, so a hung
    // client cannot outlive the test.
    ~ServiceReader()
    {
        m_isql.write("quit;\n");
        m_isql.closeWriteChannel();
        if (!m_isql.waitForFinished(10000))
            m_isql.kill();
    }
    // What a query in a new transaction of the same attachment returns.
    QString ask(const QString &sql)
    {
        // Drops earlier output still buffered, so the reply holds only this query's answer.
        m_isql.readAll();
        // The leading commit ends the transaction isql keeps open, so the query sees everything
        // others committed since the last ask. The trailing select prints its MARK column only
        // after the real query's output, which marks the reply complete.
        m_isql.write((QStringLiteral("commit; ") + sql + QStringLiteral("\nselect 'END' as MARK from rdb$database;\n"))
                         .toUtf8());
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Polls in 200 ms steps until MARK arrives or 20 seconds pass; on timeout the partial
        // output is returned and the caller's check fails on it.
        while (!out.contains("MARK") && t.elapsed() < 20000) {
            m_isql.waitForReadyRead(200);
            out += m_isql.readAll();
        }
        return QString::fromUtf8(out);
    }
    // True once a query runs in this attachment under the VELMIC user, meaning the login worked
    // and the attachment is alive.
    bool attached() { return ask(QStringLiteral("select current_user from rdb$database;")).contains(u"VELMIC"); }

private:
    QProcess m_isql;
};

// What the window did while it waited: how often its event loop ran, and the
// progress window's text, whose Cancel it presses when asked to.
class WaitWatch {
public:
    // A 50 ms timer ticks only while the event loop runs, so ticks shows whether a blocking call
    // such as a button click kept the loop going. The first tick that finds a QProgressDialog as
    // the active modal widget records its label and, if cancel is set, presses its button.
    explicit WaitWatch(bool cancel)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, cancel] {
            ++ticks;
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            // A non-empty shown means the dialog was already handled, so later ticks only count.
            if (!dialog || !shown.isEmpty())
                return;
            shown = dialog->labelText();
            // The first QPushButton found under the dialog is taken to be its Cancel button.
            if (cancel)
                dialog->findChild<QPushButton *>()->click();
        });
        m_timer.start(50);
    }
    int ticks = 0;
    QString shown;

private:
    QTimer m_timer;
};

// A change an import printed: "<place> <item>: <before> -> <after>".
struct PrintedChange {
    // Only the after value is kept; the before value is matched but not captured.
    QString place, item, after;
};
QList<PrintedChange> printedChanges(const QByteArray &out)
{
    // Place is greedy and may hold spaces, item has none, and before is a quoted string with
    // backslash escapes or (none). For example, VELMICCONFIG slot 1 VMC_SHORT_NAME: "ONE" -> "B1"
    // gives place VELMICCONFIG slot 1, item VMC_SHORT_NAME and after B1.
    static const QRegularExpression line(QStringLiteral("^(.+) (\\S+): (?:\"(?:[^\"\\\\]|\\\\.)*\"|\\(none\\)) -> \"((?:[^\"\\\\]|\\\\.)*)\"$"));
    QList<PrintedChange> changes;
    // Lines without this shape, such as other messages, are skipped.
    for (const QString &l : QString::fromUtf8(out).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            changes.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    return changes;
}

// What the database holds now for a printed change's place and item.
QString storedValue(DbCheck &db, const PrintedChange &c)
{
    // Two place forms are known: a VELMICCONFIG row keyed by VMC_SEQDB and a VLMCTYPEDOC row keyed
    // by VTD_SEQ. The item goes into the select as a column name.
    static const QRegularExpression slot(QStringLiteral("^VELMICCONFIG slot (\\d+)$"));
    static const QRegularExpression type(QStringLiteral("^VLMCTYPEDOC sequence (\\d+)$"));
    // value(0) is an empty string when the row is missing, so a vanished row fails the caller's
    // comparison.
    if (const auto m = slot.match(c.place); m.hasMatch())
        return db.rows(QStringLiteral("select %1 from VELMICCONFIG where VMC_SEQDB = %2").arg(c.item, m.captured(1))).value(0);
    if (const auto m = type.match(c.place); m.hasMatch())
        return db.rows(QStringLiteral("select %1 from VLMCTYPEDOC where VTD_SEQ = %2").arg(c.item, m.captured(1))).value(0);
    // An unrecognised place yields this text, which the caller's comparison then reports.
    return QStringLiteral("(not in the database)");
}

// Writes the document as JSON under the program directory's root and returns the path, ready as an
// import argument.
QString writeDocument(const TempProgramDir &p, const QString &name, const QJsonObject &doc)
{
    const QString path = p.root() + name;
    TempProgramDir::writeFile(path, QJsonDocument(doc).toJson());
    return path;
}

// A shared configuration with slot 1 and types 6 to 5 + types, made by an
// import through the server; returns the document it imported.
QJsonObject sharedSettings(const FirebirdTestServer &srv, const TempProgramDir &p, int types)
{
    // The setup script must succeed; qFatal ends the whole test program, since no later step makes
    // sense without the shared database.
    const ScriptRun setup = runSetupScript(srv, p);
    if (setup.exitCode != 0)
        qFatal("%s", qPrintable(setup.output));
    addPayroll(p);
    {
        // The standard types, as the window's first start seeds them.
        ConfigDatabase seed(p.context(), QStringLiteral("seed"));
        seed.open();
        seed.ensureTables();
        seed.seedStandardDocTypes();
    }
    // The export's JSON becomes the base, so its standard document types ride along unchanged in
    // every later import.
    Child ex(p.programDir() + QStringLiteral("ConfigVelmic"), {QStringLiteral("export")});
    ex.wait(60000);
    QJsonObject doc = QJsonDocument::fromJson(ex.out()).object();
    // One slot only, slot 1 on the PAYROLL database, with every field filled except the leave
    // link.
    doc[QStringLiteral("slots")] = QJsonArray{QJsonObject{
        {QStringLiteral("slot"), 1}, {QStringLiteral("database"), QStringLiteral("PAYROLL")},
        {QStringLiteral("displayNameTh"), QStringLiteral("หนึ่ง")}, {QStringLiteral("displayNameEn"), QStringLiteral("One")},
        {QStringLiteral("documentFolder"), QStringLiteral("Docs")}, {QStringLiteral("shortName"), QStringLiteral("ONE")},
        {QStringLiteral("pictureFolder"), QStringLiteral("/srv/img")}, {QStringLiteral("leaveLink"), QString()}}};
    QJsonArray list = doc.value(u"documentTypes").toArray();
    // Added types take sequences 6 up to 5 + types, each with titles and a prefix numbered after
    // it; types = 2 gives sequences 6 and 7 with prefixes P6 and P7.
    for (int seq = 6; seq < 6 + types; ++seq)
        list.append(QJsonObject{{QStringLiteral("sequence"), seq}, {QStringLiteral("titleTh"), QStringLiteral("ไทย %1").arg(seq)},
                                {QStringLiteral("titleEn"), QStringLiteral("English %1").arg(seq)},
                                {QStringLiteral("prefix"), QStringLiteral("P%1").arg(seq)}});
    doc[QStringLiteral("documentTypes")] = list;
    // This first import writes the base into the shared database; the returned document is what
    // tests derive their changes from.
    Child first(p.programDir() + QStringLiteral("ConfigVelmic"),
                {QStringLiteral("import"), writeDocument(p, QStringLiteral("base.json"), doc)});
    if (first.wait(120000).code != 0)
        qFatal("%s", first.err().constData());
    return doc;
}


// The document with one field of slot 1 and one field of every added type set.
QJsonObject changed(QJsonObject doc, const QString &slotField, const QString &typeField, const QString &value)
{
    // doc is a copy, so the caller's base stays as it was.
    QJsonArray rows = doc.value(u"slots").toArray();
    QJsonObject slot = rows.at(0).toObject();
    slot[slotField] = value;
    rows[0] = slot;
    doc[QStringLiteral("slots")] = rows;
    QJsonArray types = doc.value(u"documentTypes").toArray();
    for (qsizetype i = 0; i < types.size(); ++i) {
        QJsonObject t = types.at(i).toObject();
        // Only the added types, with a sequence above 5, change, each getting the value plus its
        // sequence; value A1 gives "A1 6" for sequence 6.
        if (t.value(u"sequence").toInt() > 5)
            t[typeField] = value + u' ' + QString::number(t.value(u"sequence").toInt());
        types[i] = t;
    }
    doc[QStringLiteral("documentTypes")] = types;
    return doc;
}

// Rows of both tables, each ordered by its key, so two databases can be compared list against
// list; VTD_KEY is included, so a changed key counts as a difference.
QStringList allRows(DbCheck &db)
{
    return db.rows(QStringLiteral("select VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
                                  "VMC_DATECREATE, VMC_SHORT_NAME, VMC_PATHIMG, VMC_LINK_WEBLEAVE from VELMICCONFIG "
                                  "order by VMC_SEQDB"))
        + db.rows(QStringLiteral("select VTD_KEY, VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                 "order by VTD_KEY"));
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    // Four rounds of two imports started together from the same base: A changes the English names,
    // B the short name and Thai titles, on slot 1 and 300 added types. Either may fail, but only
    // with the message about another administrator or program.
    void twoImportsAtOnceNeverLoseAChangeWithoutAWord()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        const QJsonObject base = sharedSettings(srv, p, 300);
        const QString exe = p.programDir() + QStringLiteral("ConfigVelmic");
        DbCheck db(srv.server(), QStringLiteral("vlmcweb"), QStringLiteral("VELMIC"), defValue(p, QStringLiteral("Password")));
        // Each round uses new values such as A1 and B2, so nothing left from an earlier round can
        // pass for this one.
        for (int round = 1; round <= 4; ++round) {
            // From one export, each changes other fields of the same rows.
            const QString a = writeDocument(p, QStringLiteral("a.json"),
                                            changed(base, QStringLiteral("displayNameEn"), QStringLiteral("titleEn"),
                                                    QStringLiteral("A%1").arg(round)));
            const QString b = writeDocument(p, QStringLiteral("b.json"),
                                            changed(base, QStringLiteral("shortName"), QStringLiteral("titleTh"),
                                                    QStringLiteral("B%1").arg(round)));
            Child ia(exe, {QStringLiteral("import"), a}), ib(exe, {QStringLiteral("import"), b});
            // Both children are waited for before any check; done is false when a child did not
            // end in time.
            const Ended ea = ia.wait(120000), eb = ib.wait(120000);
            QVERIFY(ea.done && eb.done);
            // A failed import's output is not counted as changes.
            const QList<PrintedChange> byA = ea.code == 0 ? printedChanges(ia.out()) : QList<PrintedChange>();
            const QList<PrintedChange> byB = eb.code == 0 ? printedChanges(ib.out()) : QList<PrintedChange>();
            for (const auto &[child, ended] : {std::pair{&ia, ea}, std::pair{&ib, eb}})
                if (ended.code != 0)
                    QVERIFY2(child->err().contains("another administrator or program"), child->err().constData());
            // Every change reported as made is there, unless the other import
            // reported changing that field after it.
            auto checkKept = [&](const QList<PrintedChange> &mine, const QList<PrintedChange> &theirs) {
                for (const PrintedChange &c : mine) {
                    // Each document carries the base values of the other's fields, so the import
                    // that lands second may set them back, and then it prints that change itself.
                    // A matching place and item in the other list therefore excuses a stored value
                    // that differs.
                    const bool putBack = std::any_of(theirs.cbegin(), theirs.cend(), [&](const PrintedChange &t) {
                        return t.place == c.place && t.item == c.item;
                    });
                    if (!putBack)
                        QVERIFY2(storedValue(db, c) == c.after,
                                 qPrintable(QStringLiteral("round %1: %2 %3 is \"%4\", reported \"%5\"")
                                                .arg(round)
                                                .arg(c.place, c.item, storedValue(db, c), c.after)));
                }
            };
            checkKept(byA, byB);
            checkKept(byB, byA);
            // 5 seeded standard types plus the 300 added: the race neither lost nor doubled a row.
            QCOMPARE(db.rows(QStringLiteral("select count(*) from VLMCTYPEDOC")), QStringList{QStringLiteral("305")});
        }
    }

    void aWindowSavesOnlyOverWhatItShowed()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        // No added types: only slot 1 and the standard types.
        const QJsonObject base = sharedSettings(srv, p, 0);
        const QString exe = p.programDir() + QStringLiteral("ConfigVelmic");
        DbCheck db(srv.server(), QStringLiteral("vlmcweb"), QStringLiteral("VELMIC"), defValue(p, QStringLiteral("Password")));
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        QCOMPARE(dialogs.texts(), QStringList());
        w.generalTab->slotList->setCurrentIndex(0);
        // Loading slot 1 fills the edits, and the later save is judged against this read.
        w.generalTab->loadSlot();
        QCOMPARE(w.generalTab->displayNameEnEdit->text(), QStringLiteral("One"));

        // An import changes the English name after the window read the row;
        // the window changes the short name only: both stay.
        Child other(exe, {QStringLiteral("import"),
                          writeDocument(p, QStringLiteral("en.json"),
                                        changed(base, QStringLiteral("displayNameEn"), QStringLiteral("titleEn"),
                                                QStringLiteral("Changed")))});
        QCOMPARE(other.wait(120000).code, 0);
        w.generalTab->shortNameEdit->setText(QStringLiteral("TWO"));
        w.generalTab->saveGeneralButton->click();
        // The first text is the window's success message, the one other tests also expect after a
        // good save.
        QCOMPARE(dialogs.texts().value(0), QStringLiteral("บันทึกเรียบร้อย"));
        // DbCheck returns a row's columns joined by "|".
        QCOMPARE(db.rows(QStringLiteral("select VMC_DISPLAYNAME_EN, VMC_SHORT_NAME from VELMICCONFIG")),
                 QStringList{QStringLiteral("Changed|TWO")});

        // The window's English name was read before the import: a change of
        // it is refused, naming the field and its value now, and the window
        // offers the stored values (declined: the typed one stays).
        dialogs.clear();
        // The queued No answers the window's offer to show the stored values.
        dialogs.answers.enqueue(answer::No);
        w.generalTab->displayNameEnEdit->setText(QStringLiteral("Mine"));
        w.generalTab->saveGeneralButton->click();
        // The refusal must name the field by its caption and the value stored now.
        const QString said = dialogs.texts().value(0);
        QVERIFY2(said.contains(displayNameEnCaption()) && said.contains(QStringLiteral("\"Changed\"")), qPrintable(said));
        QCOMPARE(w.generalTab->displayNameEnEdit->text(), QStringLiteral("Mine"));
        QCOMPARE(db.rows(QStringLiteral("select VMC_DISPLAYNAME_EN, VMC_SHORT_NAME from VELMICCONFIG")),
                 QStringList{QStringLiteral("Changed|TWO")});
        // Accepted, the stored values come back.
        dialogs.clear();
        dialogs.answers.enqueue(answer::Yes);
        // The edit still holds Mine, so the save is refused again; this time Yes is queued and the
        // stored values replace the typed one.
        w.generalTab->saveGeneralButton->click();
        QCOMPARE(w.generalTab->displayNameEnEdit->text(), QStringLiteral("Changed"));
    }

    void aServerRestartBetweenTwoSavesIsNoFailure()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        const ScriptRun setup = runSetupScript(srv, p);
        QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
        addPayroll(p);
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        saveSlot(w, QStringLiteral("ก่อน"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});

        // The restart drops every attachment the window holds; the next save must reconnect by
        // itself without showing an error.
        srv.restart();
        dialogs.clear();
        w.generalTab->displayNameThEdit->setText(QStringLiteral("หลัง"));
        w.generalTab->saveGeneralButton->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});

        // The grid's change log goes too, after a second restart.
        DocTypeDataset &list = w.docTypeTab->rules().list();
        // append, setValue and post only record a new type 6 in the dataset's change log; nothing
        // reaches the server until applyUpdates.
        list.append();
        list.setValue(DocTypeDataset::VTD_SEQ, 6);
        list.setValue(DocTypeDataset::VTD_DESC_TH, QStringLiteral("หก"));
        list.setValue(DocTypeDataset::VTD_DESC_EN, QStringLiteral("Six"));
        list.setValue(DocTypeDataset::VTD_TITLENAME, QStringLiteral("SIX"));
        list.post();
        // This restart falls between post and applyUpdates, so the log is sent after the window's
        // attachment was dropped.
        srv.restart();
        list.applyUpdates();
        // Opened after both restarts, so it reads what the server holds now.
        DbCheck db(srv.server(), QStringLiteral("vlmcweb"), QStringLiteral("VELMIC"), defValue(p, QStringLiteral("Password")));
        QCOMPARE(db.rows(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG")), QStringList{QStringLiteral("หลัง")});
        QCOMPARE(db.rows(QStringLiteral("select VTD_TITLENAME from VLMCTYPEDOC where VTD_SEQ = 6")),
                 QStringList{QStringLiteral("SIX")});
    }

    // A server stopped in the middle of a save (SIGSTOP: its connections stay
    // open and nothing answers): the window goes on answering, shows the wait
    // with Cancel, and ends it on Cancel or after its bound, saying which
    // server and that nothing was saved; the server back, the next save works.
    void aServerThatStopsDuringASaveIsGivenUpOn_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("told");
        // told is the phrase the error must contain for each way the wait ends.
        QTest::newRow("the administrator cancels") << true << QStringLiteral("ตามที่สั่งยกเลิก");
        QTest::newRow("the clock gives up") << false << QStringLiteral("ไม่ตอบภายใน 15 วินาที");
    }
    void aServerThatStopsDuringASaveIsGivenUpOn()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, told);
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        const ScriptRun setup = runSetupScript(srv, p);
        QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
        addPayroll(p);
        ScriptedDialogs dialogs;
        // With longWorkBy set, the wait is shown through a MessageBoxDialogs, whose progress
        // window WaitWatch looks for.
        MessageBoxDialogs progress(QStringLiteral("Configvelmic"));
        dialogs.longWorkBy = &progress;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        saveSlot(w, QStringLiteral("ก่อน"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});

        dialogs.clear();
        // Made before the pause, so its timer already runs when the click blocks.
        const WaitWatch watch(cancel);
        // The pause comes after the first save, so the window is attached when the server stops
        // answering.
        srv.pause();
        w.generalTab->displayNameThEdit->setText(QStringLiteral("หลัง"));
        QElapsedTimer t;
        t.start();
        w.generalTab->saveGeneralButton->click();
        // took covers the whole blocking click, wait and error included.
        const qint64 took = t.elapsed();
        // Resumed before the checks so that DbCheck and the retry below can reach the server.
        srv.resume();
        QVERIFY2(watch.shown.contains(srv.server()), qPrintable(watch.shown));
        // More than five 50 ms ticks means the event loop kept running while the click waited.
        QVERIFY2(watch.ticks > 5, qPrintable(QString::number(watch.ticks)));
        // The bound the administrator is promised, not a measurement.
        QVERIFY2(took < DbConnection::ServerWaitMs + 2000, qPrintable(QString::number(took)));
        // Exactly one error for the abandoned save.
        QCOMPARE(dialogs.errors().size(), 1);
        QVERIFY2(dialogs.errors().first().contains(told) && dialogs.errors().first().contains(srv.server())
                     && dialogs.errors().first().contains(QStringLiteral("ไม่มีสิ่งใดถูกบันทึก")),
                 qPrintable(dialogs.errors().first()));
        // No success message appeared for it.
        QVERIFY(!dialogs.texts().contains(QStringLiteral("บันทึกเรียบร้อย")));
        DbCheck db(srv.server(), QStringLiteral("vlmcweb"), QStringLiteral("VELMIC"), defValue(p, QStringLiteral("Password")));
        // Nothing from the abandoned save reached the table.
        QCOMPARE(db.rows(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG")), QStringList{QStringLiteral("ก่อน")});

        dialogs.clear();
        // The same edit text is saved again with the server back, and this time it lands.
        w.generalTab->saveGeneralButton->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});
        QCOMPARE(db.rows(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG")), QStringList{QStringLiteral("หลัง")});
    }

    // A payroll server that accepts and never answers, picked on the general
    // tab: the window goes on answering and says within its bound which
    // server did not answer; the names shown stay.
    void aPayrollServerThatNeverAnswersLeavesTheWindowUsable()
    {
        // The kernel completes connections from the listen backlog, but this server never reads or
        // writes, so a client waits on its first reply.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TempProgramDir p;
        addPayroll(p);
        // The host/port form used by the Server key of a definition.
        const QString server = QStringLiteral("127.0.0.1/%1").arg(silent.serverPort());
        // A [SILENT] definition is appended to the program's existing connection definitions.
        TempProgramDir::writeFile(p.connDefsPath(), TempProgramDir::readFile(p.connDefsPath())
                                                        + QStringLiteral("\r\n[SILENT]\r\nDriverID=FB\r\nServer=%1\r\n"
                                                                         "Database=/srv/pay.fdb\r\nUser_Name=PAY\r\nPassword=x\r\n")
                                                              .arg(server)
                                                              .toUtf8());
        ScriptedDialogs dialogs;
        MessageBoxDialogs progress(QStringLiteral("Configvelmic"));
        dialogs.longWorkBy = &progress;
        SettingsWindow w(p.context(), dialogs);
        w.show();
        w.generalTab->displayNameThEdit->setText(QStringLiteral("เดิม"));
        dialogs.clear();
        const WaitWatch watch(false);
        QElapsedTimer t;
        t.start();
        // typeInto picks SILENT in the payroll list, which starts the connection attempt the
        // timing covers.
        typeInto(w.generalTab->payrollDbList, QStringLiteral("SILENT"));
        const qint64 took = t.elapsed();
        QVERIFY2(watch.shown.contains(u"SILENT"), qPrintable(watch.shown));
        QVERIFY2(watch.ticks > 5, qPrintable(QString::number(watch.ticks)));
        QVERIFY2(took < DbConnection::ServerWaitMs + 2000, qPrintable(QString::number(took)));
        QCOMPARE(dialogs.errors().size(), 1);
        // The error names the silent server and the 15-second bound.
        QVERIFY2(dialogs.errors().first().contains(server) && dialogs.errors().first().contains(u"15"),
                 qPrintable(dialogs.errors().first()));
        // The name typed before the attempt is still there.
        QCOMPARE(w.generalTab->displayNameThEdit->text(), QStringLiteral("เดิม"));

        // Its connection test in the definitions dialog goes on in the
        // background, and is given up on within the same bound.
        dialogs.clear();
        // The definitions dialog's connection test, given the same SILENT definition read back
        // from the file.
        ConnectionTestPanel panel(dialogs, &w);
        panel.start(readConnectionDef(p.connDefsPath(), QStringLiteral("SILENT")));
        // Still running once start returns, so the test goes on in the background instead of
        // blocking.
        QVERIFY(panel.running());
        // QTRY keeps the event loop running while it waits for the result text.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.texts().isEmpty(), DbConnection::ServerWaitMs + 2000);
        QVERIFY(!panel.running());
        QVERIFY2(dialogs.texts().first().contains(server) && dialogs.texts().first().contains(u"15"),
                 qPrintable(dialogs.texts().first()));
    }

    // What another program commits reaches an open window through the
    // database's events: fields and rows the administrator has not touched
    // show it; a touched slot or row keeps what was typed and is marked; F5
    // asks, then shows what is stored in both tabs.
    void othersChangesReachAnOpenWindow()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        // Added types 6 and 7 give one row for the untouched case and one for the touched case.
        const QJsonObject base = sharedSettings(srv, p, 2);
        // Runs one import child and returns its exit code.
        auto import = [&](const QJsonObject &doc, const QString &name) {
            Child other(p.programDir() + QStringLiteral("ConfigVelmic"),
                        {QStringLiteral("import"), writeDocument(p, name, doc)});
            return other.wait(120000).code;
        };
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        QVERIFY(showInFront(w));
        w.generalTab->slotList->setCurrentIndex(0);
        w.generalTab->loadSlot();
        DocTypeDataset &list = w.docTypeTab->rules().list();
        // The grid row holding a sequence, or -1 if there is none.
        auto rowOf = [&](int seq) {
            for (int r = 0; r < list.recordCount(); ++r)
                if (list.seqAt(r) == seq)
                    return r;
            return -1;
        };
        auto shown = [&](int seq, DocTypeDataset::Field f) { return list.value(rowOf(seq), f).toString(); };

        const QJsonObject first = changed(base, QStringLiteral("displayNameEn"), QStringLiteral("titleEn"), QStringLiteral("Changed"));
        QCOMPARE(import(first, QStringLiteral("first.json")), 0);
        // Notifications arrive through the event loop, so QTRY polls for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w.generalTab->displayNameEnEdit->text(), QStringLiteral("Changed"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(6, DocTypeDataset::VTD_DESC_EN), QStringLiteral("Changed 6"), 10000);
        // Nothing was touched, so no notice of others' changes is shown.
        QVERIFY(w.generalTab->othersChangedLabel->isHidden());

        // Appending X to ONE marks slot 1 as touched.
        QTest::keyClicks(w.generalTab->shortNameEdit, QStringLiteral("X"));
        // Type 7 is edited and posted in the grid but not applied, which makes its row touched.
        list.moveTo(rowOf(7));
        list.setValue(DocTypeDataset::VTD_DESC_TH, QStringLiteral("ของฉัน"));
        list.post();
        // Imports the Again values over the first change: slot 1's English name and the English
        // titles Again 6 and Again 7.
        QCOMPARE(import(changed(first, QStringLiteral("displayNameEn"), QStringLiteral("titleEn"), QStringLiteral("Again")),
                        QStringLiteral("again.json")),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.generalTab->othersChangedLabel->isHidden(), 10000);
        QVERIFY2(w.generalTab->othersChangedLabel->text().contains(u"F5"), qPrintable(w.generalTab->othersChangedLabel->text()));
        // The English name, though untouched itself, is not updated either: once the slot is
        // touched, none of its fields take the stored value.
        QCOMPARE(w.generalTab->displayNameEnEdit->text(), QStringLiteral("Changed"));
        QCOMPARE(w.generalTab->shortNameEdit->text(), QStringLiteral("ONEX"));
        // The touched row is flagged and keeps its local Thai title, while the untouched row 6
        // takes the new title without a flag.
        QTRY_VERIFY_WITH_TIMEOUT(list.changedElsewhere(rowOf(7)), 10000);
        QCOMPARE(shown(7, DocTypeDataset::VTD_DESC_TH), QStringLiteral("ของฉัน"));
        QCOMPARE(shown(6, DocTypeDataset::VTD_DESC_EN), QStringLiteral("Again 6"));
        QVERIFY(!list.changedElsewhere(rowOf(6)));
        // Arriving changes raise no dialog.
        QCOMPARE(dialogs.texts(), QStringList());

        // Yes answers the single question that F5 asks.
        dialogs.answers.enqueue(answer::Yes);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(w.generalTab->displayNameEnEdit->text(), QStringLiteral("Again"));
        // The typed X is dropped by the reload.
        QCOMPARE(w.generalTab->shortNameEdit->text(), QStringLiteral("ONE"));
        QVERIFY(w.generalTab->othersChangedLabel->isHidden());
        QCOMPARE(shown(7, DocTypeDataset::VTD_DESC_EN), QStringLiteral("Again 7"));
        // Row 7's Thai title returns to the one sharedSettings gave it, and the local edit is
        // gone.
        QCOMPARE(shown(7, DocTypeDataset::VTD_DESC_TH), QStringLiteral("ไทย 7"));
        QVERIFY(!list.changedElsewhere(rowOf(7)));
        // No unsaved changes remain after the reload.
        QVERIFY(!w.changesPending());
    }

    void setupScriptSharesTheDatabaseAndASecondRunChangesNothing()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        // The definitions file already holds an unrelated section that the script must keep.
        TempProgramDir::writeFile(p.connDefsPath(), "; shared\r\n[OTHER]\r\nDriverID=MSSQL\r\n");
        const ScriptRun first = runSetupScript(srv, p);
        QVERIFY2(first.exitCode == 0, qPrintable(first.output));
        // The script's definition points at the test server, the alias vlmcweb and the user
        // VELMIC.
        QCOMPARE(defValue(p, QStringLiteral("Server")), srv.server());
        QCOMPARE(defValue(p, QStringLiteral("Database")), QStringLiteral("vlmcweb"));
        QCOMPARE(defValue(p, QStringLiteral("User_Name")), QStringLiteral("VELMIC"));
        const QString password = defValue(p, QStringLiteral("Password"));
        // A generated password of at least 24 characters.
        QVERIFY(password.size() >= 24);
        // The old content stays at the start of the file, byte for byte.
        QVERIFY(TempProgramDir::readFile(p.connDefsPath()).startsWith("; shared\r\n[OTHER]\r\nDriverID=MSSQL\r\n"));
        QVERIFY(!QFile::exists(p.configDbPath())); // nothing embedded was made

        // The user reads and changes the two tables, and nothing more.
        const QString allowed = srv.isql(QStringLiteral("vlmcweb"),
                                         QStringLiteral("select count(*) from VELMICCONFIG; insert into VLMCTYPEDOC "
                                                        "(VTD_SEQ) values (99); delete from VLMCTYPEDOC; commit;"),
                                         QStringLiteral("VELMIC"), password);
        // Select, insert and delete on the two tables all pass.
        QVERIFY2(!allowed.contains(u"Statement failed"), qPrintable(allowed));
        // Creating a table, dropping one and creating a user must each fail.
        const QString refused = srv.isql(QStringLiteral("vlmcweb"),
                                         QStringLiteral("create table X (A int); drop table VELMICCONFIG; "
                                                        "create user INTRUDER password 'x';"),
                                         QStringLiteral("VELMIC"), password);
        // Three failures, one per statement.
        QCOMPARE(refused.count(QStringLiteral("Statement failed")), 3);
        // The server keeps the database open a minute after its last user.
        QVERIFY2(srv.isql(QStringLiteral("vlmcweb"), QStringLiteral("select 'linger=' || rdb$linger from rdb$database;"))
                     .contains(u"linger=60"),
                 "no linger");

        // Both files are kept to check that a second run leaves them byte for byte.
        const QByteArray defs = TempProgramDir::readFile(p.connDefsPath());
        const QByteArray aliases = TempProgramDir::readFile(srv.root() + QStringLiteral("/databases.conf"));
        const ScriptRun second = runSetupScript(srv, p);
        QVERIFY2(second.exitCode == 0, qPrintable(second.output));
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defs);
        QCOMPARE(TempProgramDir::readFile(srv.root() + QStringLiteral("/databases.conf")), aliases);
        // It says nothing but that it is done.
        QVERIFY2(second.output.count(QStringLiteral("setup-server:")) == 1, qPrintable(second.output));
    }

    void theToolAndTheServiceShareOneDatabase()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        const ScriptRun setup = runSetupScript(srv, p);
        QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
        addPayroll(p);
        const QByteArray defsBefore = TempProgramDir::readFile(p.connDefsPath());
        const QString password = defValue(p, QStringLiteral("Password"));

        // The service is attached before the tool starts, and stays.
        ServiceReader service(srv, QStringLiteral("VELMIC"), password);
        // The service's own attachment is live before the window opens.
        QVERIFY(service.attached());

        ScriptedDialogs dialogs;
        {
            // The window lives in this block, so it is gone before the final check.
            SettingsWindow w(p.context(), dialogs);
            QCOMPARE(dialogs.texts(), QStringList());
            // The window opened without any dialog and is connected through the server.
            QVERIFY(w.configDb().connected());
            // Seeded through the server; no file made beside the program.
            QVERIFY(service.ask(QStringLiteral("select count(*) as N from VLMCTYPEDOC;")).contains(QRegularExpression(
                QStringLiteral("N\\s+5\\b"))));
            // No embedded file was made beside the program.
            QVERIFY(!QFile::exists(p.configDbPath()));
            // The registration keeps pointing the service at the server.
            QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defsBefore);

            // The service sees each save at its next ask, because ask commits before it queries.
            saveSlot(w, QStringLiteral("สาขา หนึ่ง"));
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});
            QVERIFY(service.ask(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG where VMC_SEQDB = 1;"))
                        .contains(QStringLiteral("สาขา หนึ่ง")));
            // A second change, the tool still open: the service sees it too.
            w.generalTab->displayNameThEdit->setText(QStringLiteral("สาขา สอง"));
            w.generalTab->saveGeneralButton->click();
            QVERIFY(service.ask(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG where VMC_SEQDB = 1;"))
                        .contains(QStringLiteral("สาขา สอง")));
        }
        // Closing the window leaves the service's attachment in place.
        QVERIFY(service.attached());
    }

    // A start through a server logs in once: the window works on the
    // attachment its bounded wait made, not on a second one after a probe
    // (each login is a full handshake on a real network).
    void aStartThroughAServerLogsInOnce()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        const ScriptRun setup = runSetupScript(srv, p);
        QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
        // Holds the database open, and numbers the attachments that follow.
        ServiceReader service(srv, QStringLiteral("VELMIC"), defValue(p, QStringLiteral("Password")));
        // Attachments made while the database stays open get increasing ids, which the count below
        // relies on.
        QVERIFY(service.attached());
        // Takes the number after ID from list-mode output, or -1 when there is none.
        const auto idIn = [](const QString &out) {
            static const QRegularExpression id(QStringLiteral("ID\\s+(\\d+)"));
            const QRegularExpressionMatch m = id.match(out);
            return m.hasMatch() ? m.captured(1).toLongLong() : -1;
        };
        // The service's own attachment id, taken before the window starts.
        const qint64 before = idIn(service.ask(QStringLiteral("select current_connection as ID from rdb$database;")));
        QVERIFY(before > 0);

        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(w.configDb().connected());
        // The connect was the start's bounded, cancellable wait.
        QVERIFY(!dialogs.longWork.isEmpty());
        // The long-work text shown during the start is the connect wait.
        QVERIFY2(dialogs.longWork.first().startsWith(QStringLiteral("กำลังเชื่อมต่อฐานข้อมูลการตั้งค่า")),
                 qPrintable(dialogs.longWork.first()));
        // The window runs in this process, so its attachment is the one whose remote process id is
        // this test's pid.
        const qint64 window = idIn(service.ask(QStringLiteral("select MON$ATTACHMENT_ID as ID from MON$ATTACHMENTS "
                                                              "where MON$REMOTE_PID = %1;")
                                                   .arg(QCoreApplication::applicationPid())));
        // Exactly one attachment was made after the service's, so no probe attached first.
        QCOMPARE(window, before + 1);
    }

    void migrationFromTheEmbeddedFileKeepsEveryRow()
    {
        FirebirdTestServer srv;
        if (!srv.failure().isEmpty())
            QSKIP(qPrintable(srv.failure()));
        TempProgramDir p;
        QStringList embeddedRows;
        {
            // The embedded file is made and seeded in its own scope, so it is closed before
            // DbCheck opens it.
            ConfigDatabase db(p.context(), QStringLiteral("embedded"));
            db.open();
            db.ensureTables();
            db.seedStandardDocTypes();
        }
        {
            DbCheck db(p.configDbPath());
            // Slot 1 with every column set; slot 2 below leaves every column but the database name
            // null.
            QVERIFY(db.exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, "
                                           "VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, VMC_DATECREATE, VMC_SHORT_NAME, "
                                           "VMC_PATHIMG, VMC_LINK_WEBLEAVE) values (1, 'PAY1', 'บริษัท ก', 'A Co', "
                                           "'เอกสาร', current_timestamp, 'กขคงจ', '/img', 'https://l')")));
            QVERIFY(db.exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME) values (2, 'PAY2')")));
            // One type is added and one standard type removed, so the keys have a gap.
            QVERIFY(db.exec(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                                           "values (6, 'หนังสือเตือน', 'Notice', 'NTC')")));
            QVERIFY(db.exec(QStringLiteral("delete from VLMCTYPEDOC where VTD_SEQ = 3")));
            embeddedRows = allRows(db);
        }
        // 2 slots, and 5 standard types minus one plus one.
        QCOMPARE(embeddedRows.size(), 2 + 5);

        const ScriptRun setup = runSetupScript(srv, p);
        QVERIFY2(setup.exitCode == 0, qPrintable(setup.output));
        // The script found the embedded file and reported moving it.
        QVERIFY2(setup.output.contains(u"moving"), qPrintable(setup.output));
        DbCheck shared(srv.server(), QStringLiteral("vlmcweb"), QStringLiteral("VELMIC"),
                       defValue(p, QStringLiteral("Password")));
        // The shared database holds the same rows with the same keys, nulls and timestamps.
        QCOMPARE(allRows(shared), embeddedRows);
        // New types get keys after the moved ones.
        QVERIFY2(shared.exec(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH) values (7, 'ใหม่')")),
                 qPrintable(shared.lastError()));
        // The move copies, so the embedded file still has its content.
        QVERIFY(TempProgramDir::readFile(p.configDbPath()).size() > 0); // the old file stays as it was
    }

    void aServerThatDoesNotAnswerEndsTheStart_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::addColumn<QString>("told");
        QTest::newRow("the clock gives up") << false << QStringLiteral("ไม่ตอบภายใน 10 วินาที");
        QTest::newRow("the administrator gives up") << true << QStringLiteral("ยกเลิกการเชื่อมต่อ");
    }
    void aServerThatDoesNotAnswerEndsTheStart()
    {
        QFETCH(bool, giveUp);
        QFETCH(QString, told);
        // Accepts connections (the kernel does) and never says a word.
        QTcpServer silent;
        // A local port that accepts connections but never answers.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TempProgramDir p;
        // A VLMCWEB definition with a login, pointing at the silent port, so the start goes to the
        // network.
        const QByteArray defs = QStringLiteral("[VLMCWEB]\r\nServer=127.0.0.1/%1\r\nDatabase=vlmcweb\r\nDriverID=FB\r\n"
                                               "User_Name=VELMIC\r\nPassword=secret\r\n")
                                    .arg(silent.serverPort())
                                    .toUtf8();
        TempProgramDir::writeFile(p.connDefsPath(), defs);
        ScriptedDialogs dialogs;
        // cancelLongWork makes ScriptedDialogs cancel the long wait.
        dialogs.cancelLongWork = giveUp;
        QElapsedTimer t;
        t.start();
        // The constructor does the connect, so took times the whole wait.
        SettingsWindow w(p.context(), dialogs);
        const qint64 took = t.elapsed();
        // One wait, naming the address it waited on.
        QCOMPARE(dialogs.longWork.size(), 1);
        QVERIFY(dialogs.longWork.first().contains(QStringLiteral("127.0.0.1/%1").arg(silent.serverPort())));
        QVERIFY(!dialogs.errors().isEmpty());
        QVERIFY2(dialogs.errors().first().contains(told), qPrintable(dialogs.errors().first()));
        // The bound the administrator is promised, not a measurement.
        QVERIFY2(took < 15000, qPrintable(QString::number(took)));
        // The definitions file is left unchanged, and no embedded file is made in its place.
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defs);
        QVERIFY(!QFile::exists(p.configDbPath()));
        // Later uses report the same, without waiting for the server again.
        t.restart();
        // The window remembered the failure: a later use throws at once instead of waiting again.
        QVERIFY_THROWS_EXCEPTION(Error, w.configDb().db());
        QVERIFY(t.elapsed() < 1000);
    }

    void aServerDefinitionWithoutALoginIsRefusedAtOnce()
    {
        TempProgramDir p;
        // The definition has a user but no password.
        const QByteArray defs = "[VLMCWEB]\r\nServer=127.0.0.1/9\r\nDatabase=vlmcweb\r\nUser_Name=sysdba\r\n";
        TempProgramDir::writeFile(p.connDefsPath(), defs);
        ScriptedDialogs dialogs;
        SettingsWindow w(p.context(), dialogs);
        // No wait was shown, so the refusal came before any connection attempt.
        QVERIFY(dialogs.longWork.isEmpty());
        QVERIFY(!dialogs.errors().isEmpty());
        QVERIFY2(dialogs.errors().first().contains(QStringLiteral("ไม่มี User_Name หรือ Password")),
                 qPrintable(dialogs.errors().first()));
        // The definitions are kept, and no embedded file is made in their place.
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defs);
        QVERIFY(!QFile::exists(p.configDbPath()));
    }

    void anotherProgramHoldingTheEmbeddedFileIsExplained()
    {
        TempProgramDir p;
        {
            // Created and closed, so the file exists before another process opens it.
            ConfigDatabase db(p.context(), QStringLiteral("first"));
            db.open();
        }
        QVERIFY(QFile::exists(p.configDbPath()));
        // The service, opening the file with the embedded engine of its own.
        QProcess holder;
        // A separate lock directory gives the holder's embedded engine lock state apart from this
        // process's, so the window's engine cannot open the file beside it.
        QTemporaryDir ownLocks;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), ownLocks.path());
        holder.setProcessEnvironment(env);
        holder.setProcessChannelMode(QProcess::MergedChannels);
        holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"),
                                                 p.configDbPath()});
        QVERIFY(holder.waitForStarted());
        holder.write("select 'HELD' from rdb$database;\n");
        QByteArray said;
        // Output accumulates across polls; the wait ends early if isql exits, and the check below
        // tells the two cases apart.
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAll()).contains("HELD") || holder.state() != QProcess::Running,
                                 20000);
        QVERIFY2(holder.state() == QProcess::Running && said.contains("HELD"), said.constData());

        ScriptedDialogs dialogs;
        {
            // The window is built while the holder has the file open.
            SettingsWindow w(p.context(), dialogs);
            QVERIFY(!dialogs.errors().isEmpty());
            const QString told = dialogs.errors().first();
            // The message joins the window's own explanation with the engine's error text.
            QVERIFY2(told.contains(QStringLiteral("ถูกเปิดใช้อยู่โดยโปรแกรมอื่น")) && told.contains(u"Firebird server")
                         && told.contains(u"incompatible with current"),
                     qPrintable(told));
        }
        // Closes the holder so the file is released.
        holder.write("quit;\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }

    void aRootRunLeavesTheLockFilesToTheGroup()
    {
        // Needs root and the firebird user; otherwise the test is skipped.
        if (::geteuid() != 0 || !::getpwnam("firebird"))
            QSKIP("needs root on a machine with the user firebird (the server package makes it)");
        const group *g = ::getgrnam("nogroup");
        QVERIFY(g);
        TempProgramDir p;
        const QString data = p.programDir() + QStringLiteral("data");
        // The data folder goes to root and the group nogroup.
        QVERIFY(::chown(QFile::encodeName(data).constData(), 0, g->gr_gid) == 0);
        // 02770 sets setgid, so new entries take the folder's group, and gives read, write and
        // search to owner and group only.
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 02770) == 0);
        {
            // Runs the installed program with no arguments until it has written the VLMCWEB
            // definition, then stops it with SIGTERM.
            Child tool(p.installExecutable(), {});
            QTRY_VERIFY_WITH_TIMEOUT(TempProgramDir::readFile(p.connDefsPath()).contains("[VLMCWEB]"), 30000);
            ::kill(tool.pid(), SIGTERM);
            QVERIFY(tool.wait(20000).done);
        }
        int files = 0;
        // Every file under data/.firebird-lock, hidden ones included.
        for (QDirIterator it(data + QStringLiteral("/.firebird-lock"), QDir::Files | QDir::Hidden); it.hasNext();) {
            const QByteArray f = QFile::encodeName(it.next());
            struct stat st;
            QVERIFY(::stat(f.constData(), &st) == 0);
            // Each lock file belongs to root and nogroup and is readable and writable by its owner
            // and the group.
            QVERIFY2(st.st_uid == 0 && st.st_gid == g->gr_gid && (st.st_mode & 0660) == 0660, f.constData());
            ++files;
        }
        // At least one lock file must exist, or the loop checked nothing.
        QVERIFY(files > 0);
    }
};

// QTEST_MAIN makes a QApplication, which the windows and dialogs need.
QTEST_MAIN(TestServer)
#include "tst_server.moc"
