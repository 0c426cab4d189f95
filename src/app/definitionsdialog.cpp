#include "app/definitionsdialog.h"
#include "app/fields.h"
#include "app/messageboxdialogs.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/text.h"
#include "settings/inifile.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(PayrollDefinitions)
};

// Messages stand over the dialog the administrator is working in.

QString slotList(const QList<int> &slots_)
{
    QStringList numbers;
    for (int s : slots_)
        numbers << QString::number(s);
    return numbers.join(QStringLiteral(", "));
}

// Asks before a change that leaves the slots naming `name` without their
// definition. question ends the text; when nothing uses the name, it is asked
// only when askAlways. True to go on.
bool confirmForSlots(Dialogs &dialogs, QWidget *asker, DbConnection &configDb, const QString &name, const QString &consequence,
                     const QString &question, bool askAlways)
{
    QString text;
    try {
        QList<int> used;
        configDb.run([&] { used = SlotSettings(configDb).slotsUsing(name); });
        if (!used.isEmpty())
            text = Text::tr("ฐานข้อมูลที่ %1 ใช้ %2 อยู่\n%3\n\n").arg(slotList(used), name, consequence);
    } catch (const Error &e) {
        // The question is still asked: the administrator decides.
        text = Text::tr("ตรวจสอบไม่ได้ว่าฐานข้อมูลที่ใดใช้ %1 อยู่\n%2\n\n").arg(name, e.message());
    }
    if (text.isEmpty() && !askAlways)
        return true;
    return dialogs.messageBox(text + question, asker->windowTitle(), mb::IconWarning | mb::YesNo) == answer::Yes;
}

QString chooseFileWithDialog(QWidget *owner, const QString &startPath)
{
    return QFileDialog::getOpenFileName(owner, Text::tr("เลือกไฟล์ฐานข้อมูล"), startPath,
                                        Text::tr("ฐานข้อมูล Firebird (*.fdb *.gdb);;ทุกไฟล์ (*)"));
}

// A label that names its field: its buddy, and the field's accessible name.
QLabel *labelFor(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(field);
    field->setAccessibleName(caption);
    return label;
}

} // namespace

// ---------------------------------------------------------------- test panel

ConnectionTestPanel::ConnectionTestPanel(Dialogs &dialogs, QWidget *parent) : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("testPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    waitLabel = new QLabel(tr("กำลังเชื่อมต่อ..."), this);
    waitLabel->setObjectName(QStringLiteral("waitLabel"));
    // Not "ยกเลิก": the form's own button below closes the form.
    cancelButton = new QPushButton(tr("หยุดรอ"), this);
    cancelButton->setObjectName(QStringLiteral("cancelTestButton"));
    cancelButton->setAccessibleName(tr("หยุดรอการเชื่อมต่อ"));
    cancelButton->setAutoDefault(false);
    row->addWidget(waitLabel);
    row->addStretch();
    row->addWidget(cancelButton);
    hide();
    connect(cancelButton, &QPushButton::clicked, this, &ConnectionTestPanel::cancel);
    connect(&m_tester, &ConnectionTester::finished, this, &ConnectionTestPanel::finish);
    m_bound.setSingleShot(true);
    m_bound.setInterval(DbConnection::ServerWaitMs);
    connect(&m_bound, &QTimer::timeout, this, &ConnectionTestPanel::giveUp);
}

void ConnectionTestPanel::start(const ConnectionParams &params)
{
    m_tester.start(params);
    m_server = trimCtl(params.value(QStringLiteral("Server")));
    m_bound.start();
    show();
    cancelButton->setFocus();
    emit runningChanged(true);
}

void ConnectionTestPanel::cancel()
{
    if (!m_tester.running())
        return;
    m_tester.cancel();
    m_bound.stop();
    hide();
    emit runningChanged(false);
}

void ConnectionTestPanel::giveUp()
{
    if (!m_tester.running())
        return;
    cancel();
    m_dialogs.showError(tr("เชื่อมต่อไม่สำเร็จ\n\nเซิร์ฟเวอร์ %1 ไม่ตอบภายใน %2 วินาที จึงหยุดรอ: "
                             "ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้")
                              .arg(m_server)
                              .arg(DbConnection::ServerWaitMs / 1000),
                          window());
    emit reported();
}

void ConnectionTestPanel::finish(const ConnectionTestResult &result)
{
    m_bound.stop();
    hide();
    emit runningChanged(false);
    // A failure reads as one, icon included.
    if (result.connected)
        m_dialogs.showMessage(result.message(), window());
    else
        m_dialogs.showError(result.message(), window());
    emit reported();
}

// ---------------------------------------------------------------- dialogs

DefinitionsDialogBase::DefinitionsDialogBase(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs, this)
{
    // The window's own font, as every dialog of the tool.
    setAttribute(Qt::WA_WindowPropagation);
}

DefinitionsDialogBase::~DefinitionsDialogBase() = default;

Dialogs &DefinitionsDialogBase::dialogs() { return m_dialogs; }

void DefinitionsDialogBase::guarded(const std::function<void()> &handler) { runGuarded(dialogs(), handler); }

// ---------------------------------------------------------------- form

namespace {

// After a save or a removal refused because another program changed the
// definition meanwhile: tells what changed. False when nothing did (the
// refusal had another cause).
bool showChangesMeanwhile(Dialogs &dialogs, const ConnectionDefinitions &defs, const ConnectionDefinition &shown)
{
    const QStringList changes = defs.changesSince(shown);
    if (changes.isEmpty())
        return false;
    dialogs.showMessage(Text::tr("โปรแกรมอื่นแก้ไข %1 ระหว่างนี้ จึงยังไม่ได้บันทึกหรือลบ:\n%2\n\n"
                                       "แสดงค่าล่าสุดแล้ว ตรวจดูแล้วทำอีกครั้ง")
                            .arg(shown.name, changes.join(u'\n')));
    return true;
}

} // namespace

DefinitionForm::DefinitionForm(ConnectionDefinitions &defs, const QString &originalName, DbConnection &configDb,
                               Dialogs &dialogs, ChooseFile chooseFile, QWidget *parent)
    : DefinitionsDialogBase(dialogs, parent), m_defs(defs), m_configDb(configDb), m_chooseFile(std::move(chooseFile)),
      m_originalName(originalName)
{
    setObjectName(QStringLiteral("DefinitionForm"));
    m_readOnly = !originalName.isEmpty() && ConnectionDefinitions::isProtected(originalName);
    if (!originalName.isEmpty())
        m_original = m_defs.read(originalName);
    else
        m_original.driverId = driverIdOf(DatabaseKind::SqlServer);
    build();
}

void DefinitionForm::build()
{
    setWindowTitle(m_readOnly                   ? tr("%1 (อ่านอย่างเดียว)").arg(m_originalName)
                       : m_originalName.isEmpty() ? tr("เพิ่มฐานข้อมูลเงินเดือน")
                                                  : tr("แก้ไขฐานข้อมูลเงินเดือน"));
    auto *form = new QFormLayout;
    auto edit = [this](const char *name, const QString &value, const char *key) {
        QLineEdit *e = m_readOnly ? new ReadOnlyField(value, this) : new QLineEdit(value, this);
        e->setObjectName(QString::fromLatin1(name));
        // The file's own key, for administrators who know the file.
        e->setToolTip(QString::fromLatin1(key));
        return e;
    };

    // A field and its label; rowLayout holds the field with what stands beside it.
    auto addRow = [this, form](const QString &caption, QWidget *field, QLayout *rowLayout = nullptr) {
        QLabel *label = labelFor(caption, field, this);
        if (rowLayout)
            form->addRow(label, rowLayout);
        else
            form->addRow(label, field);
        return label;
    };

    nameEdit = edit("nameEdit", m_original.name, "[...]");
    // "[...]" says nothing read aloud.
    nameEdit->setAccessibleDescription(tr("ชื่อส่วน [...] ในไฟล์ %1").arg(QFileInfo(m_defs.path()).fileName()));
    nameLabel = addRow(tr("ชื่อ"), nameEdit);

    kindList = new ChoiceBox(this);
    kindList->setObjectName(QStringLiteral("kindList"));
    kindList->addItem(QStringLiteral("SQL Server"), int(DatabaseKind::SqlServer));
    kindList->addItem(QStringLiteral("Firebird"), int(DatabaseKind::Firebird));
    if (m_original.kind() == DatabaseKind::Other && !isBlankCtl(m_original.driverId)) {
        // A driver this tool does not carry is shown as written and kept.
        kindList->addItem(m_original.driverId, int(DatabaseKind::Other));
    }
    kindList->setCurrentIndex(kindList->findData(int(m_original.kind())));
    kindList->setEnabled(!m_readOnly);
    kindList->setToolTip(QStringLiteral("DriverID"));
    kindLabel = addRow(tr("ชนิดฐานข้อมูล"), kindList);

    serverEdit = edit("serverEdit", m_original.server, "Server");
    serverLabel = addRow(tr("เซิร์ฟเวอร์"), serverEdit);

    databaseEdit = edit("databaseEdit", m_original.database, "Database");
    databaseFileButton = new QPushButton(QStringLiteral("..."), this);
    databaseFileButton->setObjectName(QStringLiteral("databaseFileButton"));
    databaseFileButton->setAccessibleName(tr("เลือกไฟล์ฐานข้อมูล"));
    databaseFileButton->setToolTip(databaseFileButton->accessibleName());
    databaseFileButton->setAutoDefault(false);
    databaseFileButton->setFixedWidth(31);
    databaseFileButton->setEnabled(!m_readOnly);
    auto *databaseRow = new QHBoxLayout;
    databaseRow->addWidget(databaseEdit);
    databaseRow->addWidget(databaseFileButton);
    databaseLabel = addRow(tr("ฐานข้อมูล"), databaseEdit, databaseRow);

    userNameEdit = edit("userNameEdit", m_original.userName, "User_Name");
    userNameLabel = addRow(tr("ชื่อผู้ใช้งาน"), userNameEdit);

    passwordEdit = edit("passwordEdit", m_original.password, "Password");
    passwordEdit->setEchoMode(QLineEdit::Password);
    showPasswordBox = new QCheckBox(tr("แสดงรหัสลับ"), this);
    showPasswordBox->setObjectName(QStringLiteral("showPasswordBox"));
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordEdit);
    passwordRow->addWidget(showPasswordBox);
    passwordLabel = addRow(tr("รหัสลับ"), passwordEdit, passwordRow);

    osAuthentBox = new QCheckBox(tr("เข้าระบบด้วยบัญชีผู้ใช้ของระบบปฏิบัติการ"), this);
    osAuthentBox->setObjectName(QStringLiteral("osAuthentBox"));
    osAuthentBox->setToolTip(QStringLiteral("OSAuthent"));
    osAuthentBox->setChecked(m_original.signsInWithOsAccount());
    osAuthentBox->setEnabled(!m_readOnly);
    form->addRow(QString(), osAuthentBox);

    testPanel = new ConnectionTestPanel(dialogs(), this);
    testButton = new QPushButton(tr("ทดสอบการเชื่อมต่อ"), this);
    testButton->setObjectName(QStringLiteral("testButton"));
    testButton->setAutoDefault(false);
    saveButton = new QPushButton(tr("บันทึก"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(!m_readOnly);
    saveButton->setVisible(!m_readOnly);
    cancelButton = new QPushButton(m_readOnly ? tr("ปิด") : tr("ยกเลิก"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(testButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(testPanel);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    const QList<QWidget *> order = {nameEdit,       kindList,        serverEdit,   databaseEdit, databaseFileButton,
                                    userNameEdit,   passwordEdit,    showPasswordBox, osAuthentBox, testButton,
                                    saveButton,     cancelButton};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(kindList, &QComboBox::currentIndexChanged, this, &DefinitionForm::showKind);
    connect(osAuthentBox, &QCheckBox::toggled, this, &DefinitionForm::showKind);
    connect(showPasswordBox, &QCheckBox::toggled, this, [this](bool on) {
        passwordEdit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(databaseFileButton, &QPushButton::clicked, this, [this] { guarded([this] { chooseDatabaseFile(); }); });
    connect(testButton, &QPushButton::clicked, this, [this] { guarded([this] { test(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(testPanel, &ConnectionTestPanel::runningChanged, testButton, &QWidget::setDisabled);
    showKind();
}

void DefinitionForm::fillFields()
{
    nameEdit->setText(m_original.name);
    if (m_original.kind() == DatabaseKind::Other && !isBlankCtl(m_original.driverId)
        && kindList->findData(int(DatabaseKind::Other)) < 0)
        kindList->addItem(m_original.driverId, int(DatabaseKind::Other));
    kindList->setCurrentIndex(kindList->findData(int(m_original.kind())));
    serverEdit->setText(m_original.server);
    databaseEdit->setText(m_original.database);
    userNameEdit->setText(m_original.userName);
    passwordEdit->setText(m_original.password);
    osAuthentBox->setChecked(m_original.signsInWithOsAccount());
    showKind();
}

void DefinitionForm::showKind()
{
    const auto kind = kindList->currentIndex() >= 0 ? DatabaseKind(kindList->currentData().toInt()) : DatabaseKind::Other;
    // Only a Firebird database is a file to choose; only SQL Server signs in
    // with the operating-system account, which then needs no login here.
    databaseFileButton->setVisible(kind == DatabaseKind::Firebird);
    serverEdit->setPlaceholderText(kind == DatabaseKind::Firebird ? tr("ว่างไว้เมื่อไฟล์อยู่ในเครื่องนี้")
                                   : kind == DatabaseKind::SqlServer ? tr("ชื่อเครื่อง หรือ ชื่อเครื่อง,พอร์ต")
                                                                     : QString());
    osAuthentBox->setVisible(kind == DatabaseKind::SqlServer);
    const bool osAccount = kind == DatabaseKind::SqlServer && osAuthentBox->isChecked();
    userNameEdit->setEnabled(!osAccount);
    passwordEdit->setEnabled(!osAccount);
}

ConnectionDefinition DefinitionForm::edited() const
{
    ConnectionDefinition d = m_original;
    d.name = nameEdit->text();
    // No kind shown (the file names none): DriverID stays as it is.
    if (kindList->currentIndex() >= 0)
        d.setKind(DatabaseKind(kindList->currentData().toInt()));
    d.server = serverEdit->text();
    d.database = databaseEdit->text();
    d.userName = userNameEdit->text();
    d.password = passwordEdit->text();
    if (d.kind() == DatabaseKind::SqlServer)
        d.setSignInWithOsAccount(osAuthentBox->isChecked());
    return d;
}

void DefinitionForm::save()
{
    if (m_readOnly)
        return;
    const ConnectionDefinition now = edited();
    QString atKey;
    const QString why = m_defs.refusal(m_originalName, now, &atKey);
    if (!why.isEmpty()) {
        dialogs().showMessage(why);
        // Where the administrator mends it.
        const std::pair<const char *, QWidget *> fields[] = {
            {"Name", nameEdit},         {"DriverID", kindList},       {"Server", serverEdit},
            {"Database", databaseEdit}, {"User_Name", userNameEdit}, {"Password", passwordEdit},
            {"OSAuthent", osAuthentBox}};
        for (const auto &[key, field] : fields)
            if (atKey == QLatin1String(key) && field->isEnabled())
                field->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString newName = trimCtl(now.name);
    if (!m_originalName.isEmpty() && !IniFile::namesMatch(m_originalName, newName)
        && !confirmForSlots(dialogs(), this, m_configDb, m_originalName,
                            tr("เมื่อเปลี่ยนชื่อแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่"),
                            tr("ต้องการเปลี่ยนชื่อ %1 เป็น %2 หรือไม่").arg(m_originalName, newName), false))
        return;
    try {
        m_defs.save(m_originalName, m_original, now);
    } catch (const Error &) {
        if (m_originalName.isEmpty() || !showChangesMeanwhile(dialogs(), m_defs, m_original))
            throw;
        // The form shows the definition as it is now; the administrator's
        // own changes are to be made again on it.
        const QString name = m_originalName;
        if (!m_defs.names().contains(name)) {
            reject();
            return;
        }
        m_original = m_defs.read(name);
        fillFields();
        return;
    }
    m_savedName = newName;
    accept();
}

void DefinitionForm::test()
{
    testPanel->start(m_defs.testParams(m_originalName, edited()));
}

void DefinitionForm::chooseDatabaseFile()
{
    const QString current = databaseEdit->text().trimmed();
    const QString start = current.isEmpty() ? QDir::homePath() : current;
    const QString chosen = m_chooseFile ? m_chooseFile(this, start) : chooseFileWithDialog(this, start);
    if (!chosen.isEmpty())
        databaseEdit->setText(QDir::toNativeSeparators(chosen));
}

// ---------------------------------------------------------------- list dialog

DefinitionsDialog::DefinitionsDialog(const QString &defsPath, DbConnection &configDb, Dialogs &dialogs,
                                     QWidget *parent)
    : DefinitionsDialogBase(dialogs, parent), m_defs(defsPath), m_configDb(configDb)
{
    setObjectName(QStringLiteral("DefinitionsDialog"));
    build();
    guarded([this] { reload(); });
}

void DefinitionsDialog::build()
{
    setWindowTitle(tr("ฐานข้อมูลเงินเดือน"));
    definitionList = new QListWidget(this);
    definitionList->setObjectName(QStringLiteral("definitionList"));
    listLabel = labelFor(tr("รายชื่อฐานข้อมูล"), definitionList, this);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    addButton = button("addButton", tr("เพิ่ม"));
    editButton = button("editButton", tr("แก้ไข"));
    removeButton = button("removeButton", tr("ลบ"));
    testButton = button("testButton", tr("ทดสอบ"));
    closeButton = button("closeButton", tr("ปิด"));
    testPanel = new ConnectionTestPanel(dialogs(), this);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {addButton, editButton, removeButton, testButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(definitionList);
    listColumn->addWidget(testPanel);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(listColumn, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    const QList<QWidget *> order = {definitionList, addButton, editButton, removeButton, testButton, closeButton};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(definitionList, &QListWidget::currentRowChanged, this, &DefinitionsDialog::updateButtons);
    // A definition selected without moving the cursor (a screen reader's
    // select, Ctrl+Space) becomes the current one, which Enter and the
    // buttons act on.
    connect(definitionList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = definitionList->selectedItems();
        if (!selected.isEmpty() && !selected.contains(definitionList->currentItem()))
            definitionList->setCurrentItem(selected.first());
    });
    connect(definitionList, &QListWidget::itemActivated, this, [this] { guarded([this] { editDefinition(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded([this] { addDefinition(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded([this] { editDefinition(); }); });
    connect(removeButton, &QPushButton::clicked, this, [this] { guarded([this] { removeDefinition(); }); });
    connect(testButton, &QPushButton::clicked, this, [this] { guarded([this] { testDefinition(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(testPanel, &ConnectionTestPanel::runningChanged, this, &DefinitionsDialog::updateButtons);
}

QString DefinitionsDialog::selectedName() const
{
    const QListWidgetItem *item = definitionList->currentItem();
    return item ? item->text() : QString();
}

void DefinitionsDialog::reload(const QString &select)
{
    const QString keep = select.isEmpty() ? selectedName() : select;
    const int row = definitionList->currentRow();
    definitionList->clear();
    const QStringList names = m_defs.names();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, definitionList);
        if (ConnectionDefinitions::isProtected(name)) {
            item->setToolTip(tr("ฐานข้อมูลของโปรแกรม: ดูได้อย่างเดียว"));
            // Drawn grey, it is said to be view-only too.
            item->setData(Qt::AccessibleDescriptionRole, item->toolTip());
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        }
    }
    const qsizetype at = names.indexOf(keep);
    // A removed entry's place goes to the entry after it.
    definitionList->setCurrentRow(at >= 0 ? int(at) : qMin(row, definitionList->count() - 1));
    updateButtons();
}

void DefinitionsDialog::updateButtons()
{
    const QString name = selectedName();
    const bool chosen = !name.isEmpty();
    const bool isProtected = ConnectionDefinitions::isProtected(name);
    editButton->setEnabled(chosen);
    editButton->setText(chosen && isProtected ? tr("ดู") : tr("แก้ไข"));
    removeButton->setEnabled(chosen && !isProtected);
    testButton->setEnabled(chosen && !testPanel->running());
}

void DefinitionsDialog::openFormFor(const QString &name)
{
    auto *form = new DefinitionForm(m_defs, name, m_configDb, dialogs(), chooseDatabaseFile, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_form = form;
    connect(form, &QDialog::accepted, this, [this, form] { guarded([this, form] { reload(form->savedName()); }); });
    form->open();
}

void DefinitionsDialog::addDefinition() { openFormFor(QString()); }

void DefinitionsDialog::editDefinition()
{
    const QString name = selectedName();
    if (!name.isEmpty())
        openFormFor(name);
}

void DefinitionsDialog::removeDefinition()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    if (ConnectionDefinitions::isProtected(name))
        m_defs.remove(name, {}); // refused with its message
    // What the administrator agrees to remove.
    const ConnectionDefinition shown = m_defs.read(name);
    if (!confirmForSlots(dialogs(), this, m_configDb, name,
                         tr("เมื่อลบแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่"),
                         tr("ต้องการลบ %1 หรือไม่").arg(name), true))
        return;
    try {
        m_defs.remove(name, shown);
    } catch (const Error &) {
        if (!showChangesMeanwhile(dialogs(), m_defs, shown))
            throw;
    }
    reload();
}

void DefinitionsDialog::testDefinition()
{
    const QString name = selectedName();
    if (!name.isEmpty())
        testPanel->start(m_defs.testParams(name, m_defs.read(name)));
}

} // namespace velmic
