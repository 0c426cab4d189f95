/*
 * Tests the message-box helpers: the full-stop rule of errorReportText, the name shortening of
 * applicationTitle, and the boxes that MessageBoxDialogs opens for errors, plain messages and
 * questions. Each box test queues a zero-delay timer before making its blocking call. The timer
 * fires inside the box's modal loop, reads the box's title, text, icon or button labels into a
 * local, and clicks a button or sends a key. That closes the box, so the call returns and the test
 * compares what it read. The local outlives the box because the call blocks until the box is gone.
 */
#include "app/messageboxdialogs.h"
#include "core/dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace velmic;

class TestMessages : public QObject {
    Q_OBJECT
private:
    // Snapshot of one box, filled from inside the timer; the icon starts as NoIcon so a snapshot
    // never filled reads as having no icon.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
private slots:
    // The expected values fit a cut at the code point of '.': a final letter, digit, Thai
    // character or '/' (0x2F, just above '.') gets a full stop appended, while '!' (0x21) and ')'
    // (0x29) sit below it and get none. A final '.' is not doubled, and empty text stays empty
    // instead of becoming a lone '.'.
    void errorReportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "เปิดไฟล์ \"/x\" ไม่ได้: Permission denied"
                                << "เปิดไฟล์ \"/x\" ไม่ได้: Permission denied.";
        QTest::newRow("digit") << "code 335544344" << "code 335544344.";
        QTest::newRow("thai") << "กรุณาระบุ หัวข้อเอกสาร TH" << "กรุณาระบุ หัวข้อเอกสาร TH.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("below the full stop") << "Really!" << "Really!";
        QTest::newRow("bracket") << "value (x)" << "value (x)";
        QTest::newRow("slash above") << "path /" << "path /.";
        QTest::newRow("empty") << "" << "";
    }
    void errorReportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(velmic::errorReportText(message), shown);
    }

    // The expectations keep the text before the first dot, keep its first letter and lower-case
    // the rest: "CONFIG.VELMIC.EXE" loses everything from ".VELMIC" on and gives "Config".
    void applicationTitle()
    {
        QCOMPARE(velmic::applicationTitle(QStringLiteral("ConfigVelmic")), QStringLiteral("Configvelmic"));
        QCOMPARE(velmic::applicationTitle(QStringLiteral("ConfigVelmic.exe")), QStringLiteral("Configvelmic"));
        QCOMPARE(velmic::applicationTitle(QStringLiteral("CONFIG.VELMIC.EXE")), QStringLiteral("Config"));
    }

    // Reads the box that opens next into seen and presses a button.
    static void watch(Seen &seen, QMessageBox::StandardButton press)
    {
        // singleShot(0) only queues the lambda; it runs once the caller's blocking call has
        // entered the box's modal loop, which is why the box is then the active modal widget.
        // QVERIFY here returns from the lambda, not from the test function.
        QTimer::singleShot(0, [&seen, press] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Read before the click, since the click closes the box.
            seen = Seen{box->windowTitle(), box->text(), box->icon()};
            box->button(press)->click();
        });
    }

    // Both calls pass no owner, so the title comes from the constructor's application title.
    void errorReportAndPlainMessage()
    {
        MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        Seen seen;
        watch(seen, QMessageBox::Ok);
        dialogs.showError(QStringLiteral("ลำดับ 8 มีข้อมูลแล้ว"));
        QCOMPARE(seen.title, QStringLiteral("Configvelmic"));
        // The text ends in a Thai character, so showError's text gains the full stop that
        // errorReportText adds to such text.
        QCOMPARE(seen.text, QStringLiteral("ลำดับ 8 มีข้อมูลแล้ว."));
        QCOMPARE(seen.icon, QMessageBox::Critical);

        watch(seen, QMessageBox::Ok);
        dialogs.showMessage(QStringLiteral("บันทึกเรียบร้อย"));
        QCOMPARE(seen.title, QStringLiteral("Configvelmic"));
        // Only the title and icon are checked here: a plain message carries no icon, unlike the
        // Critical icon of an error.
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
    }

    // A message over a dialog carries the dialog's caption; over the window
    // (or over nothing) the application title.
    void captionFollowsTheOwner_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        for (bool error : {false, true}) {
            const char *kind = error ? "error report" : "plain message";
            QTest::addRow("%s, no owner", kind) << "none" << error << "Configvelmic";
            QTest::addRow("%s, the window", kind) << "window" << error << "Configvelmic";
            QTest::addRow("%s, a dialog", kind) << "dialog" << error << "ฐานข้อมูลเงินเดือน";
            QTest::addRow("%s, a field of a dialog", kind) << "field" << error << "ฐานข้อมูลเงินเดือน";
            QTest::addRow("%s, an untitled dialog", kind) << "untitled" << error << "Configvelmic";
        }
    }
    // Builds a titled window, a titled dialog owned by it with a line edit inside, and an untitled
    // dialog, then passes the row's object as the owner. The expected titles show that a field
    // resolves to its dialog's caption, while the window's own title, an untitled dialog and a
    // null owner all fall back to the application title.
    void captionFollowsTheOwner()
    {
        QFETCH(QString, owner);
        QFETCH(bool, error);
        QFETCH(QString, title);
        QWidget window;
        window.setWindowTitle(QStringLiteral("ตั้งค่าโปรแกรม"));
        QDialog dialog(&window);
        dialog.setWindowTitle(QStringLiteral("ฐานข้อมูลเงินเดือน"));
        // Owned by the dialog and deleted with it.
        auto *field = new QLineEdit(&dialog);
        QDialog untitled(&window);
        // The cast gives the nested conditionals a common pointer type: QLineEdit* and QDialog*
        // have none, so without it the chain does not compile. Every other branch then converts to
        // QObject*.
        QObject *named = owner == u"window" ? &window
                         : owner == u"dialog" ? &dialog
                         : owner == u"field" ? static_cast<QObject *>(field)
                         : owner == u"untitled" ? &untitled : nullptr;
        MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        Seen seen;
        watch(seen, QMessageBox::Ok);
        if (error)
            dialogs.showError(QStringLiteral("อ่านไฟล์ไม่ได้"), named);
        else
            dialogs.showMessage(QStringLiteral("บันทึกเรียบร้อย"), named);
        QCOMPARE(seen.title, title);
    }

    // Each flags value ORs one mb icon flag with one mb button set. The press column is the
    // standard button to click, and the answer column is the value that messageBox must return for
    // it. The "Don't save" choice is the Discard button.
    void messageBoxAnswers_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("answer");
        const unsigned close = mb::IconQuestion | mb::SaveDontSaveCancel;
        QTest::newRow("close question, Save") << close << int(QMessageBox::Save) << int(QMessageBox::Question)
                                              << answer::Save;
        QTest::newRow("close question, Don't save") << close << int(QMessageBox::Discard)
                                                    << int(QMessageBox::Question) << answer::DontSave;
        QTest::newRow("close question, Cancel") << close << int(QMessageBox::Cancel) << int(QMessageBox::Question)
                                                << answer::Cancel;
        QTest::newRow("OK or Cancel, OK") << (mb::IconQuestion | mb::OkCancel) << int(QMessageBox::Ok)
                                          << int(QMessageBox::Question) << answer::Ok;
        QTest::newRow("delete, Yes") << (mb::IconWarning | mb::YesNo) << int(QMessageBox::Yes)
                                     << int(QMessageBox::Warning) << answer::Yes;
        QTest::newRow("delete, No") << (mb::IconWarning | mb::YesNo) << int(QMessageBox::No)
                                    << int(QMessageBox::Warning) << answer::No;
        QTest::newRow("saved") << (mb::IconInformation | mb::Ok) << int(QMessageBox::Ok)
                               << int(QMessageBox::Information) << answer::Ok;
    }
    // messageBox takes the text, then the caption. The caption replaces the constructor's title.
    // The text ends in a Thai character yet is shown unchanged, so unlike showError no full stop
    // is added.
    void messageBoxAnswers()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, press);
        QFETCH(int, icon);
        QFETCH(int, answer);
        MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        Seen seen;
        watch(seen, QMessageBox::StandardButton(press));
        QCOMPARE(dialogs.messageBox(QStringLiteral("ต้องการลบรายการนี้"), QStringLiteral("ตั้งค่าโปรแกรม"), flags), answer);
        QCOMPARE(seen.title, QStringLiteral("ตั้งค่าโปรแกรม"));
        QCOMPARE(seen.text, QStringLiteral("ต้องการลบรายการนี้"));
        QCOMPARE(int(seen.icon), icon);
    }

    // Enter on a question that deletes answers No; Esc on the close question
    // keeps the window (Cancel), Enter saves; the buttons read Thai.
    void enterNeverDeletes_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("buttons");
        const QStringList yesNo{QStringLiteral("ใช่"), QStringLiteral("ไม่ใช่")};
        const QStringList close{QStringLiteral("บันทึก"), QStringLiteral("ไม่บันทึก"), QStringLiteral("ยกเลิก")};
        // Esc on the Yes/No question also gives No, so neither key can choose Yes.
        QTest::newRow("delete, Enter") << (mb::IconWarning | mb::YesNo) << int(Qt::Key_Return) << answer::No << yesNo;
        QTest::newRow("delete, Esc") << (mb::IconWarning | mb::YesNo) << int(Qt::Key_Escape) << answer::No << yesNo;
        QTest::newRow("close question, Enter") << (mb::IconQuestion | mb::SaveDontSaveCancel) << int(Qt::Key_Return)
                                               << answer::Save << close;
        QTest::newRow("close question, Esc") << (mb::IconQuestion | mb::SaveDontSaveCancel) << int(Qt::Key_Escape)
                                             << answer::Cancel << close;
        QTest::newRow("OK or Cancel, Enter") << (mb::IconQuestion | mb::OkCancel) << int(Qt::Key_Return) << answer::Ok
                                             << QStringList{QStringLiteral("ตกลง"), QStringLiteral("ยกเลิก")};
    }
    // Needs its own lambda instead of watch because it records every button label and sends a key
    // instead of clicking. Both lists are sorted so the check does not depend on the order
    // buttons() returns.
    void enterNeverDeletes()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(QStringList, buttons);
        MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons())
                shown << b->text();
            // The key goes to the box itself, so its default and escape buttons decide the answer.
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(dialogs.messageBox(QStringLiteral("ต้องการลบรายการนี้"), QStringLiteral("ตั้งค่าโปรแกรม"), flags), answer);
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
