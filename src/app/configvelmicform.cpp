/*
 * Builds and runs the settings window, a tab widget whose first tab edits program-wide values kept
 * in velmic.ini and per-slot site values kept in the configuration database, and whose second tab
 * is a DocTypeTab on that database's connection. Construction lays out every widget, then
 * FormCreate opens and prepares the database and fills the lists and fields. The first show
 * centres the window and snapshots the document-type tab, closing asks that tab, and destruction
 * closes its list. Handlers run under runGuarded with the window's Dialogs. A typed slot count is
 * acted on only when its editing finishes, while one set by the program through setProgramText is
 * acted on at once.
 */
#include "app/configvelmicform.h"
#include "app/doctypetab.h"
#include "app/fields.h"
#include "app/toolbar.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include "settings/programsettings.h"
#include "util/folders.h"
#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>

namespace velmic {

namespace {

// Appends the object's address in hexadecimal, so an owner at 0x55d0c3a0 gives "connVlmc_55d0c3a0"
// and two windows alive at once get different names.
QString uniqueName(const char *base, const void *owner)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(quintptr(owner), 0, 16);
}

// Used both at build time and on every resize, so the tabs keep this height while their width
// follows the window.
constexpr int kTabsHeight = 367;

} // namespace

TConfigVelmicForm::TConfigVelmicForm(const AppContext &ctx, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_dialogs(dialogs), m_configDb(ctx, uniqueName("connVlmc", this)),
      m_con1(uniqueName("con1", this))
{
    // Must come before FormCreate, which fills ComboBox1, the edits and docTypeTab, all of which
    // buildWindow creates.
    buildWindow();
    guarded([this] { FormCreate(); });
}

TConfigVelmicForm::~TConfigVelmicForm()
{
    // Runs under the same guard as every handler.
    guarded([this] { FormDestroy(); });
}

void TConfigVelmicForm::guarded(const std::function<void()> &handler) { runGuarded(m_dialogs, handler); }

// ---------------------------------------------------------------- layout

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
    // The tabs are placed by geometry rather than by a layout, so resizeEvent has to keep their
    // width in step.
    PageControl1->setGeometry(0, 0, width(), kTabsHeight);
    buildGeneralTab();

    // Shares the configuration database's connection, so both tabs work on one database. It must
    // exist before the shortcuts below, which name its buttons.
    docTypeTab = new DocTypeTab(m_configDb.connection(), m_ctx, m_dialogs, TabSheet2);
    auto *lay = new QVBoxLayout(TabSheet2);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(docTypeTab);
    docTypeTab->DBGridEh1->setAccessibleName(PageControl1->tabText(1));

    // The tool-bar buttons take no focus; keyboard users reach them by these,
    // which act on the tab in front wherever the focus is in the window.
    addShortcut(QKeySequence::Save, {AeroSpeedButton1, docTypeTab->btnSave1}, [this] {
        // The target is chosen when the key is pressed, not when the shortcut is made, so the same
        // keys save whichever tab is in front.
        return PageControl1->currentWidget() == TabSheet1 ? AeroSpeedButton1 : docTypeTab->btnSave1;
    });
    // On the first tab this returns null, so Ctrl+N and Ctrl+D do nothing there.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), {docTypeTab->btnApply},
                [this] { return PageControl1->currentWidget() == TabSheet2 ? docTypeTab->btnApply : nullptr; });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), {docTypeTab->btnDelete},
                [this] { return PageControl1->currentWidget() == TabSheet2 ? docTypeTab->btnDelete : nullptr; });
}

void TConfigVelmicForm::addShortcut(const QKeySequence &keys, const QList<QToolButton *> &buttons,
                                    const std::function<QToolButton *()> &target)
{
    // Parented to the window with Qt's default window context, so the shortcut fires wherever the
    // focus is inside this window.
    auto *sc = new QShortcut(keys, this);
    connect(sc, &QShortcut::activated, this, [target] {
        if (QToolButton *b = target())
            b->click();
    });
    // Each listed button's tooltip becomes its text followed by the keys in the platform's own
    // notation, such as "(Ctrl+S)".
    for (QToolButton *b : buttons)
        b->setToolTip(QStringLiteral("%1 (%2)").arg(b->text(), keys.toString(QKeySequence::NativeText)));
}

// The flags live in the document-type editor, and these accessors only forward to it.
bool TConfigVelmicForm::lApply() const { return docTypeTab->editor().lApply; }
bool TConfigVelmicForm::lCheck() const { return docTypeTab->editor().lCheck; }
int TConfigVelmicForm::oldVTD_SEQ() const { return docTypeTab->editor().oldVTD_SEQ; }

void TConfigVelmicForm::buildGeneralTab()
{
    QWidget *page = TabSheet1;
    AdvPanel1 = makeToolBar(page, QStringLiteral("AdvPanel1"));
    AdvPanel1->setGeometry(0, 0, page->width(), 25);
    AeroSpeedButton1 = addToolButton(AdvPanel1, QStringLiteral("AeroSpeedButton1"), QStringLiteral("บันทึก"), Glyph::Save);
    // The page's resizes reach eventFilter, which stretches the 25-pixel tool bar to the page's
    // width.
    page->installEventFilter(this);

    auto label = [page](const char *name, const QString &caption, int top) {
        auto *l = new QLabel(caption, page);
        l->setObjectName(QString::fromLatin1(name));
        // Right-aligned so that every caption ends at x = 183 whatever the font.
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The 18-pixel caption sits one pixel above its field's top, which centres it on the
        // 24-pixel field: the Port caption asked for at 44 spans 43 to 61 (centre 52), as its edit
        // spanning 40 to 64 does.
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
        // Lists start at x = 198 like the edits, 15 pixels after the captions end.
        c->setGeometry(198, top, w, 24);
        return c;
    };
    // Text is set here, before the signals below are connected, so the designed "0" in SpinEdit1
    // marks no pending count.
    auto numeric = [](QLineEdit *e, const QString &designed) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        makeDigitsOnly(e);
        e->setText(designed);
    };

    Label3 = label("Label3", QStringLiteral("Port"), 44);
    Edit1 = edit("Edit1", 198, 40, 57);
    numeric(Edit1, QStringLiteral("0"));
    Label4 = label("Label4", QStringLiteral("จำนวนฐานข้อมูล"), 70);
    SpinEdit1 = edit("SpinEdit1", 198, 66, 57);
    numeric(SpinEdit1, QStringLiteral("0"));
    Label5 = label("Label5", QStringLiteral("ฐานข้อมูลที่"), 96);
    ComboBox3 = list("ComboBox3", 92, 57);
    Label1 = label("Label1", QStringLiteral("ฐานข้อมูลเงินเดือน"), 121);
    ComboBox1 = list("ComboBox1", 118, 201);
    Label2 = label("Label2", QStringLiteral("ตำแหน่งเก็บเอกสาร"), 147);
    ComboBox2 = list("ComboBox2", 143, 201);
    Label6 = label("Label6", QStringLiteral("ชื่อที่ใช้แสดง (ไทย)"), 173);
    Edit2 = edit("Edit2", 198, 169, 281);
    Label7 = label("Label7", QStringLiteral("ชื่อที่ใช้แสดง (อังกฤษ)"), 199);
    Edit3 = edit("Edit3", 198, 195, 281);
    lbl1 = label("lbl1", QStringLiteral("ชื่อย่อ"), 225);
    edtShortName = edit("edtShortName", 198, 221, 97);
    // The short name is held to at most 5 typed characters.
    limitTypedLength(edtShortName, 5);
    lbl2 = label("lbl2", QStringLiteral("ตำแหน่งเก็บรูปภาพพนักงาน"), 251);
    edt1 = edit("edt1", 198, 247, 281);
    btn1 = new QPushButton(QStringLiteral("..."), page);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(485, 246, 31, 25);
    btn1->setAccessibleName(lbl2->text());
    lbl3 = label("lbl3", QStringLiteral("ลิงค์เข้าเว็บลา"), 278);
    edtLinkWebLeave = edit("edtLinkWebLeave", 198, 274, 281);
    Label13 = label("Label13", QStringLiteral("ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน"), 306);
    edtCountF = edit("edtCountF", 198, 302, 38);
    numeric(edtCountF, QStringLiteral("5"));
    Label16 = new QLabel(QStringLiteral("ครั้ง"), page);
    Label16->setObjectName(QStringLiteral("Label16"));
    // Placed just right of edtCountF, whose right edge is at 198 + 38 = 236, and sized to its own
    // text.
    Label16->setGeometry(242, 305, Label16->sizeHint().width(), 18);

    // Screen readers name each field by its label.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {Label3, Edit1}, {Label4, SpinEdit1}, {Label5, ComboBox3}, {Label1, ComboBox1}, {Label2, ComboBox2},
        {Label6, Edit2}, {Label7, Edit3}, {lbl1, edtShortName}, {lbl2, edt1}, {lbl3, edtLinkWebLeave},
        {Label13, edtCountF}};
    // A ListBox's inner line edit is given the caption as well as the box itself.
    for (const auto &[l, w] : buddies) {
        l->setBuddy(w);
        w->setAccessibleName(l->text());
        if (auto *box = qobject_cast<ListBox *>(w))
            box->lineEdit()->setAccessibleName(l->text());
    }

    // The tab order runs payroll database and document folder first, then the other fields, not
    // the visual top-to-bottom order. Each consecutive pair is chained below.
    const QList<QWidget *> order = {ComboBox1, ComboBox2, Edit1, ComboBox3, Edit2, SpinEdit1,
                                    Edit3, edtShortName, edt1, btn1, edtLinkWebLeave, edtCountF};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(AeroSpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    connect(btn1, &QPushButton::clicked, this, [this] { guarded([this] { btn1Click(); }); });
    connect(ComboBox3, &ListBox::userChanged, this, [this] { guarded([this] { ComboBox3Change(); }); });
    connect(ComboBox1, &ListBox::userChanged, this, [this] { guarded([this] { ComboBox1Change(); }); });
    // A typed count is acted on once its entry is finished: acting on the
    // transitional texts of typing would delete slot rows on the way up.
    connect(SpinEdit1, &QLineEdit::textChanged, this, [this] {
        // Text set by the program is excluded here, because setProgramText acts on the count
        // itself.
        if (!m_programSetsText)
            m_countPending = true;
    });
    connect(SpinEdit1, &QLineEdit::editingFinished, this, [this] {
        // Editing finishes on Enter or on loss of focus. With a stored count of 3, typing "12"
        // passes through "1", and acting on that would delete slots 2 and 3. Only the finished 12
        // is acted on here, and only if the text changed.
        if (m_countPending) {
            m_countPending = false;
            guarded([this] { SpinEdit1Change(); });
        }
    });
}

bool TConfigVelmicForm::eventFilter(QObject *obj, QEvent *ev)
{
    // Keeps the tool bar as wide as its page.
    if (obj == TabSheet1 && ev->type() == QEvent::Resize)
        AdvPanel1->setGeometry(0, 0, TabSheet1->width(), 25);
    return QWidget::eventFilter(obj, ev);
}

void TConfigVelmicForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tabs follow the window's width and keep their height.
    PageControl1->setGeometry(0, 0, width(), kTabsHeight);
}

void TConfigVelmicForm::setProgramText(QLineEdit *edit, const QString &text)
{
    // An equal text returns early, so no change event is raised and SpinEdit1Change is not run.
    if (edit->text() == text)
        return;
    // The flag stops the textChanged handler from marking this text as a typed, pending count.
    m_programSetsText = true;
    edit->setText(text);
    m_programSetsText = false;
    // A count set by the program replaces any typed one, so the pending mark is dropped and the
    // new count is acted on now.
    if (edit == SpinEdit1) {
        m_countPending = false;
        SpinEdit1Change();
    }
}

// ---------------------------------------------------------------- lifecycle

void TConfigVelmicForm::FormCreate()
{
    // lCheck stays false through the whole set-up and becomes true only after the list opens. If a
    // step throws, the rest are skipped and it stays false.
    DocTypeEditor &rules = docTypeTab->editor();
    rules.lApply = false;
    rules.lCheck = false;
    // The database is opened and its tables ensured before anything reads it. Standard document
    // types are seeded before openList so that the list shows them.
    m_configDb.OpenConfigDb();
    m_configDb.EnsureConfigTables();
    QStringList defs;
    LoadConnectionDefNames(defs, m_ctx.connDefsPath);
    ComboBox1->setEntries(defs);
    FillGeneralTab();
    m_configDb.SeedStandardDocTypes();
    docTypeTab->openList();
    rules.lCheck = true;
}

void TConfigVelmicForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show centres the window and runs FormShow.
    if (m_shown)
        return;
    m_shown = true;
    // The position moves by the difference between the screen's available centre and the frame's
    // centre. With centres at (960,520) and (400,300) and the window at (100,100), it moves to
    // (660,320).
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
    guarded([this] { FormShow(); });
}

void TConfigVelmicForm::FormShow() { docTypeTab->fillSnapshot(); }

void TConfigVelmicForm::closeEvent(QCloseEvent *e)
{
    bool canClose = true;
    // The window closes only when the handler ran to its end and canClose is true. An error thrown
    // by closeQuery leaves completed false, which keeps the window open.
    const bool completed = runGuarded(m_dialogs, [&] { FormCloseQuery(canClose); });
    if (completed && canClose)
        e->accept();
    else
        e->ignore();
}

void TConfigVelmicForm::FormCloseQuery(bool &canClose)
{
    // Asks, and saves on OK; an error while saving keeps the window open.
    docTypeTab->closeQuery();
    canClose = true;
}

void TConfigVelmicForm::FormDestroy() { docTypeTab->closeList(); }

// ---------------------------------------------------------------- general tab

ProgramSettingsFile TConfigVelmicForm::programSettings() const
{
    // A fresh object is made on each call, so each read goes to the file as it is at that moment.
    return ProgramSettingsFile(m_ctx.path(QStringLiteral("velmic.ini")), m_ctx.connDefsPath);
}

void TConfigVelmicForm::FillGeneralTab()
{
    QStringList folders;
    // The subfolders of wwwroot are added to the folder list's entries rather than replacing them.
    ListSubDirs(m_ctx.path(QStringLiteral("wwwroot/")), folders, QStringLiteral("*"));
    ComboBox2->addEntries(folders);
    const ProgramSettings s = programSettings().ReadProgramSettings();
    setProgramText(edtCountF, s.countLogin);
    setProgramText(Edit1, QString::number(s.port));
    // When the count differs from the edit's current text, setProgramText already runs
    // SpinEdit1Change, which fills the slot list. The next line also covers a count of 0, which
    // changes no text.
    setProgramText(SpinEdit1, QString::number(s.slotCount));
    FillSlotList(s.slotCount);
}

void TConfigVelmicForm::FillSlotList(int count)
{
    QStringList entries;
    // A count of 3 gives "1", "2", "3", and 0 or less gives an empty list.
    for (int i = 1; i <= count; ++i)
        entries << QString::number(i);
    ComboBox3->setEntries(entries);
}

void TConfigVelmicForm::SpinEdit1Change()
{
    // Compares with the count stored in the ini file, not with the edit's previous text. Lowering
    // a stored 5 to 3 deletes slots 4 and 5, while raising it deletes nothing. A text that is no
    // number makes strictToInt throw Error.
    const int stored = programSettings().ReadSlotCount();
    const int n = strictToInt(SpinEdit1->text());
    if (n < stored)
        SlotSettings(connVlmc()).deleteSlotsAbove(n);
    FillSlotList(n);
}

void TConfigVelmicForm::ComboBox3Change()
{
    // With no slot selected there is nothing to load.
    if (ComboBox3->currentIndex() < 0)
        return;
    const int slot = strictToInt(ComboBox3->itemText(ComboBox3->currentIndex()));
    const std::optional<SiteConfig> row = SlotSettings(connVlmc()).load(slot);
    // A slot with no row loads a default SiteConfig, so the fields take its values instead of
    // keeping the previous slot's.
    const SiteConfig c = row.value_or(SiteConfig{});
    setProgramText(Edit2, c.displayName);
    setProgramText(Edit3, c.displayNameEn);
    setProgramText(edtShortName, c.shortName);
    setProgramText(edt1, c.pathImg);
    setProgramText(edtLinkWebLeave, c.linkWebLeave);
    ComboBox1->selectExact(c.dbName);
    ComboBox2->selectExact(c.positionDoc);
}

void TConfigVelmicForm::ComboBox1Change()
{
    const QString name = ComboBox1->currentText();
    // A blank name leaves the fields as they are.
    if (isBlankCtl(name))
        return;
    // A payroll server may take up to its login timeout to answer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor even when applying the definition or reading the names
    // throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // m_con1 is repointed by the definition's name, and the company names read through it
    // overwrite both display names.
    ApplyConnectionDef(m_con1, m_ctx.connDefsPath, name);
    const auto [th, en] = readCompanyNames(m_con1);
    setProgramText(Edit2, th);
    setProgramText(Edit3, en);
}

void TConfigVelmicForm::btnSaveClick()
{
    // The tool-bar button takes no focus, so a count still being typed is
    // finished here; one that is no number is left to the checks below, which
    // name the field in their order.
    if (m_countPending) {
        m_countPending = false;
        // strictToInt is tried only to learn whether the text is a number. A non-number is left
        // unacted so that validation reports it.
        bool isNumber = true;
        try {
            strictToInt(SpinEdit1->text());
        } catch (const Error &) {
            isNumber = false;
        }
        if (isNumber)
            SpinEdit1Change();
    }
    GeneralTabInput in;
    in.positionDoc = ComboBox2->currentText();
    in.port = Edit1->text();
    in.payrollChosen = ComboBox1->currentIndex() >= 0;
    in.slotCount = SpinEdit1->text();
    in.slotChosen = ComboBox3->currentIndex() >= 0;
    in.displayName = Edit2->text();
    in.displayNameEn = Edit3->text();
    in.shortName = edtShortName->text();
    in.pathImg = edt1->text();
    in.countLogin = edtCountF->text();
    in.slotCaption = Label5->text();
    in.displayNameCaption = Label6->text();
    in.displayNameEnCaption = Label7->text();
    in.pathImgCaption = lbl2->text();
    // The first failure found is shown. Focus moves only when the failing field is the login
    // count.
    if (const auto failure = validateGeneralTab(in)) {
        m_dialogs.showMessage(failure->message);
        if (failure->focusCountLogin)
            edtCountF->setFocus();
        return;
    }

    // Writes happen in this order: the ini file, then the folder, then the slot row. An error in a
    // later step leaves the earlier ones written.
    programSettings().WriteProgramSettings(Edit1->text(), SpinEdit1->text(), edtCountF->text());
    // Creates the chosen document folder under wwwroot, using the name with control characters
    // trimmed.
    ForceDir(m_ctx.path(QStringLiteral("wwwroot/")) + trimCtl(ComboBox2->currentText()));

    SiteConfig c;
    c.dbName = ComboBox1->itemText(ComboBox1->currentIndex());
    c.displayName = Edit2->text();
    c.displayNameEn = Edit3->text();
    c.positionDoc = ComboBox2->currentText();
    c.shortName = edtShortName->text();
    c.pathImg = edt1->text();
    c.linkWebLeave = edtLinkWebLeave->text();
    SlotSettings(connVlmc()).save(strictToInt(ComboBox3->itemText(ComboBox3->currentIndex())), c);
    m_dialogs.showMessage(QStringLiteral("บันทึกเรียบร้อย"));
}

void TConfigVelmicForm::btn1Click()
{
    // Starts from the last chosen folder while it still exists, otherwise from the process's
    // current directory.
    const QString start =
        (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists()) ? m_lastFolder : QDir::currentPath();
    const QString chosen = m_dialogs.chooseFolder(start);
    // An empty result means the dialog was cancelled, so the field keeps its text.
    if (chosen.isEmpty())
        return;
    // Shown with the platform's separators, so on Windows "C:/img" reads "C:\img".
    edt1->setText(QDir::toNativeSeparators(chosen));
    m_lastFolder = chosen;
}

} // namespace velmic
