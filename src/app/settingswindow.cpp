#include "app/settingswindow.h"
#include "configdb/saveconflict.h"
#include "app/definitionsdialog.h"
#include "app/doctypetab.h"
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
    generalPage = new QWidget;
    generalPage->setObjectName(QStringLiteral("generalPage"));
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
    buildGeneralTab();

    docTypeTab = new DocTypeTab(m_configDb.connection(), m_ctx, m_dialogs, docTypePage);
    auto *lay = new QVBoxLayout(docTypePage);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(docTypeTab);
    docTypeTab->docTypeGrid->setAccessibleName(tabs->tabText(1));

    // The tool-bar buttons take no focus; keyboard users reach them by these,
    // which act on the tab in front wherever the focus is in the window.
    addShortcut(QKeySequence::Save, {saveGeneralButton, docTypeTab->saveDocTypesButton}, [this] {
        return tabs->currentWidget() == generalPage ? saveGeneralButton : docTypeTab->saveDocTypesButton;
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

bool SettingsWindow::changesPending() const { return docTypeTab->editor().changesPending(); }
bool SettingsWindow::rulesActive() const { return docTypeTab->editor().rulesActive(); }

void SettingsWindow::buildGeneralTab()
{
    QWidget *page = generalPage;
    generalToolBar = makeToolBar(page, QStringLiteral("generalToolBar"));
    generalToolBar->setGeometry(0, 0, page->width(), 25);
    saveGeneralButton = addToolButton(generalToolBar, QStringLiteral("saveGeneralButton"), tr("บันทึก"), Glyph::Save);
    page->installEventFilter(this);

    auto label = [page](const char *name, const QString &caption, int top) {
        auto *l = new QLabel(caption, page);
        l->setObjectName(QString::fromLatin1(name));
        // Right-aligned so that every caption ends at x = 183 whatever the font.
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(0, top - 1, 183, 18);
        return l;
    };
    auto edit = [page](const char *name, int left, int top, int w) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(left, top, w, 24);
        return e;
    };
    auto list = [page](const char *name, int top, int w) {
        auto *c = new ListBox(page);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(198, top, w, 24);
        return c;
    };
    auto numeric = [](QLineEdit *e, const QString &designed) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        makeDigitsOnly(e);
        e->setText(designed);
    };

    portLabel = label("portLabel", tr("Port"), 44);
    portEdit = edit("portEdit", 198, 40, 57);
    numeric(portEdit, QStringLiteral("0"));
    slotCountLabel = label("slotCountLabel", tr("จำนวนฐานข้อมูล"), 70);
    slotCountEdit = edit("slotCountEdit", 198, 66, 57);
    numeric(slotCountEdit, QStringLiteral("0"));
    slotLabel = label("slotLabel", slotCaption(), 96);
    slotList = list("slotList", 92, 57);
    payrollDbLabel = label("payrollDbLabel", payrollDbCaption(), 121);
    payrollDbList = list("payrollDbList", 118, 201);
    // In the free space of the list's row, as "..." stands beside its field below.
    payrollDbsButton = new QPushButton(QStringLiteral("..."), page);
    payrollDbsButton->setObjectName(QStringLiteral("payrollDbsButton"));
    payrollDbsButton->setGeometry(405, 117, 31, 25);
    payrollDbsButton->setAccessibleName(tr("แก้ไขรายการฐานข้อมูลเงินเดือน"));
    payrollDbsButton->setToolTip(payrollDbsButton->accessibleName());
    docFolderLabel = label("docFolderLabel", docFolderCaption(), 147);
    docFolderList = list("docFolderList", 143, 201);
    displayNameThLabel = label("displayNameThLabel", displayNameCaption(), 173);
    displayNameThEdit = edit("displayNameThEdit", 198, 169, 281);
    displayNameEnLabel = label("displayNameEnLabel", displayNameEnCaption(), 199);
    displayNameEnEdit = edit("displayNameEnEdit", 198, 195, 281);
    shortNameLabel = label("shortNameLabel", shortNameCaption(), 225);
    shortNameEdit = edit("shortNameEdit", 198, 221, 97);
    limitTypedLength(shortNameEdit, 5);
    pictureFolderLabel = label("pictureFolderLabel", pathImgCaption(), 251);
    pictureFolderEdit = edit("pictureFolderEdit", 198, 247, 281);
    pictureFolderButton = new QPushButton(QStringLiteral("..."), page);
    pictureFolderButton->setObjectName(QStringLiteral("pictureFolderButton"));
    pictureFolderButton->setGeometry(485, 246, 31, 25);
    // Named by what it does, not after the field beside it.
    pictureFolderButton->setAccessibleName(tr("เลือกตำแหน่งเก็บรูปภาพพนักงาน"));
    pictureFolderButton->setToolTip(pictureFolderButton->accessibleName());
    leaveLinkLabel = label("leaveLinkLabel", leaveLinkCaption(), 278);
    leaveLinkEdit = edit("leaveLinkEdit", 198, 274, 281);
    failedLoginLimitLabel = label("failedLoginLimitLabel", tr("ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน"), 306);
    failedLoginLimitEdit = edit("failedLoginLimitEdit", 198, 302, 38);
    numeric(failedLoginLimitEdit, QStringLiteral("5"));
    timesLabel = new QLabel(tr("ครั้ง"), page);
    timesLabel->setObjectName(QStringLiteral("timesLabel"));
    timesLabel->setGeometry(242, 305, timesLabel->sizeHint().width(), 18);
    // In the tool bar's free room, beside Save, where it is seen.
    othersChangedLabel = new QLabel(generalToolBar);
    othersChangedLabel->setObjectName(QStringLiteral("othersChangedLabel"));
    othersChangedLabel->setGeometry(90, 3, generalToolBar->width() - 98, 19);
    othersChangedLabel->setStyleSheet(QStringLiteral("color: #9a3c00;"));
    othersChangedLabel->hide();

    // Screen readers name each field by its label.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {portLabel, portEdit}, {slotCountLabel, slotCountEdit}, {slotLabel, slotList}, {payrollDbLabel, payrollDbList}, {docFolderLabel, docFolderList},
        {displayNameThLabel, displayNameThEdit}, {displayNameEnLabel, displayNameEnEdit}, {shortNameLabel, shortNameEdit}, {pictureFolderLabel, pictureFolderEdit}, {leaveLinkLabel, leaveLinkEdit},
        {failedLoginLimitLabel, failedLoginLimitEdit}};
    for (const auto &[l, w] : buddies) {
        l->setBuddy(w);
        w->setAccessibleName(l->text());
        if (auto *box = qobject_cast<ListBox *>(w))
            box->lineEdit()->setAccessibleName(l->text());
    }
    // The limit's caption goes on after the field: its name has both parts.
    failedLoginLimitEdit->setAccessibleName(QStringLiteral("%1 … %2").arg(failedLoginLimitLabel->text(), timesLabel->text()));

    const QList<QWidget *> order = {payrollDbList, payrollDbsButton, docFolderList, portEdit, slotList, displayNameThEdit, slotCountEdit,
                                    displayNameEnEdit, shortNameEdit, pictureFolderEdit, pictureFolderButton, leaveLinkEdit, failedLoginLimitEdit};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (QLineEdit *e : {portEdit, slotCountEdit, displayNameThEdit, displayNameEnEdit, shortNameEdit, pictureFolderEdit,
                         leaveLinkEdit, failedLoginLimitEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { m_generalEdited = true; });
    for (ListBox *box : {payrollDbList, docFolderList})
        connect(box, &ListBox::userChanged, this, [this] { m_generalEdited = true; });
    connect(saveGeneralButton, &QToolButton::clicked, this, [this] { guarded([this] { saveGeneralTab(); }); });
    connect(pictureFolderButton, &QPushButton::clicked, this, [this] { guarded([this] { choosePictureFolder(); }); });
    connect(payrollDbsButton, &QPushButton::clicked, this, [this] { guarded([this] { editPayrollDatabases(); }); });
    connect(slotList, &ListBox::userChanged, this, [this] { guarded([this] { loadSlot(); }); });
    // Connecting takes time and may fail, so typing a name connects once the
    // entry is finished, as the slot count does: not for every letter.
    connect(payrollDbList, &ListBox::picked, this, [this] {
        m_payrollPending = false;
        guarded([this] { fillCompanyNames(); });
    });
    connect(payrollDbList, &ListBox::edited, this, [this] { m_payrollPending = true; });
    connect(payrollDbList->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_payrollPending) {
            m_payrollPending = false;
            guarded([this] { fillCompanyNames(); });
        }
    });
    // A typed count is acted on once its entry is finished: acting on the
    // transitional texts of typing would delete slot rows on the way up.
    connect(slotCountEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_programSetsText)
            m_countPending = true;
    });
    connect(slotCountEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_countPending) {
            m_countPending = false;
            guarded([this] { applySlotCount(); });
        }
    });
}

bool SettingsWindow::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == generalPage && ev->type() == QEvent::Resize) {
        generalToolBar->setGeometry(0, 0, generalPage->width(), 25);
        othersChangedLabel->setGeometry(90, 3, generalToolBar->width() - 98, 19);
    }
    return QWidget::eventFilter(obj, ev);
}

void SettingsWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tabs follow the window's width and keep their height.
    tabs->setGeometry(0, 0, width(), kTabsHeight);
}

void SettingsWindow::setProgramText(QLineEdit *edit, const QString &text)
{
    if (edit->text() == text)
        return;
    m_programSetsText = true;
    edit->setText(text);
    m_programSetsText = false;
    if (edit == slotCountEdit) {
        m_countPending = false;
        applySlotCount();
    }
}

// ---------------------------------------------------------------- lifecycle

void SettingsWindow::startUp()
{
    DocTypeEditor &rules = docTypeTab->editor();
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
    payrollDbList->setEntries(connectionDefNames(m_ctx.connDefsPath));
    fillGeneralTab();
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

// ---------------------------------------------------------------- general tab

ProgramSettingsFile SettingsWindow::programSettings() const
{
    return ProgramSettingsFile(m_ctx.path(QStringLiteral("velmic.ini")), m_ctx.connDefsPath);
}

void SettingsWindow::fillGeneralTab()
{
    QStringList folders;
    listSubfolders(m_ctx.path(QStringLiteral("wwwroot/")), folders, QStringLiteral("*"));
    // The service's file systems list names sorted with case ignored; Linux
    // lists them in no useful order.
    std::stable_sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    docFolderList->addEntries(folders);
    showProgramSettings();
}

void SettingsWindow::showProgramSettings()
{
    const ProgramSettings s = programSettings().read();
    m_asShown.program = s;
    setProgramText(failedLoginLimitEdit, s.countLogin);
    setProgramText(portEdit, QString::number(s.port));
    setProgramText(slotCountEdit, QString::number(s.slotCount));
    fillSlotList(s.slotCount);
}

void SettingsWindow::fillSlotList(int count)
{
    QStringList entries;
    for (int i = 1; i <= count; ++i)
        entries << QString::number(i);
    slotList->setEntries(entries);
}

void SettingsWindow::editPayrollDatabases()
{
    auto *dialog = new DefinitionsDialog(m_ctx.connDefsPath, configDb(), m_dialogs, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { guarded([this] { refillPayrollDbList(); }); });
    dialog->open();
}

void SettingsWindow::refillPayrollDbList()
{
    // The typed text stays, and so does the pick while its name is still there.
    const int picked = payrollDbList->currentIndex();
    const QString pickedName = picked >= 0 ? payrollDbList->itemText(picked) : QString();
    payrollDbList->setEntries(connectionDefNames(m_ctx.connDefsPath));
    if (picked >= 0)
        payrollDbList->selectExact(pickedName);
}

void SettingsWindow::applySlotCount()
{
    const int stored = programSettings().readSlotCount();
    const int n = strictToInt(slotCountEdit->text());
    if (n < stored)
        configDb().run(
            [&] { runInTransaction(configDb(), [&] { SlotSettings(configDb()).deleteSlotsAbove(n); }); });
    fillSlotList(n);
}

void SettingsWindow::loadSlot()
{
    if (slotList->currentIndex() < 0)
        return;
    const int slot = strictToInt(slotList->itemText(slotList->currentIndex()));
    std::optional<SiteConfig> row;
    configDb().run([&] { row = SlotSettings(configDb()).load(slot); });
    showSlotRow(slot, row);
}

void SettingsWindow::showSlotRow(int slot, const std::optional<SiteConfig> &row)
{
    m_shownSlot = slot;
    m_asShown.slotRow = row;
    const SiteConfig c = row.value_or(SiteConfig{});
    setProgramText(displayNameThEdit, c.displayName);
    setProgramText(displayNameEnEdit, c.displayNameEn);
    setProgramText(shortNameEdit, c.shortName);
    setProgramText(pictureFolderEdit, c.pathImg);
    setProgramText(leaveLinkEdit, c.linkWebLeave);
    payrollDbList->selectExact(c.dbName);
    docFolderList->selectExact(c.positionDoc);
    m_generalEdited = false;
    othersChangedLabel->hide();
}

bool SettingsWindow::generalTabUntouched() const
{
    const SiteConfig c = m_asShown.slotRow.value_or(SiteConfig{});
    return !m_generalEdited && displayNameThEdit->text() == c.displayName
        && displayNameEnEdit->text() == c.displayNameEn && shortNameEdit->text() == c.shortName
        && pictureFolderEdit->text() == c.pathImg && leaveLinkEdit->text() == c.linkWebLeave;
}

void SettingsWindow::refreshShownSlot()
{
    if (m_shownSlot <= 0 || slotList->currentIndex() < 0
        || slotList->itemText(slotList->currentIndex()) != QString::number(m_shownSlot))
        return;
    std::optional<SiteConfig> row;
    configDb().run([&] { row = SlotSettings(configDb()).load(m_shownSlot); });
    if (row == m_asShown.slotRow)
        return;
    if (generalTabUntouched()) {
        showSlotRow(m_shownSlot, row);
        return;
    }
    othersChangedLabel->setText(
        tr("ผู้ดูแลหรือโปรแกรมอื่นเปลี่ยนฐานข้อมูลที่ %1 หลังจากที่อ่านมา (F5: แสดงค่าที่บันทึกไว้)").arg(m_shownSlot));
    othersChangedLabel->show();
}

void SettingsWindow::takeInOthersChanges()
{
    // Not in the middle of a wait or a question: a little later.
    if (configDb().busy() || QApplication::activeModalWidget()) {
        m_othersChanged->start(1000);
        return;
    }
    guarded([this] {
        refreshShownSlot();
        if (!docTypeTab->editor().takeInOthersChanges())
            m_othersChanged->start(1000);
    });
}

void SettingsWindow::showStoredGeneralValues()
{
    const int slot = slotList->currentIndex();
    showProgramSettings();
    if (slot >= 0 && slot < slotList->count())
        slotList->setCurrentIndex(slot);
    loadSlot();
    m_generalEdited = false;
    othersChangedLabel->hide();
}

void SettingsWindow::reloadFromStore()
{
    if ((changesPending() || !generalTabUntouched())
        && m_dialogs.messageBox(tr("การแก้ไขที่ยังไม่ได้บันทึกจะหายไป: แสดงค่าที่บันทึกไว้แทนหรือไม่"), tr("ตั้งค่าโปรแกรม"),
                                mb::IconQuestion | mb::YesNo)
            != answer::Yes)
        return;
    showStoredGeneralValues();
    docTypeTab->editor().reloadList();
}

void SettingsWindow::fillCompanyNames()
{
    const QString name = payrollDbList->currentText();
    if (isBlankCtl(name))
        return;
    const ConnectionParams params = readConnectionDef(m_ctx.connDefsPath, name);
    // Read on a connection of its own, on a worker that a server which never
    // answers may keep: the window stays usable, and gives up in time.
    struct Names {
        QString th, en, failure;
    };
    auto names = std::make_shared<Names>();
    static quint64 reads = 0;
    const QString connection = uniqueName("payrollDb", this) + QString::number(++reads);
    const WorkerWait end = waitForWorker(&m_dialogs, tr("กำลังอ่านชื่อบริษัทจากฐานข้อมูลเงินเดือน %1 ...").arg(name),
                                         DbConnection::ServerWaitMs, [names, params, connection] {
                                             DbConnection payroll(connection);
                                             payroll.setParams(params);
                                             try {
                                                 payroll.connect();
                                                 std::tie(names->th, names->en) = readCompanyNames(payroll);
                                             } catch (const Error &e) {
                                                 names->failure = e.message();
                                             }
                                         });
    if (end == WorkerWait::Cancelled)
        return;
    if (end == WorkerWait::TimedOut) {
        const QString server = trimCtl(params.value(QStringLiteral("Server")));
        throw Error(tr("เซิร์ฟเวอร์ %1 ของฐานข้อมูลเงินเดือน %2 ไม่ตอบภายใน %3 วินาที จึงหยุดรอ: ชื่อบริษัทยังไม่ได้อ่าน "
                       "ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้")
                        .arg(server.isEmpty() ? name : server, name)
                        .arg(DbConnection::ServerWaitMs / 1000));
    }
    if (!names->failure.isEmpty())
        throw Error(names->failure);
    setProgramText(displayNameThEdit, names->th);
    setProgramText(displayNameEnEdit, names->en);
}

void SettingsWindow::saveGeneralTab()
{
    // The tool-bar button takes no focus, so a count still being typed is
    // finished here; one that is no number is left to the checks below, which
    // name the field in their order.
    if (m_countPending) {
        m_countPending = false;
        bool isNumber = true;
        try {
            strictToInt(slotCountEdit->text());
        } catch (const Error &) {
            isNumber = false;
        }
        if (isNumber)
            applySlotCount();
    }
    // Likewise a payroll database name still being typed; a failure to reach
    // it is reported and the save goes on, as it did when the name was picked.
    if (m_payrollPending) {
        m_payrollPending = false;
        guarded([this] { fillCompanyNames(); });
    }
    GeneralTabInput in;
    in.positionDoc = docFolderList->currentText();
    in.port = portEdit->text();
    in.payrollChosen = payrollDbList->currentIndex() >= 0;
    in.slotCount = slotCountEdit->text();
    in.slotChosen = slotList->currentIndex() >= 0;
    in.displayName = displayNameThEdit->text();
    in.displayNameEn = displayNameEnEdit->text();
    in.shortName = shortNameEdit->text();
    in.pathImg = pictureFolderEdit->text();
    in.countLogin = failedLoginLimitEdit->text();
    in.slotCaption = slotLabel->text();
    in.displayNameCaption = displayNameThLabel->text();
    in.displayNameEnCaption = displayNameEnLabel->text();
    in.pathImgCaption = pictureFolderLabel->text();
    in.slot = in.slotChosen ? slotList->itemText(slotList->currentIndex()) : QString();
    in.dbName = in.payrollChosen ? payrollDbList->itemText(payrollDbList->currentIndex()) : QString();
    in.linkWebLeave = leaveLinkEdit->text();
    // What this save changes is decided on what the tab showed; a slot picked
    // by typing shows its row once it is loaded.
    GeneralAsShown shown = m_asShown;
    try {
        std::optional<ValidationFailure> failure;
        configDb().run([&] {
            if (in.slotChosen && strictToInt(in.slot) != m_shownSlot)
                shown.slotRow = SlotSettings(configDb()).load(strictToInt(in.slot));
            failure = saveGeneralSettings(m_ctx, configDb(), in, shown);
        });
        if (failure) {
            m_dialogs.showMessage(failure->message);
            // Where the administrator mends it.
            QWidget *const fields[] = {docFolderList, portEdit, payrollDbList, slotCountEdit, slotList,
                                       displayNameThEdit, displayNameEnEdit, shortNameEdit, pictureFolderEdit,
                                       leaveLinkEdit, failedLoginLimitEdit};
            fields[int(failure->field)]->setFocus(Qt::OtherFocusReason);
            return;
        }
    } catch (const SaveConflict &e) {
        offerReload(e.message(), [this] { showStoredGeneralValues(); });
        return;
    }
    m_asShown.program = programSettings().read();
    m_shownSlot = strictToInt(in.slot);
    m_asShown.slotRow = SiteConfig{in.dbName,    in.displayName, in.displayNameEn, in.positionDoc,
                                 in.shortName, in.pathImg,     in.linkWebLeave};
    m_generalEdited = false;
    othersChangedLabel->hide();
    m_dialogs.showMessage(tr("บันทึกเรียบร้อย"));
}

void SettingsWindow::offerReload(const QString &conflict, const std::function<void()> &reload)
{
    if (m_dialogs.messageBox(conflict + QStringLiteral("\n\n") + reloadAfterConflictText(), tr("ตั้งค่าโปรแกรม"),
                             mb::IconWarning | mb::YesNo)
        == answer::Yes)
        reload();
}

void SettingsWindow::choosePictureFolder()
{
    const QString start =
        (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists()) ? m_lastFolder : QDir::currentPath();
    const QString chosen = m_dialogs.chooseFolder(start);
    if (chosen.isEmpty())
        return;
    pictureFolderEdit->setText(QDir::toNativeSeparators(chosen));
    m_lastFolder = chosen;
}

} // namespace velmic
