// The floor the window's start is measured against: a program on QtWidgets
// and QIBASE that attaches the configuration database (embedded), reads one
// slot's row and every document type, and shows the same widgets the
// settings window shows (two tabs; eleven captioned fields; a tool bar and a
// grid of the types), with nothing of the tool's own: no rules, no checks, no
// files but the database.
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    auto *model = new QStandardItemModel(0, 4, &app);
    QStringList slotRow;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setUserName(QStringLiteral("SYSDBA"));
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select * from VELMICCONFIG where VMC_SEQDB = 1")))
            return 1;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                slotRow << q.value(i).toString();
        if (!q.exec(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                   "order by VTD_SEQ")))
            return 1;
        while (q.next()) {
            QList<QStandardItem *> row;
            for (int i = 0; i < 4; ++i)
                row << new QStandardItem(q.value(i).toString());
            model->appendRow(row);
        }
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("ตั้งค่าโปรแกรม"));
    window.resize(591, 408);
    auto *tabs = new QTabWidget(&window);
    tabs->setGeometry(0, 0, 591, 367);

    auto *general = new QWidget;
    auto *form = new QFormLayout(general);
    form->addRow(new QToolButton);
    const char *const captions[] = {"Port", "จำนวนฐานข้อมูล", "ฐานข้อมูลที่", "ฐานข้อมูลเงินเดือน", "ตำแหน่งเก็บเอกสาร",
                                    "ชื่อที่ใช้แสดง (ไทย)", "ชื่อที่ใช้แสดง (อังกฤษ)", "ชื่อย่อ",
                                    "ตำแหน่งเก็บรูปภาพพนักงาน", "ลิงก์ระบบลา", "ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน"};
    for (int i = 0; i < 11; ++i) {
        QWidget *field;
        if (i >= 2 && i <= 4) {
            auto *box = new QComboBox;
            box->setEditable(true);
            field = box;
        } else {
            auto *edit = new QLineEdit(slotRow.value(i));
            field = edit;
        }
        form->addRow(new QLabel(QString::fromUtf8(captions[i])), field);
    }
    tabs->addTab(general, QStringLiteral("ทั่วไป"));

    auto *docTypes = new QWidget;
    auto *column = new QVBoxLayout(docTypes);
    auto *bar = new QWidget;
    auto *barLayout = new QHBoxLayout(bar);
    for (const char *text : {"บันทึก", "เพิ่ม", "ลบ"}) {
        auto *button = new QToolButton(bar);
        button->setText(QString::fromUtf8(text));
        barLayout->addWidget(button);
    }
    column->addWidget(bar);
    auto *grid = new QTableView;
    grid->setModel(model);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    column->addWidget(grid);
    tabs->addTab(docTypes, QStringLiteral("อักษรนำหน้าชื่อเอกสาร"));

    window.show();
    return app.exec();
}
