/*
 * Builds the General tab of the settings window and moves data between its fields, the program's
 * settings file and one slot's row in the configuration database. buildTab lays out and wires the
 * widgets. fill and showProgramSettings load the stored values, and loadSlot and showSlotRow show
 * the chosen slot's row. saveGeneralTab collects the fields into a GeneralTabInput and passes it,
 * with m_asShown as the baseline, to saveGeneralSettings. Three flags track unfinished typing:
 * m_programSetsText, m_countPending and m_payrollPending. They make sure the slot count and the
 * payroll database name are acted on once per finished entry, and never because the program itself
 * set a text.
 */
#include "app/generaltab.h"
#include "app/definitionsdialog.h"
#include "app/fields.h"
#include "app/toolbar.h"
#include "configdb/saveconflict.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include "util/folders.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace velmic {

GeneralTab::GeneralTab(const AppContext &ctx, DbConnection &configDb, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_configDb(configDb), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("generalPage"));
    buildTab();
}

// Every button and list handler in buildTab runs through this, so an exception it throws, such as
// fillCompanyNames' Error, goes to runGuarded with the tab's dialogs instead of leaving the Qt
// slot.
void GeneralTab::guarded(const std::function<void()> &handler) { runGuarded(m_dialogs, handler); }

void GeneralTab::buildTab()
{
    QWidget *page = this;
    generalToolBar = makeToolBar(page, QStringLiteral("generalToolBar"));
    generalToolBar->setGeometry(0, 0, page->width(), 25);
    saveGeneralButton = addToolButton(generalToolBar, QStringLiteral("saveGeneralButton"), tr("บันทึก"), Glyph::Save);

    // Each label sits one pixel above its field's top and is 183 wide, leaving a 15-pixel gap
    // before the fields, which start at x = 198.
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
    // Applies right alignment, the digits-only filter and the designed default text to a number
    // field; showProgramSettings later replaces these defaults with the stored values.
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
    documentFolderLabel = label("documentFolderLabel", documentFolderCaption(), 147);
    documentFolderList = list("documentFolderList", 143, 201);
    displayNameThLabel = label("displayNameThLabel", displayNameThCaption(), 173);
    displayNameThEdit = edit("displayNameThEdit", 198, 169, 281);
    displayNameEnLabel = label("displayNameEnLabel", displayNameEnCaption(), 199);
    displayNameEnEdit = edit("displayNameEnEdit", 198, 195, 281);
    shortNameLabel = label("shortNameLabel", shortNameCaption(), 225);
    shortNameEdit = edit("shortNameEdit", 198, 221, 97);
    limitTypedLength(shortNameEdit, 5);
    pictureFolderLabel = label("pictureFolderLabel", pictureFolderCaption(), 251);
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
        {portLabel, portEdit}, {slotCountLabel, slotCountEdit}, {slotLabel, slotList}, {payrollDbLabel, payrollDbList}, {documentFolderLabel, documentFolderList},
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

    // Chained pairwise, so the 13 widgets take 12 setTabOrder calls; Tab follows this list, not
    // the top-to-bottom layout.
    const QList<QWidget *> order = {payrollDbList, payrollDbsButton, documentFolderList, portEdit, slotList, displayNameThEdit, slotCountEdit,
                                    displayNameEnEdit, shortNameEdit, pictureFolderEdit, pictureFolderButton, leaveLinkEdit, failedLoginLimitEdit};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // textEdited fires only for the administrator's typing, never for setText, so values the
    // program shows never set m_generalEdited.
    for (QLineEdit *e : {portEdit, slotCountEdit, displayNameThEdit, displayNameEnEdit, shortNameEdit, pictureFolderEdit,
                         leaveLinkEdit, failedLoginLimitEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { m_generalEdited = true; });
    for (ListBox *box : {payrollDbList, documentFolderList})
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

void GeneralTab::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tool bar follows the tab's width, and the notice keeps 8 pixels clear on the right. For
    // example, a tab 600 wide gives a notice 502 wide, running from x = 90 to 592.
    generalToolBar->setGeometry(0, 0, width(), 25);
    othersChangedLabel->setGeometry(90, 3, generalToolBar->width() - 98, 19);
}

void GeneralTab::setProgramText(QLineEdit *edit, const QString &text)
{
    // Equal text returns before anything runs: no change signal, and for the slot count no
    // applySlotCount.
    if (edit->text() == text)
        return;
    m_programSetsText = true;
    edit->setText(text);
    m_programSetsText = false;
    // The count's pending flag is dropped, because the program's value replaces whatever the
    // administrator was typing. The count is applied here directly, since the textChanged handler
    // ignores program texts.
    if (edit == slotCountEdit) {
        m_countPending = false;
        applySlotCount();
    }
}

ProgramSettingsFile GeneralTab::programSettings() const
{
    // A new file object is made on each call, so every read reflects the file as it is at that
    // moment.
    return ProgramSettingsFile(m_ctx.path(QStringLiteral("velmic.ini")), m_ctx.connDefsPath);
}

void GeneralTab::fill()
{
    // setEntries replaces the payroll names, but addEntries appends the folder names. A second
    // call would therefore list every folder twice.
    payrollDbList->setEntries(connectionDefNames(m_ctx.connDefsPath));
    QStringList folders;
    listSubfolders(m_ctx.path(QStringLiteral("wwwroot/")), folders, QStringLiteral("*"));
    // The service's file systems list names sorted with case ignored; Linux
    // lists them in no useful order.
    std::stable_sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    documentFolderList->addEntries(folders);
    showProgramSettings();
}

void GeneralTab::showProgramSettings()
{
    const ProgramSettings s = programSettings().read();
    m_asShown.program = s;
    setProgramText(failedLoginLimitEdit, s.countLogin);
    setProgramText(portEdit, QString::number(s.port));
    setProgramText(slotCountEdit, QString::number(s.slotCount));
    // Called even when setProgramText returned early because the count text was already equal,
    // which would otherwise leave the slot list unfilled.
    fillSlotList(s.slotCount);
}

void GeneralTab::fillSlotList(int count)
{
    QStringList entries;
    // A count of 3 gives the entries "1", "2" and "3"; zero or a negative count gives an empty
    // list.
    for (int i = 1; i <= count; ++i)
        entries << QString::number(i);
    slotList->setEntries(entries);
}

void GeneralTab::editPayrollDatabases()
{
    auto *dialog = new DefinitionsDialog(m_ctx.connDefsPath, m_configDb, m_dialogs, this);
    // open() returns at once. The dialog deletes itself on close, and finished triggers the
    // refill.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { guarded([this] { refillPayrollDbList(); }); });
    dialog->open();
}

void GeneralTab::refillPayrollDbList()
{
    // The typed text stays, and so does the pick while its name is still there.
    const int picked = payrollDbList->currentIndex();
    const QString pickedName = picked >= 0 ? payrollDbList->itemText(picked) : QString();
    // setEntries leaves nothing selected, so the pick is restored by name, not index. For example,
    // if "HQ" moved from index 2 to 1 because an entry before it was deleted, it is still found.
    // If it was deleted, the list stays unselected.
    payrollDbList->setEntries(connectionDefNames(m_ctx.connDefsPath));
    if (picked >= 0)
        payrollDbList->selectExact(pickedName);
}

void GeneralTab::applySlotCount()
{
    // The comparison is against the count in velmic.ini, not against the previous text. With 5
    // stored, typing 3 deletes the rows of slots 4 and 5 at once, inside one transaction; raising
    // the count deletes nothing.
    const int stored = programSettings().readSlotCount();
    // strictToInt throws on text that is not a number, so saveGeneralTab checks the text before
    // calling this.
    const int n = strictToInt(slotCountEdit->text());
    if (n < stored)
        m_configDb.run(
            [&] { runInTransaction(m_configDb, [&] { SlotSettings(m_configDb).deleteSlotsAbove(n); }); });
    fillSlotList(n);
}

void GeneralTab::loadSlot()
{
    // With no slot chosen, the fields keep whatever they show.
    if (slotList->currentIndex() < 0)
        return;
    const int slot = strictToInt(slotList->itemText(slotList->currentIndex()));
    std::optional<SlotRow> row;
    // A slot with no stored row gives an empty optional; showSlotRow then shows a
    // default-constructed SlotRow.
    m_configDb.run([&] { row = SlotSettings(m_configDb).load(slot); });
    showSlotRow(slot, row);
}

void GeneralTab::showSlotRow(int slot, const std::optional<SlotRow> &row)
{
    m_shownSlot = slot;
    m_asShown.slotRow = row;
    const SlotRow c = row.value_or(SlotRow{});
    // Texts are set through setProgramText, so they never set m_generalEdited.
    setProgramText(displayNameThEdit, c.displayNameTh);
    setProgramText(displayNameEnEdit, c.displayNameEn);
    setProgramText(shortNameEdit, c.shortName);
    setProgramText(pictureFolderEdit, c.pictureFolder);
    setProgramText(leaveLinkEdit, c.leaveLink);
    // selectExact leaves a list as it was when the stored name is not among its entries.
    payrollDbList->selectExact(c.payrollDb);
    documentFolderList->selectExact(c.documentFolder);
    m_generalEdited = false;
    othersChangedLabel->hide();
}

bool GeneralTab::untouched() const
{
    const SlotRow c = m_asShown.slotRow.value_or(SlotRow{});
    // The lists count only through m_generalEdited. Program-set texts that differ from the row
    // still count, such as company names that fillCompanyNames read or a folder that
    // choosePictureFolder chose.
    return !m_generalEdited && displayNameThEdit->text() == c.displayNameTh
        && displayNameEnEdit->text() == c.displayNameEn && shortNameEdit->text() == c.shortName
        && pictureFolderEdit->text() == c.pictureFolder && leaveLinkEdit->text() == c.leaveLink;
}

void GeneralTab::refreshShownSlot()
{
    // Only when the list still selects the slot being shown. A different slot picked by typing but
    // not loaded is not refreshed against the old row.
    if (m_shownSlot <= 0 || slotList->currentIndex() < 0
        || slotList->itemText(slotList->currentIndex()) != QString::number(m_shownSlot))
        return;
    std::optional<SlotRow> row;
    m_configDb.run([&] { row = SlotSettings(m_configDb).load(m_shownSlot); });
    // No change since it was read means nothing to do, including a row that is still missing on
    // both sides.
    if (row == m_asShown.slotRow)
        return;
    // With no local edits the new row simply replaces the shown one. Otherwise the edits are kept,
    // and the notice tells the administrator about the conflict.
    if (untouched()) {
        showSlotRow(m_shownSlot, row);
        return;
    }
    othersChangedLabel->setText(
        tr("ผู้ดูแลหรือโปรแกรมอื่นเปลี่ยนฐานข้อมูลที่ %1 หลังจากที่อ่านมา (F5: แสดงค่าที่บันทึกไว้)").arg(m_shownSlot));
    othersChangedLabel->show();
}

void GeneralTab::showStoredValues()
{
    // showProgramSettings refills slotList, which clears the pick, so the position is saved first.
    // It is restored only while the refilled list still has that position.
    const int slot = slotList->currentIndex();
    showProgramSettings();
    if (slot >= 0 && slot < slotList->count())
        slotList->setCurrentIndex(slot);
    loadSlot();
    m_generalEdited = false;
    othersChangedLabel->hide();
}

void GeneralTab::fillCompanyNames()
{
    const QString name = payrollDbList->currentText();
    // A blank name reads nothing and raises nothing.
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
    // This tab's address in hexadecimal plus a counter that grows on every call. Each read
    // therefore opens a connection under a name no earlier read used, even one whose worker is
    // still waiting.
    const QString connection =
        QStringLiteral("payrollDb_%1_%2").arg(quintptr(this), 0, 16).arg(++reads);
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
    // Cancelling is the administrator's own choice, so it is silent. A timeout raises an Error
    // naming the server, or the database name when no server is set.
    if (end == WorkerWait::Cancelled)
        return;
    if (end == WorkerWait::TimedOut) {
        const QString server = trimCtl(params.value(QStringLiteral("Server")));
        throw Error(tr("เซิร์ฟเวอร์ %1 ของฐานข้อมูลเงินเดือน %2 ไม่ตอบภายใน %3 วินาที จึงหยุดรอ: ชื่อบริษัทยังไม่ได้อ่าน "
                       "ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้")
                        .arg(server.isEmpty() ? name : server, name)
                        .arg(DbConnection::ServerWaitMs / 1000));
    }
    // The worker's Error is re-raised on this thread, where guarded handles it.
    if (!names->failure.isEmpty())
        throw Error(names->failure);
    setProgramText(displayNameThEdit, names->th);
    setProgramText(displayNameEnEdit, names->en);
}

void GeneralTab::saveGeneralTab()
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
        // Wrapped on its own so that an error ends only the fetch, not this save.
        guarded([this] { fillCompanyNames(); });
    }
    GeneralTabInput in;
    in.documentFolder = documentFolderList->currentText();
    in.port = portEdit->text();
    in.payrollChosen = payrollDbList->currentIndex() >= 0;
    in.slotCount = slotCountEdit->text();
    in.slotChosen = slotList->currentIndex() >= 0;
    in.displayNameTh = displayNameThEdit->text();
    in.displayNameEn = displayNameEnEdit->text();
    in.shortName = shortNameEdit->text();
    in.pictureFolder = pictureFolderEdit->text();
    in.countLogin = failedLoginLimitEdit->text();
    in.slotCaption = slotLabel->text();
    in.displayNameThCaption = displayNameThLabel->text();
    in.displayNameEnCaption = displayNameEnLabel->text();
    in.pictureFolderCaption = pictureFolderLabel->text();
    in.slot = in.slotChosen ? slotList->itemText(slotList->currentIndex()) : QString();
    in.payrollDb = in.payrollChosen ? payrollDbList->itemText(payrollDbList->currentIndex()) : QString();
    in.leaveLink = leaveLinkEdit->text();
    // What this save changes is decided on what the tab showed; a slot picked
    // by typing shows its row once it is loaded.
    GeneralAsShown shown = m_asShown;
    try {
        std::optional<ValidationFailure> failure;
        m_configDb.run([&] {
            // When the chosen slot is not the one shown, its freshly loaded row becomes the
            // baseline. Both the load and the save run in the same m_configDb.run call.
            if (in.slotChosen && strictToInt(in.slot) != m_shownSlot)
                shown.slotRow = SlotSettings(m_configDb).load(strictToInt(in.slot));
            failure = saveGeneralSettings(m_ctx, m_configDb, in, shown);
        });
        if (failure) {
            m_dialogs.showMessage(failure->message);
            // Where the administrator mends it.
            QWidget *const fields[] = {documentFolderList, portEdit, payrollDbList, slotCountEdit, slotList,
                                       displayNameThEdit, displayNameEnEdit, shortNameEdit, pictureFolderEdit,
                                       leaveLinkEdit, failedLoginLimitEdit};
            fields[int(failure->field)]->setFocus(Qt::OtherFocusReason);
            return;
        }
    } catch (const SaveConflict &e) {
        // A conflict discards nothing until the administrator answers Yes; then showStoredValues
        // replaces the tab's values.
        offerReload(e.message(), [this] { showStoredValues(); });
        return;
    }
    // The saved values become the new baseline, so untouched() is true again and refreshShownSlot
    // compares against what was just written.
    m_asShown.program = programSettings().read();
    m_shownSlot = strictToInt(in.slot);
    // Positional aggregate initialization, which has to follow the order of SlotRow's members.
    m_asShown.slotRow = SlotRow{in.payrollDb,    in.displayNameTh, in.displayNameEn, in.documentFolder,
                                 in.shortName, in.pictureFolder,     in.leaveLink};
    m_generalEdited = false;
    othersChangedLabel->hide();
    m_dialogs.showMessage(tr("บันทึกเรียบร้อย"));
}

void GeneralTab::offerReload(const QString &conflict, const std::function<void()> &reload)
{
    // The conflict message, a blank line, then the question about reloading. Only Yes reloads.
    if (m_dialogs.messageBox(conflict + QStringLiteral("\n\n") + reloadAfterConflictText(), tr("ตั้งค่าโปรแกรม"),
                             mb::IconWarning | mb::YesNo)
        == answer::Yes)
        reload();
}

void GeneralTab::choosePictureFolder()
{
    // A remembered folder that has since been removed falls back to the current directory.
    const QString start =
        (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists()) ? m_lastFolder : QDir::currentPath();
    const QString chosen = m_dialogs.chooseFolder(start);
    // An empty result means the chooser was cancelled, and the field is left as it was.
    if (chosen.isEmpty())
        return;
    // Set with setText, so m_generalEdited stays unset, but untouched() still sees the changed
    // text.
    pictureFolderEdit->setText(QDir::toNativeSeparators(chosen));
    m_lastFolder = chosen;
}

} // namespace velmic
