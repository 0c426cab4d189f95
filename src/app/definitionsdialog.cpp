/*
 * Lists the connection definitions of one file and opens a DefinitionForm to add, edit or view
 * them; removal and tests run from the list itself. The dialog owns the ConnectionDefinitions for
 * defsPath and hands that same object to each form, so reload sees what a form saved.
 * updateButtons follows the current row and the test panel's running state. Every action takes the
 * name from the current item at the moment it runs.
 */
#include "app/definitionsdialog.h"
#include "core/errors.h"
#include "core/text.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmic {

DefinitionsDialog::DefinitionsDialog(const QString &defsPath, DbConnection &configDb, Dialogs &dialogs,
                                     QWidget *parent)
    : DefinitionsDialogBase(dialogs, parent), m_defs(defsPath), m_configDb(configDb)
{
    setObjectName(QStringLiteral("DefinitionsDialog"));
    build();
    // The first read of the file runs guarded, like the handlers, after the widgets already exist.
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
        // The check also stops re-entry: once the current item is the selected one, the change
        // caused by setCurrentItem does nothing more.
        if (!selected.isEmpty() && !selected.contains(definitionList->currentItem()))
            definitionList->setCurrentItem(selected.first());
    });
    connect(definitionList, &QListWidget::itemActivated, this, [this] { guarded([this] { editDefinition(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded([this] { addDefinition(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded([this] { editDefinition(); }); });
    connect(removeButton, &QPushButton::clicked, this, [this] { guarded([this] { removeDefinition(); }); });
    connect(testButton, &QPushButton::clicked, this, [this] { guarded([this] { testDefinition(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // When a test ends, the running state changes again, which re-enables Test.
    connect(testPanel, &ConnectionTestPanel::runningChanged, this, &DefinitionsDialog::updateButtons);
}

QString DefinitionsDialog::selectedName() const
{
    const QListWidgetItem *item = definitionList->currentItem();
    // The item's text is the definition's name, which is what every action looks up.
    return item ? item->text() : QString();
}

void DefinitionsDialog::reload(const QString &select)
{
    // An explicit select wins; otherwise the name selected before the reload is kept. The row is
    // remembered before clear() resets it.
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
    // Protected definitions open read-only, so Edit reads as View and Remove stays disabled.
    editButton->setText(chosen && isProtected ? tr("ดู") : tr("แก้ไข"));
    removeButton->setEnabled(chosen && !isProtected);
    testButton->setEnabled(chosen && !testPanel->running());
}

void DefinitionsDialog::openFormFor(const QString &name)
{
    // The form is opened with open() and deletes itself on close, so this returns at once. m_form
    // is a QPointer and becomes null once the form is deleted.
    auto *form = new DefinitionForm(m_defs, name, m_configDb, dialogs(), chooseDatabaseFile, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_form = form;
    // Only an accepted form reloads, and it selects the name the form saved.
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
    // askAlways is true: a removal is always confirmed, with the list of slots when any use the
    // name.
    if (!confirmForSlots(dialogs(), this, m_configDb, name,
                         tr("เมื่อลบแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่"),
                         tr("ต้องการลบ %1 หรือไม่").arg(name), true))
        return;
    try {
        // shown is the state the administrator agreed to, so the removal can be refused if the
        // file changed since it was read.
        m_defs.remove(name, shown);
    } catch (const Error &) {
        if (!showChangesMeanwhile(dialogs(), m_defs, shown))
            throw;
    }
    // The removed name is no longer found, so reload falls back to the same row, which is the
    // entry after it.
    reload();
}

void DefinitionsDialog::testDefinition()
{
    const QString name = selectedName();
    // Tests the definition as it is read from the file now, not as the list showed it.
    if (!name.isEmpty())
        testPanel->start(m_defs.testParams(name, m_defs.read(name)));
}

} // namespace velmic
