#include "app/settingswindow.h"
#include "configdb/saveconflict.h"
#include "app/definitionsdialog.h"
#include "app/doctypetab.h"
#include "app/generaltab.h"
#include "app/fields.h"
#include "app/messageboxdialogs.h"
#include "app/tabswitchkeys.h"
#include "app/toolbar.h"
#include "configdb/connectiontest.h"
#include "configdb/generalsave.h"
#include "configdb/slotsettings.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/membership.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include "settings/programsettings.h"
#include "util/folders.h"
#include <QAccessibleWidget>
#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSqlDriver>
#include <QTabBar>
#include <QTabWidget>

namespace velmic {

namespace {

QString uniqueName(const char *base, const void *owner)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(quintptr(owner), 0, 16);
}

constexpr int kTabsHeight = 367;

// A screen reader announces the settings window as a window (a frame), not
// as an anonymous part of one.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(SettingsWindow::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// The window the system log's refusals are told in; saves may record on a
// worker thread, so it is only ever used on the window's own.
QPointer<SettingsWindow> g_recordsWindow;

} // namespace

SettingsWindow::SettingsWindow(const AppContext &ctx, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_dialogs(dialogs, this), m_configDb(ctx, uniqueName("configDb", this))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    buildWindow();
    // A server's answer is waited for with the window usable and a way out.
    m_configDb.connection().showWaitsWith(&m_dialogs);
    // Others' commits are announced by the database; a burst of them is
    // taken in once.
    m_othersChanged = new QTimer(this);
    m_othersChanged->setSingleShot(true);
    connect(m_othersChanged, &QTimer::timeout, this, [this] { takeInOthersChanges(); });
    m_configDb.connection().setOnAttach([this](QSqlDriver *driver) {
        for (const QString &name : changeEvents())
            driver->subscribeToNotification(name);
        connect(driver, &QSqlDriver::notification, this, [this] { m_othersChanged->start(300); }, Qt::QueuedConnection);
    });
    g_recordsWindow = this;
    setRecordLostHandler([](const QString &why) {
        QMetaObject::invokeMethod(
            qApp,
            [why] {
                if (g_recordsWindow)
                    g_recordsWindow->tellRecordLost(why);
            },
            Qt::QueuedConnection);
    });
    // Start-up may report errors before the window is shown: they belong to
    // it all the same (m_dialogs names it).
    guarded([this] { startUp(); });
}

void SettingsWindow::tellRecordLost(const QString &why)
{
    if (std::exchange(m_toldRecordLost, true))
        return;
    m_dialogs.messageBox(tr("จดการเปลี่ยนแปลงลงบันทึกของระบบไม่ได้: %1\n\n"
                            "การตั้งค่าบันทึกไว้แล้วตามปกติ ข้อความนี้จะไม่แสดงอีกจนกว่าจะเปิดโปรแกรมใหม่")
                             .arg(why),
                         tr("ตั้งค่าโปรแกรม"), mb::Ok | mb::IconWarning);
}

SettingsWindow::~SettingsWindow()
{
    // Nothing is taken in any longer: the members it uses go next.
    m_othersChanged->stop();
    // Nor acted on: closing the window below this destructor takes the focus
    // from a field, whose handlers would reach a window that is gone.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    guarded([this] { shutDown(); });
}

void SettingsWindow::guarded(const std::function<void()> &handler) { runGuarded(m_dialogs, handler); }

// ---------------------------------------------------------------- layout

void SettingsWindow::buildWindow()
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(tr("ตั้งค่าโปรแกรม"));
    // The window is designed in Tahoma. Where it is not installed, Garuda is
    // the Thai font whose widths were measured to keep every caption inside
    // its place (the fallback font cut the widest caption).
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Garuda"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    resize(591, 408);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    generalTab = new GeneralTab(m_ctx, m_configDb.connection(), m_dialogs);
    generalPage = generalTab;
    docTypePage = new QWidget;
    docTypePage->setObjectName(QStringLiteral("docTypePage"));
    tabs->addTab(generalPage, tr("ทั่วไป"));
    tabs->addTab(docTypePage, tr("อักษรนำหน้าชื่อเอกสาร"));
    tabs->setCurrentIndex(0);
    // The tab strip is where the keyboard stops; the frame around the pages
    // would be a nameless stop for a screen reader.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::TabFocus); // the line above passed it on
    tabs->setGeometry(0, 0, width(), kTabsHeight);
    new TabSwitchKeys(tabs);

    docTypeTab = new DocTypeTab(m_configDb.connection(), m_ctx, m_dialogs, docTypePage);
    auto *lay = new QVBoxLayout(docTypePage);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(docTypeTab);
    docTypeTab->docTypeGrid->setAccessibleName(tabs->tabText(1));

    // The tool-bar buttons take no focus; keyboard users reach them by these,
    // which act on the tab in front wherever the focus is in the window.
    addShortcut(QKeySequence::Save, {generalTab->saveGeneralButton, docTypeTab->saveDocTypesButton}, [this] {
        return tabs->currentWidget() == generalPage ? generalTab->saveGeneralButton : docTypeTab->saveDocTypesButton;
    });
    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, [this] { guarded([this] { reloadFromStore(); }); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), {docTypeTab->addDocTypeButton},
                [this] { return tabs->currentWidget() == docTypePage ? docTypeTab->addDocTypeButton : nullptr; });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), {docTypeTab->deleteDocTypeButton},
                [this] { return tabs->currentWidget() == docTypePage ? docTypeTab->deleteDocTypeButton : nullptr; });
}

void SettingsWindow::addShortcut(const QKeySequence &keys, const QList<QToolButton *> &buttons,
                                    const std::function<QToolButton *()> &target)
{
    auto *sc = new QShortcut(keys, this);
    connect(sc, &QShortcut::activated, this, [target] {
        if (QToolButton *b = target())
            b->click();
    });
    for (QToolButton *b : buttons)
        b->setToolTip(QStringLiteral("%1 (%2)").arg(b->text(), keys.toString(QKeySequence::NativeText)));
}

bool SettingsWindow::changesPending() const { return docTypeTab->rules().changesPending(); }
bool SettingsWindow::rulesActive() const { return docTypeTab->rules().rulesActive(); }

void SettingsWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tabs follow the window's width and keep their height.
    tabs->setGeometry(0, 0, width(), kTabsHeight);
}

// ---------------------------------------------------------------- lifecycle

void SettingsWindow::startUp()
{
    DocTypeRules &rules = docTypeTab->rules();
    rules.suspendRules();
    // Said first and plainly: every failure that follows has this cause.
    if (const QString advice = membershipAdvice(m_ctx.path(QStringLiteral("data"))); !advice.isEmpty())
        m_dialogs.showError(advice);
    m_configDb.open(&m_dialogs);
    if (!m_configDb.registrationFailure().isEmpty())
        m_dialogs.showError(tr("ลงทะเบียนฐานข้อมูลการตั้งค่า (VLMCWEB) ในไฟล์ %1 ไม่สำเร็จ: เว็บเซอร์วิสจะหา"
                                           "ฐานข้อมูลการตั้งค่าไม่พบจนกว่าจะแก้ไขแล้วเปิดโปรแกรมนี้ใหม่\n\n%2")
                                .arg(QDir::toNativeSeparators(m_ctx.connDefsPath), m_configDb.registrationFailure()));
    configDb().run([this] { m_configDb.ensureTables(); });
    generalTab->fill();
    configDb().run([this] { m_configDb.seedStandardDocTypes(); });
    if (!m_configDb.uniquenessProblems().isEmpty())
        m_dialogs.showError(tr("ฐานข้อมูลการตั้งค่ายังไม่ได้ป้องกันลำดับหรืออักษรนำหน้าเอกสารซ้ำกัน:\n\n%1")
                                .arg(m_configDb.uniquenessProblems().join(u'\n')));
    docTypeTab->openList();
    rules.activateRules();
}

void SettingsWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
    guarded([this] { firstShow(); });
}

void SettingsWindow::firstShow() { docTypeTab->walkToLastRowAtShow(); }

void SettingsWindow::closeEvent(QCloseEvent *e)
{
    bool canClose = true;
    const bool completed = runGuarded(m_dialogs, [&] { mayClose(canClose); });
    if (completed && canClose)
        e->accept();
    else
        e->ignore();
}

void SettingsWindow::mayClose(bool &canClose)
{
    // Asks, and saves on Save; Cancel, Esc or an error while saving keeps
    // the window open.
    canClose = m_closingOnSignal || docTypeTab->closeQuery();
}

void SettingsWindow::closeOnSignal()
{
    m_closingOnSignal = true;
    close();
}

void SettingsWindow::shutDown() { docTypeTab->closeList(); }

// ---------------------------------------------------------------- what others change

void SettingsWindow::takeInOthersChanges()
{
    // Not in the middle of a wait or a question: a little later.
    if (configDb().busy() || QApplication::activeModalWidget()) {
        m_othersChanged->start(1000);
        return;
    }
    guarded([this] {
        generalTab->refreshShownSlot();
        if (!docTypeTab->rules().takeInOthersChanges())
            m_othersChanged->start(1000);
    });
}

void SettingsWindow::reloadFromStore()
{
    if ((changesPending() || !generalTab->untouched())
        && m_dialogs.messageBox(tr("การแก้ไขที่ยังไม่ได้บันทึกจะหายไป: แสดงค่าที่บันทึกไว้แทนหรือไม่"), tr("ตั้งค่าโปรแกรม"),
                                mb::IconQuestion | mb::YesNo)
            != answer::Yes)
        return;
    generalTab->showStoredValues();
    docTypeTab->rules().reloadList();
}

} // namespace velmic
