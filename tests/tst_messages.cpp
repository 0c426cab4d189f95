#include "app/messageboxdialogs.h"
#include "core/dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace velmic;

class TestMessages : public QObject {
    Q_OBJECT
private:
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
private slots:
    void errorReportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file" << "Cannot open file.";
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

    void applicationTitle()
    {
        QCOMPARE(velmic::applicationTitle(QStringLiteral("ConfigVelmic")), QStringLiteral("Configvelmic"));
        QCOMPARE(velmic::applicationTitle(QStringLiteral("ConfigVelmic.exe")), QStringLiteral("Configvelmic"));
        QCOMPARE(velmic::applicationTitle(QStringLiteral("CONFIG.VELMIC.EXE")), QStringLiteral("Config"));
    }

    void realBoxes()
    {
        MessageBoxDialogs dialogs(QStringLiteral("Configvelmic"));
        Seen seen;
        auto watch = [&](QMessageBox::StandardButton press) {
            QTimer::singleShot(0, [&seen, press] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen = Seen{box->windowTitle(), box->text(), box->icon()};
                box->button(press)->click();
            });
        };

        watch(QMessageBox::Ok);
        dialogs.showError(QStringLiteral("ลำดับ 8 มีข้อมูลแล้ว"));
        QCOMPARE(seen.title, QStringLiteral("Configvelmic"));
        QCOMPARE(seen.text, QStringLiteral("ลำดับ 8 มีข้อมูลแล้ว."));
        QCOMPARE(seen.icon, QMessageBox::Critical);

        watch(QMessageBox::Ok);
        dialogs.showMessage(QStringLiteral("บันทึกเรียบร้อย"));
        QCOMPARE(seen.title, QStringLiteral("Configvelmic"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);

        watch(QMessageBox::Cancel);
        QCOMPARE(dialogs.messageBox(QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่"), QStringLiteral("ZorvexHRM Export to SAP"),
                                    mb::IconQuestion | mb::OkCancel),
                 answer::Cancel);
        QCOMPARE(seen.title, QStringLiteral("ZorvexHRM Export to SAP"));
        QCOMPARE(seen.icon, QMessageBox::Question);

        watch(QMessageBox::Yes);
        QCOMPARE(dialogs.messageBox(QStringLiteral("ต้องการลบรายการนี้"), QStringLiteral("ตั้งค่าโปรแกรม"),
                                    mb::IconWarning | mb::YesNo),
                 answer::Yes);
        QCOMPARE(seen.icon, QMessageBox::Warning);

        watch(QMessageBox::No);
        QCOMPARE(dialogs.messageBox(QStringLiteral("x"), QStringLiteral("c"), mb::IconWarning | mb::YesNo), answer::No);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
