#include "app/configvelmicform.h"
#include "core/guard.h"
#include "settings/conndefs.h"
#include <QCloseEvent>
#include <QTabWidget>

namespace velmic {

namespace {
QString uniqueName(const char *base, const void *owner)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(quintptr(owner), 0, 16);
}
} // namespace

TConfigVelmicForm::TConfigVelmicForm(const AppContext &ctx, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_dialogs(dialogs), m_configDb(ctx, uniqueName("connVlmc", this)),
      m_con1(uniqueName("con1", this))
{
    buildWindow();
    runGuarded(m_dialogs, [this] { FormCreate(); });
}

TConfigVelmicForm::~TConfigVelmicForm()
{
    runGuarded(m_dialogs, [this] { FormDestroy(); });
}

void TConfigVelmicForm::buildWindow()
{
    setObjectName(QStringLiteral("ConfigVelmicForm"));
    setWindowTitle(QStringLiteral("ตั้งค่าโปรแกรม"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    resize(591, 408);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("ทั่วไป"));
    PageControl1->addTab(TabSheet2, QStringLiteral("อักษรนำหน้าชื่อเอกสาร"));
    PageControl1->setCurrentIndex(0);
    PageControl1->setGeometry(0, 0, width(), 367);
}

void TConfigVelmicForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tabs follow the window's width and keep their height.
    PageControl1->setGeometry(0, 0, width(), 367);
}

void TConfigVelmicForm::FormCreate()
{
    lApply = false;
    lCheck = false;
    m_configDb.OpenConfigDb();
    m_configDb.EnsureConfigTables();
    LoadConnectionDefNames(payrollDefs, m_ctx.connDefsPath);
    // General-tab fill.
    m_configDb.SeedStandardDocTypes();
    // Opening the document-type list.
    lCheck = true;
}

void TConfigVelmicForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    runGuarded(m_dialogs, [this] { FormShow(); });
}

void TConfigVelmicForm::FormShow()
{
    // The sequence snapshot is filled here.
}

void TConfigVelmicForm::closeEvent(QCloseEvent *e)
{
    bool canClose = true;
    const bool completed = runGuarded(m_dialogs, [&] { FormCloseQuery(canClose); });
    if (completed && canClose)
        e->accept();
    else
        e->ignore();
}

void TConfigVelmicForm::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (!lApply)
        return;
    const int a = m_dialogs.messageBox(QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่"),
                                       QStringLiteral("ZorvexHRM Export to SAP"), mb::IconQuestion | mb::OkCancel);
    if (a == answer::Ok) {
        // Saving the document types comes here.
    }
}

void TConfigVelmicForm::FormDestroy() {}

} // namespace velmic
