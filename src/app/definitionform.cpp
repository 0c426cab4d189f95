/*
 * Edits one connection definition in a form. The constructor reads the definition named by
 * originalName, or starts a new SQL Server one; build lays out the fields from that copy, and
 * showKind shows only the fields that apply to the chosen kind. edited() writes the fields back
 * onto a copy of m_original, so keys the form does not show are carried through unchanged. save
 * checks the result against the file's rules and confirms a rename with the slots that use the old
 * name. It then saves against m_original as the state last read; if another program changed that
 * definition meanwhile, the form shows the current values instead of saving.
 */
#include "app/definitionform.h"
#include "app/fields.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmic {

DefinitionForm::DefinitionForm(ConnectionDefinitions &defs, const QString &originalName, DbConnection &configDb,
                               Dialogs &dialogs, ChooseFile chooseFile, QWidget *parent)
    : DefinitionsDialogBase(dialogs, parent), m_defs(defs), m_configDb(configDb), m_chooseFile(std::move(chooseFile)),
      m_originalName(originalName)
{
    setObjectName(QStringLiteral("DefinitionForm"));
    // A protected name opens read-only: the fields become ReadOnlyField, the kind list, file
    // button and OS box are disabled, and Save is hidden. A new definition, with an empty name, is
    // never read-only.
    m_readOnly = !originalName.isEmpty() && ConnectionDefinitions::isProtected(originalName);
    // The read must come before build, because every field takes its first value from m_original.
    // A new definition only gets a driver id, so the kind list starts on SQL Server.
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
    // Every text field is made here, so read-only mode swaps in ReadOnlyField for all of them in
    // one place.
    auto edit = [this](const char *name, const QString &value, const char *key) {
        QLineEdit *e = m_readOnly ? new ReadOnlyField(value, this) : new QLineEdit(value, this);
        e->setObjectName(QString::fromLatin1(name));
        // The file's own key, for administrators who know the file.
        e->setToolTip(QString::fromLatin1(key));
        return e;
    };

    // A field and its label; rowLayout holds the field with what stands beside it.
    auto addRow = [this, form](const QString &caption, QWidget *field, QLayout *rowLayout = nullptr) {
        // The label's buddy and the accessible name go to the field itself even when rowLayout
        // also holds a button or check box. The caption therefore names the edit, not the whole
        // row.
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
    // A blank driver id of kind Other adds no entry. findData then returns -1, the list shows no
    // kind, and edited() leaves DriverID untouched.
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
    // databaseEdit, not databaseRow, is passed as the field, so the label's mnemonic and screen
    // readers reach the edit.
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
    // The box is checked from the definition whatever its kind. showKind hides it for kinds other
    // than SQL Server, and edited() writes it back only for SQL Server.
    osAuthentBox->setChecked(m_original.signsInWithOsAccount());
    osAuthentBox->setEnabled(!m_readOnly);
    form->addRow(QString(), osAuthentBox);

    testPanel = new ConnectionTestPanel(dialogs(), this);
    testButton = new QPushButton(tr("ทดสอบการเชื่อมต่อ"), this);
    testButton->setObjectName(QStringLiteral("testButton"));
    testButton->setAutoDefault(false);
    saveButton = new QPushButton(tr("บันทึก"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    // In read-only mode Save is neither default nor visible, so Enter does not press a hidden
    // button, and Cancel reads as Close.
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

    // The chain follows the visual order through the nested row layouts. Widgets that showKind
    // hides, such as the file button for SQL Server, are passed over by Qt's focus chain while
    // hidden.
    const QList<QWidget *> order = {nameEdit,       kindList,        serverEdit,   databaseEdit, databaseFileButton,
                                    userNameEdit,   passwordEdit,    showPasswordBox, osAuthentBox, testButton,
                                    saveButton,     cancelButton};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Both a kind change and the OS toggle re-run showKind. It takes no arguments and reads the
    // widgets' current state itself.
    connect(kindList, &QComboBox::currentIndexChanged, this, &DefinitionForm::showKind);
    connect(osAuthentBox, &QCheckBox::toggled, this, &DefinitionForm::showKind);
    connect(showPasswordBox, &QCheckBox::toggled, this, [this](bool on) {
        passwordEdit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(databaseFileButton, &QPushButton::clicked, this, [this] { guarded([this] { chooseDatabaseFile(); }); });
    connect(testButton, &QPushButton::clicked, this, [this] { guarded([this] { test(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The Test button is disabled while the panel reports a running test.
    connect(testPanel, &ConnectionTestPanel::runningChanged, testButton, &QWidget::setDisabled);
    // The initial values were set before these connections existed, so showKind is called once by
    // hand to match them.
    showKind();
}

void DefinitionForm::fillFields()
{
    nameEdit->setText(m_original.name);
    // The Other entry is added only when none exists, so repeated reloads after a refused save do
    // not pile up entries.
    if (m_original.kind() == DatabaseKind::Other && !isBlankCtl(m_original.driverId)
        && kindList->findData(int(DatabaseKind::Other)) < 0)
        kindList->addItem(m_original.driverId, int(DatabaseKind::Other));
    kindList->setCurrentIndex(kindList->findData(int(m_original.kind())));
    serverEdit->setText(m_original.server);
    databaseEdit->setText(m_original.database);
    userNameEdit->setText(m_original.userName);
    passwordEdit->setText(m_original.password);
    osAuthentBox->setChecked(m_original.signsInWithOsAccount());
    // setCurrentIndex emits no change when the index stays the same, so the kind-dependent fields
    // are refreshed explicitly.
    showKind();
}

void DefinitionForm::showKind()
{
    // When nothing is selected (index -1), the kind counts as Other: no file button, no
    // placeholder, no OS box, and the login fields stay enabled.
    const auto kind = kindList->currentIndex() >= 0 ? DatabaseKind(kindList->currentData().toInt()) : DatabaseKind::Other;
    // Only a Firebird database is a file to choose; only SQL Server signs in
    // with the operating-system account, which then needs no login here.
    databaseFileButton->setVisible(kind == DatabaseKind::Firebird);
    serverEdit->setPlaceholderText(kind == DatabaseKind::Firebird ? tr("ว่างไว้เมื่อไฟล์อยู่ในเครื่องนี้")
                                   : kind == DatabaseKind::SqlServer ? tr("ชื่อเครื่อง หรือ ชื่อเครื่อง,พอร์ต")
                                                                     : QString());
    osAuthentBox->setVisible(kind == DatabaseKind::SqlServer);
    // A checked box matters only for SQL Server. Switching to Firebird re-enables the login fields
    // but keeps the box's checked state in case the kind is switched back.
    const bool osAccount = kind == DatabaseKind::SqlServer && osAuthentBox->isChecked();
    userNameEdit->setEnabled(!osAccount);
    passwordEdit->setEnabled(!osAccount);
}

ConnectionDefinition DefinitionForm::edited() const
{
    // Starting from the copy keeps every key the form does not edit.
    ConnectionDefinition d = m_original;
    d.name = nameEdit->text();
    // No kind shown (the file names none): DriverID stays as it is.
    if (kindList->currentIndex() >= 0)
        d.setKind(DatabaseKind(kindList->currentData().toInt()));
    d.server = serverEdit->text();
    d.database = databaseEdit->text();
    d.userName = userNameEdit->text();
    d.password = passwordEdit->text();
    // For other kinds, OSAuthent stays as it was read, even if the hidden box is checked.
    if (d.kind() == DatabaseKind::SqlServer)
        d.setSignInWithOsAccount(osAuthentBox->isChecked());
    return d;
}

void DefinitionForm::save()
{
    // Save is already hidden in read-only mode; this check also covers callers that invoke save
    // directly.
    if (m_readOnly)
        return;
    const ConnectionDefinition now = edited();
    QString atKey;
    // An empty text means the definition may be saved. Otherwise why holds the message, and atKey
    // names the file key at fault.
    const QString why = m_defs.refusal(m_originalName, now, &atKey);
    if (!why.isEmpty()) {
        dialogs().showMessage(why);
        // Where the administrator mends it.
        const std::pair<const char *, QWidget *> fields[] = {
            {"Name", nameEdit},         {"DriverID", kindList},       {"Server", serverEdit},
            {"Database", databaseEdit}, {"User_Name", userNameEdit}, {"Password", passwordEdit},
            {"OSAuthent", osAuthentBox}};
        // Focus moves only to an enabled field whose key matches. A login field disabled by OS
        // sign-in, or an unknown key, leaves focus where it was.
        for (const auto &[key, field] : fields)
            if (atKey == QLatin1String(key) && field->isEnabled())
                field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A rename is confirmed only for an existing definition whose name changes by
    // IniFile::namesMatch. askAlways is false, so an unused name is renamed without a question.
    const QString newName = trimCtl(now.name);
    if (!m_originalName.isEmpty() && !IniFile::namesMatch(m_originalName, newName)
        && !confirmForSlots(dialogs(), this, m_configDb, m_originalName,
                            tr("เมื่อเปลี่ยนชื่อแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่"),
                            tr("ต้องการเปลี่ยนชื่อ %1 เป็น %2 หรือไม่").arg(m_originalName, newName), false))
        return;
    try {
        // m_original is passed as the state the administrator saw, which lets save notice changes
        // made to the file since it was read.
        m_defs.save(m_originalName, m_original, now);
    } catch (const Error &) {
        // A new definition has nothing to compare against, and an error with no changes found has
        // another cause; both are rethrown to the guarded caller.
        if (m_originalName.isEmpty() || !showChangesMeanwhile(dialogs(), m_defs, m_original))
            throw;
        // The form shows the definition as it is now; the administrator's
        // own changes are to be made again on it.
        const QString name = m_originalName;
        // The definition was removed meanwhile: the form closes without saving.
        if (!m_defs.names().contains(name)) {
            reject();
            return;
        }
        // m_originalName is kept, so the next save targets the same name, with the freshly read
        // copy as its expected state.
        m_original = m_defs.read(name);
        fillFields();
        return;
    }
    // The trimmed name is stored for DefinitionsDialog, which selects it after reloading.
    m_savedName = newName;
    accept();
}

void DefinitionForm::test()
{
    // Tests the values now in the fields, without saving them.
    testPanel->start(m_defs.testParams(m_originalName, edited()));
}

void DefinitionForm::chooseDatabaseFile()
{
    const QString current = databaseEdit->text().trimmed();
    const QString start = current.isEmpty() ? QDir::homePath() : current;
    // m_chooseFile, when set, replaces the file dialog. An empty result means cancelled and leaves
    // the field as it was.
    const QString chosen = m_chooseFile ? m_chooseFile(this, start) : chooseFileWithDialog(this, start);
    if (!chosen.isEmpty())
        databaseEdit->setText(QDir::toNativeSeparators(chosen));
}

} // namespace velmic
