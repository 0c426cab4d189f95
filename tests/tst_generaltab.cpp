/*
 * Drives the general settings tab, both through validateGeneralTab on plain input and through the
 * real widgets of a SettingsWindow. The window runs against a temporary program folder holding a
 * payroll database, connection definitions, two document folders and an ini file. Setup builds
 * that folder, and start() opens the window on it with ScriptedDialogs, which records each
 * message, error, folder prompt and long-work notice and hands back prepared answers. Tests type
 * into widgets, click save or press keys, then check the recorded dialog texts, rows read back
 * from the configuration database through DbCheck, the ini file's bytes and where focus lands.
 */
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "app/fields.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QTest>
#include <memory>

using namespace velmic;

namespace {

// A program folder with a payroll database, its definition, two document
// folders and a program settings file.
struct Setup {
    // Temporary program folder. It supplies every path used here and the context the window is
    // built on.
    TempProgramDir p;
    // Records every dialog the window raises and supplies queued answers and folder choices in
    // their place.
    ScriptedDialogs dialogs;
    QString payroll;
    // Held in a unique_ptr so a test can destroy the window with reset() and open a new one on the
    // same folder.
    std::unique_ptr<SettingsWindow> window;

    // The default ini stores port 8080, three slots and a limit of 5. An empty ini writes no file
    // at all, which is how a fresh start is simulated. The first company row is what the display
    // names are filled from once PAY is chosen.
    explicit Setup(const QByteArray &ini = "[program]\r\nport=8080\r\nDBCount=3\r\nCountLogin=5\r\n",
                   const QStringList &companyRows = {QStringLiteral("'บริษัท หนึ่ง จำกัด', 'One Co'"),
                                                     QStringLiteral("'บริษัท สอง จำกัด', 'Two Co'")})
    {
        payroll = p.root() + QStringLiteral("payroll/PAY.fdb");
        // The payroll database lives under root, outside the program folder, and is made empty
        // here before its table is created.
        TempProgramDir::makeEmptyDatabase(payroll);
        {
            // The inner braces end the DbCheck before the connection definitions are written and
            // the window starts.
            DbCheck db(payroll);
            db.exec(QStringLiteral("create table COMPANYINFO (CMPNY_TCOMPANYNAME varchar(100), CMPNY_ECOMPANYNAME varchar(100))"));
            // Without a user name an ordinary user's embedded login is that
            // user, who must be allowed to read it, as root always is.
            db.exec(QStringLiteral("grant select on COMPANYINFO to public"));
            for (const QString &r : companyRows)
                db.exec(QStringLiteral("insert into COMPANYINFO values (%1)").arg(r));
        }
        // Two definitions: PAYROLL names the Firebird file just made, and SQLPAY uses the MSSQL
        // driver.
        p.writeFile(p.connDefsPath(), QStringLiteral("[PAYROLL]\r\nDriverID=FB\r\nDatabase=%1\r\n"
                                                     "[SQLPAY]\r\nDriverID=MSSQL\r\nServer=127.0.0.1,9\r\nDatabase=P\r\n")
                                          .arg(payroll)
                                          .toUtf8());
        // Two document folders, so the document folder list starts with two entries.
        QDir().mkpath(p.programDir() + QStringLiteral("wwwroot/Docs"));
        QDir().mkpath(p.programDir() + QStringLiteral("wwwroot/Other"));
        // The ini is written only when given, so an empty one means velmic.ini does not exist at
        // start-up.
        if (!ini.isEmpty())
            p.writeFile(ini_path(), ini);
    }
    QString ini_path() const { return p.programDir() + QStringLiteral("velmic.ini"); }
    // Any earlier window is destroyed by the assignment, only after the new one has been built.
    SettingsWindow &start()
    {
        window = std::make_unique<SettingsWindow>(p.context(), dialogs);
        return *window;
    }
    // Types any text, Thai included, key by key.
    static void keys(QWidget *w, const QString &text)
    {
        // Each character goes out as the text of a key event with Key_unknown, so characters that
        // have no key code, Thai among them, still arrive as typed input.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void type(ListBox *box, const QString &text)
    {
        // Selecting all first makes the typed text replace what the field held instead of being
        // added to it.
        box->lineEdit()->selectAll();
        keys(box->lineEdit(), text);
    }
    static void typeCount(QLineEdit *e, const QString &text)
    {
        e->selectAll();
        QTest::keyClicks(e, text);
        // Return commits the count. The tests below show that the slot list is refilled on commit,
        // not on each keystroke.
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Fills every field so that the save passes.
    void fillValid(SettingsWindow &f)
    {
        // Choosing slot 1 leaves the slot list at index 0.
        type(f.generalTab->slotList, QStringLiteral("1"));
        type(f.generalTab->payrollDbList, QStringLiteral("PAY"));
        // Return on the payroll list connects to the database. In insertThenUpdate this fills both
        // display names from the first COMPANYINFO row.
        QTest::keyClick(f.generalTab->payrollDbList->lineEdit(), Qt::Key_Return);
        type(f.generalTab->documentFolderList, QStringLiteral("Docs"));
        f.generalTab->shortNameEdit->setText(QStringLiteral("ABC"));
        f.generalTab->pictureFolderEdit->setText(QStringLiteral("/srv/img"));
        f.generalTab->leaveLinkEdit->setText(QStringLiteral("https://leave.example"));
    }
    // Opens the configuration database anew on each call. As the expected values below show, each
    // row comes back as one string with columns joined by | and nulls shown as NULL.
    QStringList rows(const QString &sql) const { return DbCheck(p.configDbPath()).rows(sql); }
};

} // namespace

class TestGeneralTab : public QObject {
    Q_OBJECT
private slots:
    // Each row changes one field of an otherwise valid input and names the message expected.
    // Because a single field differs, the rows pin down both each rule and which field a message
    // is tied to.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: passes; else the field is at fault
        QTest::newRow("folder blank") << "documentFolder" << " \t" << "กรุณาเลือกตำแหน่งเก็บเอกสาร ";
        // The folder must be a single plain name: dot, dot-dot, nested, escaping, absolute,
        // backslash and drive forms are all refused with the same message. Blank-only text gets
        // the choose-a-folder message instead, and a name with surrounding spaces passes.
        QTest::newRow("folder parent") << "documentFolder" << ".." << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder dot") << "documentFolder" << " . " << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder nested") << "documentFolder" << "a/b" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder escapes") << "documentFolder" << "../../etc" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder absolute") << "documentFolder" << "/tmp" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder backslash") << "documentFolder" << "a\\b" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder drive") << "documentFolder" << "C:x" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder thai") << "documentFolder" << " เอกสาร " << "";
        QTest::newRow("port empty") << "port" << "" << "กรุณากำหนด Port ";
        // The port range is 1 to 65535 inclusive: 0 and 65536 are refused and 65535 passes.
        QTest::newRow("port 0") << "port" << "0" << "Port ต้องมากกว่า 0";
        QTest::newRow("port 65535") << "port" << "65535" << "";
        QTest::newRow("port 65536") << "port" << "65536" << "Port ต้องไม่เกิน 65535";
        QTest::newRow("payroll none") << "payrollChosen" << "" << "กรุณาเลือก ฐานข้อมูลเงินเดือน ";
        // A blank count and 0 are refused with the count message, while -2 is not refused by this
        // check.
        QTest::newRow("count empty") << "slotCount" << " " << "กรุณาระบุจำนวนฐานข้อมูล";
        QTest::newRow("count 0") << "slotCount" << "0" << "กรุณาระบุจำนวนฐานข้อมูล";
        QTest::newRow("count negative") << "slotCount" << "-2" << "";
        QTest::newRow("slot none") << "slotChosen" << "" << "กรุณาระบ ฐานข้อมูลที่";
        QTest::newRow("thai name") << "displayNameTh" << " " << "กรุณาระบ ชื่อที่ใช้แสดง (ไทย)";
        QTest::newRow("english name") << "displayNameEn" << "" << "กรุณาระบ ชื่อที่ใช้แสดง (อังกฤษ)";
        QTest::newRow("short name") << "shortName" << "\t" << "กรุณาระบุชื่อย่อ";
        QTest::newRow("picture folder") << "pictureFolder" << "" << "กรุณาระ่บุตำแหน่งเก็บรูปภาพพนักงาน";
        // For the failed-login limit, empty text is refused, while 0 and 00 pass. -1, a leading
        // blank and a plus sign all fail with the same greater-or-equal-to-zero message.
        QTest::newRow("count login empty") << "countLogin" << "" << "กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน";
        QTest::newRow("count login 0") << "countLogin" << "0" << "";
        QTest::newRow("count login 00") << "countLogin" << "00" << "";
        const QString below = QStringLiteral("จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์");
        QTest::newRow("count login -1") << "countLogin" << "-1" << below;
        QTest::newRow("count login leading blank") << "countLogin" << " 5" << below;
        QTest::newRow("count login plus") << "countLogin" << "+5" << below;
        // A NUL, which the layers below take for the end of the text.
        const QString nul(QChar(u'\0'));
        // %1 is filled with the caption of the field that holds the NUL.
        const QString holdsNul = QStringLiteral("%1 มีอักขระ NUL ซึ่งบันทึกไม่ได้");
        QTest::newRow("folder with a NUL inside") << "documentFolder" << "Do" + nul + "cs"
                                                  << holdsNul.arg(QStringLiteral("ตำแหน่งเก็บเอกสาร"));
        QTest::newRow("folder ending in a NUL") << "documentFolder" << "Docs" + nul
                                                << holdsNul.arg(QStringLiteral("ตำแหน่งเก็บเอกสาร"));
        // A value made only of a NUL counts as blank, so the required-field message comes before
        // the NUL message.
        QTest::newRow("thai name of a NUL: blank") << "displayNameTh" << nul << "กรุณาระบ ชื่อที่ใช้แสดง (ไทย)";
        QTest::newRow("thai name with a NUL") << "displayNameTh" << "ไทย" + nul
                                              << holdsNul.arg(QStringLiteral("ชื่อที่ใช้แสดง (ไทย)"));
        QTest::newRow("english name with a NUL") << "displayNameEn" << "E" + nul + "n"
                                                 << holdsNul.arg(QStringLiteral("ชื่อที่ใช้แสดง (อังกฤษ)"));
        QTest::newRow("short name with a NUL") << "shortName" << "AB" + nul
                                               << holdsNul.arg(QStringLiteral("ชื่อย่อ"));
        QTest::newRow("picture folder with a NUL") << "pictureFolder" << "/img" + nul + "x"
                                                   << holdsNul.arg(QStringLiteral("ตำแหน่งเก็บรูปภาพพนักงาน"));
        QTest::newRow("link with a NUL") << "leaveLink" << "https://leave" + nul
                                         << holdsNul.arg(QStringLiteral("ลิงค์เข้าเว็บลา"));
        // The leave link may be left empty.
        QTest::newRow("link left empty") << "leaveLink" << "" << "";
    }
    void validationOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // A baseline that passes every check, built positionally in GeneralTabInput's member
        // order.
        GeneralTabInput in{QStringLiteral("Docs"), QStringLiteral("80"), true, QStringLiteral("2"), true,
                           QStringLiteral("ไทย"), QStringLiteral("Eng"), QStringLiteral("ABC"), QStringLiteral("/img"),
                           QStringLiteral("5"), QStringLiteral("ฐานข้อมูลที่"), QStringLiteral("ชื่อที่ใช้แสดง (ไทย)"),
                           QStringLiteral("ชื่อที่ใช้แสดง (อังกฤษ)"), QStringLiteral("ตำแหน่งเก็บรูปภาพพนักงาน"),
                           QStringLiteral("2"), QStringLiteral("PAYROLL"), QString()};
        // texts and names are parallel arrays: the loop puts the row's value into the text member
        // whose name matches. The bound 9 must match their length.
        QString *texts[] = {&in.documentFolder, &in.port, &in.slotCount, &in.displayNameTh, &in.displayNameEn,
                            &in.shortName, &in.pictureFolder, &in.countLogin, &in.leaveLink};
        const char *names[] = {"documentFolder", "port", "slotCount", "displayNameTh", "displayNameEn", "shortName",
                               "pictureFolder", "countLogin", "leaveLink"};
        for (int i = 0; i < 9; ++i)
            if (field == QLatin1String(names[i]))
                *texts[i] = value;
        // The two choice flags take no value: naming them in a row just clears the choice.
        if (field == QLatin1String("payrollChosen"))
            in.payrollChosen = false;
        if (field == QLatin1String("slotChosen"))
            in.slotChosen = false;
        const auto failure = validateGeneralTab(in);
        if (message.isEmpty()) {
            // A row with an empty message must pass. If it does not, the failure's message is
            // printed.
            QVERIFY2(!failure, failure ? qPrintable(failure->message) : "");
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->message, message);
            // Maps each row's field name to the GeneralField the failure must point at, confirming
            // that the failure names the same field the row changed.
            const std::pair<const char *, GeneralField> fields[] = {
                {"documentFolder", GeneralField::DocumentFolder}, {"port", GeneralField::Port},
                {"payrollChosen", GeneralField::Payroll}, {"slotCount", GeneralField::SlotCount},
                {"slotChosen", GeneralField::Slot}, {"displayNameTh", GeneralField::DisplayNameTh},
                {"displayNameEn", GeneralField::DisplayNameEn}, {"shortName", GeneralField::ShortName},
                {"pictureFolder", GeneralField::PictureFolder}, {"leaveLink", GeneralField::LeaveLink},
                {"countLogin", GeneralField::CountLogin}};
            for (const auto &[name, at] : fields)
                if (field == QLatin1String(name))
                    QCOMPARE(int(failure->field), int(at));
        }
    }

    // Text the conversion cannot read throws Error instead of returning a failure. The port is
    // fixed before the second call, and payrollChosen is set, so the earlier checks pass and the
    // eleven-digit count is the value that throws.
    void pastedNonNumbersAreConversionErrors()
    {
        GeneralTabInput in;
        in.documentFolder = QStringLiteral("Docs");
        in.port = QStringLiteral("80x");
        QVERIFY_THROWS_EXCEPTION(Error, validateGeneralTab(in));
        in.port = QStringLiteral("80");
        in.payrollChosen = true;
        in.slotCount = QStringLiteral("99999999999");
        QVERIFY_THROWS_EXCEPTION(Error, validateGeneralTab(in));
    }

    void freshStartShowsDefaultsAndTheFirstCheck()
    {
        // An empty QByteArray means no ini is written, so every general setting starts from its
        // default.
        Setup s{QByteArray()};
        SettingsWindow &f = s.start();
        // Opening the window raises no dialog.
        QCOMPARE(s.dialogs.texts(), QStringList());
        QCOMPARE(f.generalTab->portEdit->text(), QStringLiteral("0"));
        QCOMPARE(f.generalTab->slotCountEdit->text(), QStringLiteral("0"));
        QCOMPARE(f.generalTab->failedLoginLimitEdit->text(), QStringLiteral("5"));
        QCOMPARE(f.generalTab->slotList->count(), 0);
        QCOMPARE(f.generalTab->payrollDbList->count(), 3); // VLMCWEB is listed too
        QCOMPARE(f.generalTab->documentFolderList->count(), 2);
        // No document folder is preselected, which is why the first save is refused on the folder.
        QVERIFY(f.generalTab->documentFolderList->currentIndex() < 0);
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาเลือกตำแหน่งเก็บเอกสาร ")});
        QCOMPARE(s.dialogs.shown.first().kind, ScriptedDialogs::Kind::Message);
        // A refused save must not create the ini file.
        QVERIFY(!QFile::exists(s.ini_path()));
    }

    void storedSettingsFillTheTab_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("countLogin");
        QTest::addColumn<QStringList>("expectedSlots");
        // [Program] in another letter case is still read, and port 0x50 is read as hex, giving 80.
        // A limit stored as text is shown unchanged, and slots 1 to 3 are listed for a count of 3.
        QTest::newRow("three slots, hex port, text limit")
            << QByteArray("[Program]\r\nport=0x50\r\nDBCount=3\r\nCountLogin=abc\r\n") << "80" << "3" << "abc"
            << QStringList{"1", "2", "3"};
        // Port 80abc reads as 0. With no DBCount the count is 0, and with no CountLogin the limit
        // shows 5.
        QTest::newRow("no count") << QByteArray("[program]\r\nport=80abc\r\n") << "0" << "0" << "5" << QStringList();
        QTest::newRow("count 0, empty limit") << QByteArray("[program]\r\nDBCount=0\r\nCountLogin=\r\n") << "0" << "0"
                                             << "" << QStringList();
        // A negative count is shown as stored but produces no slot entries.
        QTest::newRow("negative count") << QByteArray("[program]\r\nDBCount=-2\r\n") << "0" << "-2" << "5"
                                        << QStringList();
    }
    void storedSettingsFillTheTab()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, port);
        QFETCH(QString, count);
        QFETCH(QString, countLogin);
        QFETCH(QStringList, expectedSlots);
        Setup s(ini);
        s.start();
        // The first window is closed before the row is inserted, so the second start reads the
        // stored settings afresh.
        s.window.reset();
        // A stored row of every slot: the start-up's own count change deletes none.
        DbCheck(s.p.configDbPath()).exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB) values (3)"));
        SettingsWindow &f = s.start();
        QCOMPARE(s.dialogs.texts(), QStringList());
        QCOMPARE(f.generalTab->portEdit->text(), port);
        QCOMPARE(f.generalTab->slotCountEdit->text(), count);
        QCOMPARE(f.generalTab->failedLoginLimitEdit->text(), countLogin);
        QStringList items;
        for (int i = 0; i < f.generalTab->slotList->count(); ++i)
            items << f.generalTab->slotList->itemText(i);
        QCOMPARE(items, expectedSlots);
        // No slot is preselected after loading.
        QVERIFY(f.generalTab->slotList->currentIndex() < 0);
        // Row 3 remains in every case, including counts of 0 and -2 or none stored at all.
        QCOMPARE(s.rows(QStringLiteral("select VMC_SEQDB from VELMICCONFIG")), QStringList{"3"});
    }

    void layoutFollowsTheWindowWidth()
    {
        Setup s;
        SettingsWindow &f = s.start();
        f.show();
        const QRect edit = f.generalTab->displayNameThEdit->geometry();
        // At 800 by 520 the tab widget takes the full width and 367 pixels of height.
        f.resize(800, 520);
        QCOMPARE(f.tabs->geometry(), QRect(0, 0, 800, 367));
        // QTRY allows the layout to settle through pending events. The toolbar stretches to the
        // page width, while the Thai name edit keeps its position and size.
        QTRY_COMPARE(f.generalTab->generalToolBar->width(), f.generalPage->width());
        QVERIFY(f.generalPage->width() > 700);
        QCOMPARE(f.generalTab->displayNameThEdit->geometry(), edit);
    }

    void insertThenUpdate()
    {
        Setup s;
        SettingsWindow &f = s.start();
        s.fillValid(f);
        // Choosing the payroll database filled the names from its first row.
        QCOMPARE(f.generalTab->displayNameThEdit->text(), QStringLiteral("บริษัท หนึ่ง จำกัด"));
        QCOMPARE(f.generalTab->displayNameEnEdit->text(), QStringLiteral("One Co"));
        // A limit with a leading zero is accepted.
        f.generalTab->failedLoginLimitEdit->setText(QStringLiteral("05"));
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});
        // A single row for slot 1 holding every field as entered. The typed PAY is stored as
        // PAYROLL, and the edit date stays NULL on a first save.
        QCOMPARE(s.rows(QStringLiteral("select VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
                                       "VMC_SHORT_NAME, VMC_PATHIMG, VMC_LINK_WEBLEAVE, VMC_DATEEDIT from VELMICCONFIG")),
                 QStringList{QStringLiteral("1|PAYROLL|บริษัท หนึ่ง จำกัด|One Co|Docs|ABC|/srv/img|https://leave.example|NULL")});
        // The creation date is set on insert and kept here to check later that an update leaves it
        // alone.
        const QStringList created = s.rows(QStringLiteral("select VMC_DATECREATE from VELMICCONFIG"));
        QVERIFY(created.first() != QLatin1String("NULL"));
        // The ini keeps its stored keys and gains a Fileconfig line naming the connection
        // definitions file.
        QCOMPARE(TempProgramDir::readFile(s.ini_path()),
                 QStringLiteral("[program]\r\nport=8080\r\nDBCount=3\r\nCountLogin=5\r\nFileconfig=%1\r\n")
                     .arg(s.p.connDefsPath())
                     .toUtf8());

        // The second save updates the same row: the surrounding spaces are stored as typed, the
        // creation date is unchanged and the edit date is now filled.
        f.generalTab->displayNameThEdit->setText(QStringLiteral(" ชื่อใหม่ "));
        f.generalTab->saveGeneralButton->click();
        // Two dialogs in total: one success message per save.
        QCOMPARE(s.dialogs.texts().size(), 2);
        QCOMPARE(s.rows(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG")), QStringList{" ชื่อใหม่ "});
        QCOMPARE(s.rows(QStringLiteral("select VMC_DATECREATE from VELMICCONFIG")), created);
        QVERIFY(s.rows(QStringLiteral("select VMC_DATEEDIT from VELMICCONFIG")).first() != QLatin1String("NULL"));
    }

    // A save no system log records stands; the window says so once, however
    // many saves follow.
    void aSaveNoLogRecordsIsSaidOnce()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // The log socket variable is pointed at a path that does not exist. The scope guard
        // restores the old value even if a check returns early.
        const QByteArray log = qgetenv("VELMIC_SYSLOG_SOCKET");
        const auto restore = qScopeGuard([&] { qputenv("VELMIC_SYSLOG_SOCKET", log); });
        qputenv("VELMIC_SYSLOG_SOCKET", QFile::encodeName(s.p.root() + QStringLiteral("no-log-here")));
        s.fillValid(f);
        // Queues the Ok answer for the single log warning the window raises.
        s.dialogs.answers << answer::Ok;
        for (const QString &name : {QStringLiteral("หนึ่ง"), QStringLiteral("สอง")}) {
            f.generalTab->displayNameThEdit->setText(name);
            f.generalTab->saveGeneralButton->click();
            // Events are processed between the two saves so any queued work from the first runs
            // before the second.
            QCoreApplication::processEvents();
        }
        // The second value was stored, so a log that cannot be reached does not stop a save.
        QCOMPARE(s.rows(QStringLiteral("select VMC_DISPLAYNAME from VELMICCONFIG")), QStringList{QStringLiteral("สอง")});
        const QStringList texts = s.dialogs.texts();
        QCOMPARE(texts.count(QStringLiteral("บันทึกเรียบร้อย")), 2);
        // Three texts in all: two success messages and one warning, raised once despite two saves.
        QCOMPARE(texts.size(), 3);
        // After the first save's own report.
        QVERIFY2(texts[1].startsWith(QStringLiteral("จดการเปลี่ยนแปลงลงบันทึกของระบบไม่ได้"))
                     && texts[1].contains(QStringLiteral("no-log-here")),
                 qPrintable(texts.join(u'\n')));
    }

    void typedFolderIsCreatedUnderMissingWwwroot()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // wwwroot is removed after the window has listed its folders, so the save itself must
        // recreate it.
        QVERIFY(QDir(s.p.programDir() + QStringLiteral("wwwroot")).removeRecursively());
        s.fillValid(f);
        Setup::type(f.generalTab->documentFolderList, QStringLiteral(" เอกสารใหม่ "));
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("บันทึกเรียบร้อย")});
        // The folder is created under the name without its surrounding spaces, while the database
        // keeps the text as typed.
        QVERIFY(QDir(s.p.programDir() + QStringLiteral("wwwroot/เอกสารใหม่")).exists());
        QCOMPARE(s.rows(QStringLiteral("select VMC_POSITIONDOC from VELMICCONFIG")), QStringList{" เอกสารใหม่ "});
        // The list keeps the two entries read at start-up and is not refilled by the save.
        QCOMPARE(f.generalTab->documentFolderList->count(), 2);
    }

    void unsafeValuesWriteNothing_data()
    {
        QTest::addColumn<QString>("field"); // the edit's object name
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString nul(QChar(u'\0'));
        // ../escape would place the folder outside wwwroot; the check at the end confirms no such
        // folder was made.
        QTest::newRow("folder out of wwwroot") << "documentFolderList" << "../escape" << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("folder ending in a NUL") << "documentFolderList" << "Docs" + nul
                                                << "ตำแหน่งเก็บเอกสาร มีอักขระ NUL ซึ่งบันทึกไม่ได้";
        QTest::newRow("display name with a NUL") << "displayNameThEdit" << "บริษัท" + nul + "หนึ่ง"
                                                 << "ชื่อที่ใช้แสดง (ไทย) มีอักขระ NUL ซึ่งบันทึกไม่ได้";
        QTest::newRow("link with a NUL") << "leaveLinkEdit" << "https://leave.example" + nul
                                         << "ลิงค์เข้าเว็บลา มีอักขระ NUL ซึ่งบันทึกไม่ได้";
    }
    void unsafeValuesWriteNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Setup s;
        SettingsWindow &f = s.start();
        s.fillValid(f);
        // A NUL cannot be typed; it comes with pasted or dropped text.
        if (auto *box = f.findChild<ListBox *>(field))
            box->lineEdit()->setText(value);
        else
            f.findChild<QLineEdit *>(field)->setText(value);
        // The ini is read after fillValid, so the comparison shows the refused save rewrote
        // nothing.
        const QByteArray ini = TempProgramDir::readFile(s.ini_path());
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{message});
        QVERIFY(!QFile::exists(s.p.programDir() + QStringLiteral("escape")));
        QCOMPARE(TempProgramDir::readFile(s.ini_path()), ini);
        // No row may be written when a value is refused.
        QCOMPARE(s.rows(QStringLiteral("select count(*) from VELMICCONFIG")), QStringList{"0"});
    }

    // A refused save puts the focus on the field at fault.
    void aRefusedSaveFocusesTheFieldAtFault_data()
    {
        QTest::addColumn<QString>("field"); // the edit's object name
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString below = QStringLiteral("จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์");
        QTest::newRow("limit empty") << "failedLoginLimitEdit" << ""
                                     << "กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน";
        QTest::newRow("limit -1") << "failedLoginLimitEdit" << "-1" << below;
        QTest::newRow("limit \" 5\"") << "failedLoginLimitEdit" << " 5" << below;
        QTest::newRow("port empty") << "portEdit" << "" << "กรุณากำหนด Port ";
        QTest::newRow("port too big") << "portEdit" << "70000" << "Port ต้องไม่เกิน 65535";
        QTest::newRow("folder") << "documentFolderList" << ".." << "ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง";
        QTest::newRow("english name") << "displayNameEnEdit" << " " << "กรุณาระบ ชื่อที่ใช้แสดง (อังกฤษ)";
        QTest::newRow("short name") << "shortNameEdit" << "" << "กรุณาระบุชื่อย่อ";
        QTest::newRow("picture folder") << "pictureFolderEdit" << "" << "กรุณาระ่บุตำแหน่งเก็บรูปภาพพนักงาน";
    }
    void aRefusedSaveFocusesTheFieldAtFault()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Setup s;
        SettingsWindow &f = s.start();
        // The window is shown and made active, because focus can move only inside an active
        // window.
        f.show();
        QApplication::setActiveWindow(&f);
        s.fillValid(f);
        QWidget *target = f.findChild<QWidget *>(field);
        QVERIFY(target);
        if (auto *box = qobject_cast<ListBox *>(target))
            box->lineEdit()->setText(value);
        else
            qobject_cast<QLineEdit *>(target)->setText(value);
        // Focus is moved away first, so the final check shows that the refused save moved it.
        f.generalTab->leaveLinkEdit->setFocus();
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{message});
        // QTRY lets focus settle through events. A ListBox counts as focused when its own line
        // edit holds the focus.
        QTRY_VERIFY(QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()));
    }

    void failedLoginLimitThatIsNoNumberChangesNothing()
    {
        Setup s;
        SettingsWindow &f = s.start();
        s.fillValid(f);
        // 5x is not a number, so the save raises an error dialog quoting the text rather than a
        // field message.
        f.generalTab->failedLoginLimitEdit->setText(QStringLiteral("5x"));
        const QByteArray ini = TempProgramDir::readFile(s.ini_path());
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.errors().size(), 1);
        QVERIFY(s.dialogs.errors().first().contains(QStringLiteral("5x")));
        // Neither the ini nor the database changes.
        QCOMPARE(TempProgramDir::readFile(s.ini_path()), ini);
        QCOMPARE(s.rows(QStringLiteral("select count(*) from VELMICCONFIG")), QStringList{"0"});
    }

    void refilledSlotListNeedsANewChoice()
    {
        Setup s;
        SettingsWindow &f = s.start();
        s.fillValid(f);
        // fillValid chose slot 1, at index 0.
        QCOMPARE(f.generalTab->slotList->currentIndex(), 0);
        Setup::typeCount(f.generalTab->slotCountEdit, QStringLiteral("4"));
        QCOMPARE(f.generalTab->slotList->count(), 4);
        // Committing a new count refills the list with four slots and clears the choice, so the
        // save is refused for lack of a slot.
        QVERIFY(f.generalTab->slotList->currentIndex() < 0);
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาระบ ฐานข้อมูลที่")});
    }

    void loweringTheCountDeletesOnlyTheSlotsAbove()
    {
        Setup s;
        s.start();
        // Three rows for slots 1 to 3. rdb$database is Firebird's single-row system table, used
        // here to select constants.
        DbCheck(s.p.configDbPath()).exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB) select 1 from rdb$database union all "
                                                        "select 2 from rdb$database union all select 3 from rdb$database"));
        // Reuses the window opened above, which read a count of 3 from the ini.
        SettingsWindow &f = *s.window;
        // Typing 10 over the stored 3 passes through 1: nothing may be acted on meanwhile.
        f.generalTab->slotCountEdit->selectAll();
        QTest::keyClicks(f.generalTab->slotCountEdit, QStringLiteral("10"));
        // Without Return nothing is committed: the list still has three slots and no row is
        // deleted.
        QCOMPARE(s.rows(QStringLiteral("select count(*) from VELMICCONFIG")), QStringList{"3"});
        QCOMPARE(f.generalTab->slotList->count(), 3);
        QTest::keyClick(f.generalTab->slotCountEdit, Qt::Key_Return);
        // Raising the count to 10 lists ten slots and leaves the stored rows alone.
        QCOMPARE(f.generalTab->slotList->count(), 10);
        Setup::typeCount(f.generalTab->slotCountEdit, QStringLiteral("3"));
        // Lowering to 3 deletes nothing, since the stored rows are 1 to 3.
        QCOMPARE(s.rows(QStringLiteral("select count(*) from VELMICCONFIG")), QStringList{"3"});
        Setup::typeCount(f.generalTab->slotCountEdit, QStringLiteral("2"));
        // Lowering to 2 deletes only row 3 and shortens the list to match.
        QCOMPARE(s.rows(QStringLiteral("select VMC_SEQDB from VELMICCONFIG order by 1")), (QStringList{"1", "2"}));
        QCOMPARE(f.generalTab->slotList->count(), 2);
        // None of these count changes raises a dialog.
        QCOMPARE(s.dialogs.texts(), QStringList());
        // An emptied count is a conversion error and leaves the list alone.
        f.generalTab->slotCountEdit->selectAll();
        QTest::keyClick(f.generalTab->slotCountEdit, Qt::Key_Delete);
        QTest::keyClick(f.generalTab->slotCountEdit, Qt::Key_Return);
        // Exactly one error, and the list keeps its two slots.
        QCOMPARE(s.dialogs.errors().size(), 1);
        QCOMPARE(f.generalTab->slotList->count(), 2);
    }

    void aCountStillBeingTypedIsCheckedInOrder()
    {
        Setup s;
        SettingsWindow &f = s.start();
        f.generalTab->slotCountEdit->selectAll();
        QTest::keyClick(f.generalTab->slotCountEdit, Qt::Key_Delete);
        // With an empty count and nothing else filled, the folder message still comes first, so
        // the count is checked only in its turn.
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาเลือกตำแหน่งเก็บเอกสาร ")});
        s.dialogs.clear();
        s.fillValid(f);
        f.generalTab->slotCountEdit->selectAll();
        QTest::keyClick(f.generalTab->slotCountEdit, Qt::Key_Delete);
        f.generalTab->saveGeneralButton->click();
        // Once the earlier fields are valid, the empty count is what the save refuses.
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาระบุจำนวนฐานข้อมูล")});
        // A finished count refills the list before the checks: slot 1 must be chosen again.
        s.dialogs.clear();
        QTest::keyClicks(f.generalTab->slotCountEdit, QStringLiteral("2"));
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาระบ ฐานข้อมูลที่")});
        // The typed 2 was never committed with Return, yet the save refilled the list to two slots
        // and cleared the choice before checking.
        QCOMPARE(f.generalTab->slotList->count(), 2);
    }

    void loadingASlot()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // Slot 2 has a full row, while slot 3 holds only lowercase database and folder names with
        // no display names.
        DbCheck(s.p.configDbPath()).exec(QStringLiteral(
            "insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
            "VMC_SHORT_NAME, VMC_PATHIMG) values (2, 'PAYROLL', 'ชื่อเก็บไว้', 'Stored', 'Other', 'LONGNAME', '/p')"));
        DbCheck(s.p.configDbPath()).exec(QStringLiteral(
            "insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME, VMC_POSITIONDOC) values (3, 'payroll', 'docs')"));

        Setup::type(f.generalTab->slotList, QStringLiteral("2"));
        // Choosing slot 2 selects PAYROLL at index 0 and the Other folder.
        QCOMPARE(f.generalTab->payrollDbList->currentText(), QStringLiteral("PAYROLL"));
        QCOMPARE(f.generalTab->payrollDbList->currentIndex(), 0);
        QCOMPARE(f.generalTab->documentFolderList->currentText(), QStringLiteral("Other"));
        // Preselected by the program: no reconnect, the stored names stay.
        QVERIFY(s.dialogs.longWork.isEmpty());
        QCOMPARE(f.generalTab->displayNameThEdit->text(), QStringLiteral("ชื่อเก็บไว้"));
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("LONGNAME"));
        // The leave link is not stored for slot 2, so its field shows empty.
        QCOMPARE(f.generalTab->leaveLinkEdit->text(), QString());

        // Names that match only in another letter case leave the lists as they were.
        Setup::type(f.generalTab->slotList, QStringLiteral("3"));
        QCOMPARE(f.generalTab->payrollDbList->currentIndex(), 0);
        QCOMPARE(f.generalTab->documentFolderList->currentText(), QStringLiteral("Other"));
        // Slot 3's row has no display names, so the fields are emptied even though the lists keep
        // their selections.
        QCOMPARE(f.generalTab->displayNameThEdit->text(), QString());

        // A slot without a row empties the fields and keeps the selections.
        Setup::type(f.generalTab->slotList, QStringLiteral("1"));
        for (QLineEdit *e : {f.generalTab->displayNameThEdit, f.generalTab->displayNameEnEdit, f.generalTab->shortNameEdit, f.generalTab->pictureFolderEdit, f.generalTab->leaveLinkEdit})
            QCOMPARE(e->text(), QString());
        QCOMPARE(f.generalTab->documentFolderList->currentText(), QStringLiteral("Other"));
        // Loading slots raises no dialog.
        QCOMPARE(s.dialogs.texts(), QStringList());
    }

    void databaseRefusingTheRowIsReported()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // The check constraint makes the database refuse a row whose short name is BAD.
        QVERIFY(DbCheck(s.p.configDbPath())
                    .exec(QStringLiteral("alter table VELMICCONFIG add constraint CK_SHORT check (VMC_SHORT_NAME <> 'BAD')")));
        s.fillValid(f);
        f.generalTab->shortNameEdit->setText(QStringLiteral("BAD"));
        f.generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.errors().size(), 1);
        QCOMPARE(s.dialogs.shown.size(), 1);
        // One error and nothing else is shown, and the error names the constraint.
        QVERIFY2(s.dialogs.errors().first().contains(QStringLiteral("CK_SHORT")), qPrintable(s.dialogs.errors().first()));
        // The ini written by Setup is still there.
        QVERIFY(QFile::exists(s.ini_path()));
        // No row is stored.
        QCOMPARE(s.rows(QStringLiteral("select count(*) from VELMICCONFIG")), QStringList{"0"});
    }

    void unreachablePayrollDatabase()
    {
        Setup s;
        // A server that accepts and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The definitions are replaced by a single SQLPAY entry on the silent server's port.
        s.p.writeFile(s.p.connDefsPath(), QStringLiteral("[SQLPAY]\r\nDriverID=MSSQL\r\nServer=127.0.0.1,%1\r\nDatabase=P\r\n")
                                              .arg(silent.serverPort())
                                              .toUtf8());
        SettingsWindow &f = s.start();
        // The display name is set beforehand to show that a failed connection leaves it unchanged.
        f.generalTab->displayNameThEdit->setText(QStringLiteral("keep"));
        // Typing the name connects to nothing yet: a modal error per letter
        // would take the keyboard away from the administrator.
        Setup::type(f.generalTab->payrollDbList, QStringLiteral("SQLPAY"));
        QCOMPARE(s.dialogs.errors().size(), 0);
        // Enter connects once, bounded by the login timeout.
        QElapsedTimer t;
        t.start();
        QTest::keyClick(f.generalTab->payrollDbList->lineEdit(), Qt::Key_Return);
        // The whole attempt must finish within the login timeout plus three seconds of margin.
        QVERIFY2(t.elapsed() < (DbConnection::LoginTimeoutSeconds + 3) * 1000, qPrintable(QString::number(t.elapsed())));
        // The failed connection raises exactly one error.
        QCOMPARE(s.dialogs.errors().size(), 1);
        QCOMPARE(f.generalTab->displayNameThEdit->text(), QStringLiteral("keep"));
    }

    void fieldKinds()
    {
        Setup s;
        SettingsWindow &f = s.start();
        f.generalTab->portEdit->clear();
        QTest::keyClicks(f.generalTab->portEdit, QStringLiteral("8a0-"));
        // Typed letters and the minus sign are dropped from the port, so 8a0- becomes 80.
        QCOMPARE(f.generalTab->portEdit->text(), QStringLiteral("80"));
        QApplication::clipboard()->setText(QStringLiteral("x1"));
        f.generalTab->portEdit->paste();
        // A paste is not filtered like typing, which is how non-numbers reach the conversion
        // tested above.
        QCOMPARE(f.generalTab->portEdit->text(), QStringLiteral("80x1"));

        f.generalTab->shortNameEdit->clear();
        QTest::keyClicks(f.generalTab->shortNameEdit, QStringLiteral("ABCDEF"));
        // The short name holds at most five characters, so typing ABCDEF leaves ABCDE.
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("ABCDE"));
        f.generalTab->shortNameEdit->setText(QStringLiteral("AB"));
        f.generalTab->shortNameEdit->end(false);
        QApplication::clipboard()->setText(QStringLiteral("1234"));
        QTest::keyClick(f.generalTab->shortNameEdit, Qt::Key_V, Qt::ControlModifier);
        // Pasting 1234 after AB inserts only what fits: 2 + 3 = 5, giving AB123.
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("AB123"));
        // Pasting into the middle of a full field keeps the field as it was;
        // into a field with room, as much as fits, where the cursor is.
        f.generalTab->shortNameEdit->setCursorPosition(2);
        QTest::keyClick(f.generalTab->shortNameEdit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("AB123"));
        f.generalTab->shortNameEdit->setText(QStringLiteral("ABC"));
        f.generalTab->shortNameEdit->setCursorPosition(1);
        QTest::keyClick(f.generalTab->shortNameEdit, Qt::Key_V, Qt::ControlModifier);
        // ABC leaves room for two characters, so pasting at position 1 inserts 12, giving A12BC.
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("A12BC"));
        // The limit counts characters: a character outside the BMP is one,
        // and is never cut in half.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        f.generalTab->shortNameEdit->setText(QStringLiteral("ABC"));
        f.generalTab->shortNameEdit->end(false);
        QApplication::clipboard()->setText(emoji + emoji + emoji);
        QTest::keyClick(f.generalTab->shortNameEdit, Qt::Key_V, Qt::ControlModifier);
        // Each emoji is one character made of two UTF-16 units. ABC leaves room for two, so two
        // whole emoji are kept and the third is dropped.
        QCOMPARE(f.generalTab->shortNameEdit->text(), QStringLiteral("ABC") + emoji + emoji);
    }

    void keyboardOrderAndLabels()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // The expected Tab order of thirteen widgets, starting from the payroll list.
        const QList<QWidget *> order = {f.generalTab->payrollDbList, f.generalTab->payrollDbsButton, f.generalTab->documentFolderList, f.generalTab->portEdit, f.generalTab->slotList, f.generalTab->displayNameThEdit, f.generalTab->slotCountEdit,
                                        f.generalTab->displayNameEnEdit, f.generalTab->shortNameEdit, f.generalTab->pictureFolderEdit, f.generalTab->pictureFolderButton, f.generalTab->leaveLinkEdit, f.generalTab->failedLoginLimitEdit};
        f.show();
        QApplication::setActiveWindow(&f);
        f.generalTab->payrollDbList->setFocus();
        for (int i = 1; i < order.size(); ++i) {
            // Each Tab is sent to whichever widget holds focus now, so the order is followed
            // exactly as a user would tab through it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            // A list's text field stands for the list.
            if (now->parentWidget() == order[i])
                now = order[i];
            QCOMPARE(now, order[i]);
        }
        // The save button takes no focus; Ctrl+S reaches it from any field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        // Ctrl+S triggers the save, which is refused on the empty folder first.
        QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("กรุณาเลือกตำแหน่งเก็บเอกสาร ")});
        // The refusal takes the focus to the field at fault.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.generalTab->documentFolderList));
        // The caption before the field and the one after it.
        QCOMPARE(f.generalTab->failedLoginLimitEdit->accessibleName(),
                 QStringLiteral("ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน … ครั้ง"));
        // The label's buddy ties it to the limit edit.
        QCOMPARE(f.generalTab->failedLoginLimitLabel->buddy(), static_cast<QWidget *>(f.generalTab->failedLoginLimitEdit));
        // NoFocus keeps the save button out of the Tab order.
        QCOMPARE(f.generalTab->saveGeneralButton->focusPolicy(), Qt::NoFocus);
    }

    void folderDialog()
    {
        Setup s;
        SettingsWindow &f = s.start();
        const QString chosen = s.p.root() + QStringLiteral("pictures");
        QDir().mkpath(chosen);
        f.generalTab->pictureFolderEdit->setText(QStringLiteral("before"));
        // An empty queued folder means the prompt was cancelled, so the edit keeps its text.
        s.dialogs.folders << QString();
        f.generalTab->pictureFolderButton->click();
        QCOMPARE(f.generalTab->pictureFolderEdit->text(), QStringLiteral("before"));
        // The edit's text is not an existing folder, so the prompt starts in the working folder.
        QCOMPARE(s.dialogs.lastFolderStart, QDir::currentPath());
        s.dialogs.folders << chosen;
        f.generalTab->pictureFolderButton->click();
        // A chosen folder replaces the edit's text.
        QCOMPARE(f.generalTab->pictureFolderEdit->text(), chosen);
        f.generalTab->pictureFolderEdit->setText(QStringLiteral("/elsewhere"));
        s.dialogs.folders << QString();
        f.generalTab->pictureFolderButton->click();
        // The next prompt starts in the folder chosen last, not in the text now in the edit.
        QCOMPARE(s.dialogs.lastFolderStart, chosen);
        QVERIFY(QDir(chosen).removeRecursively());
        s.dialogs.folders << QString();
        f.generalTab->pictureFolderButton->click();
        // Once that folder is removed, the prompt falls back to the working folder.
        QCOMPARE(s.dialogs.lastFolderStart, QDir::currentPath());
    }
};

// A full QApplication is needed for the widgets, focus and clipboard used here.
QTEST_MAIN(TestGeneralTab)
#include "tst_generaltab.moc"
