/*
 * Gives line edits and combo boxes behaviour the standard widgets lack: a digits-only filter, a
 * character limit applied after each typed edit, and accessible interfaces. Through these, a
 * screen reader names a list by its caption and reads a read-only field's text. The accessible
 * factory is installed once, by the first ChoiceBox, ListBox or ReadOnlyField built. ListBox
 * completes typed text against its entries, case-insensitively. It emits picked, edited and
 * userChanged only for the administrator's own changes; changes made by code run under signal
 * blockers.
 */
#include "app/fields.h"
#include "app/showntext.h"
#include "core/text.h"
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <memory>

namespace velmic {

namespace {

class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event; anything else goes on to the widget.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // Thai keyboards often type through an input method, which commits text
        // without key presses.
        if (ev->type() == QEvent::InputMethod) {
            // A committed string is dropped whole if any character is not an ASCII digit, so Thai
            // digits and letters never land.
            for (QChar c : static_cast<QInputMethodEvent *>(ev)->commitString())
                if (c < u'0' || c > u'9')
                    return true;
        }
        if (ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            const QString t = k->text();
            // Keys with Control, Alt or Meta pass, as do keys with no text. Characters below 0x20,
            // such as Backspace's or Tab's, also pass, so editing keys keep working.
            if (!t.isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                for (QChar c : t) {
                    if (c.unicode() >= 0x20 && (c < u'0' || c > u'9'))
                        return true;
                }
            }
        }
        return QObject::eventFilter(obj, ev);
    }
};

} // namespace

// The filter is the edit's child, so it goes with the edit.
void makeDigitsOnly(QLineEdit *edit) { edit->installEventFilter(new DigitsOnlyFilter(edit)); }

void limitTypedLength(QLineEdit *edit, int maxChars)
{
    // The text before an edit: Qt versions differ in whether textChanged or
    // textEdited comes first, so whichever has not seen the new text yet
    // holds it.
    struct Texts {
        QString before, now;
    };
    // Both start as the current text. The shared pointer keeps them alive while either connection
    // lives.
    auto texts = std::make_shared<Texts>(Texts{edit->text(), edit->text()});
    // The widget's own text, not the signal's: a change made while a signal
    // of an earlier one is still being delivered makes that signal stale.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, texts] {
        const QString t = edit->text();
        // A textChanged for a text already recorded, for instance one textEdited stored first,
        // changes nothing.
        if (t == texts->now)
            return;
        texts->before = texts->now;
        texts->now = t;
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxChars, texts](const QString &now) {
        // If textChanged already stored the new text, the text before the edit is in before;
        // otherwise now still holds it. Example: "ab" becomes "abc". If textChanged came first,
        // now is "abc" and old is before, "ab". If textEdited came first, now is still "ab".
        const QString old = texts->now == now ? texts->before : texts->now;
        texts->before = old;
        texts->now = now;
        qsizetype cursor = 0;
        // When limitedEdit gives back the typed text unchanged, nothing is set. Otherwise the
        // limited text and its cursor replace it.
        const QString limited = limitedEdit(old, now, maxChars, &cursor);
        if (limited == now)
            return;
        // This setText fires textChanged, which records the limited text as now.
        edit->setText(limited);
        edit->setCursorPosition(int(cursor));
    });
}

namespace {

// Qt's own accessible for a combo box on Linux reports the current text as
// the box's name, so a screen reader never hears the label's caption. This one
// names the list by its caption (its accessible name) and gives the text as
// its value; the text part and the drop-down list are its children.
class ListBoxAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ListBoxAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // The value is the shown text; the name stays the widget's accessible name, its caption.
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // A list without a text part reads its entry itself; an editable one's
    // text part does.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface && !box()->isEditable())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString shownText() const override { return box()->currentText(); }
    // The text part (an editable box only), then the drop-down list.
    QList<QObject *> parts() const
    {
        QList<QObject *> p;
        // Only an editable box has a text part, so a plain box has the drop-down list as its only
        // child.
        if (box()->lineEdit())
            p << box()->lineEdit();
        p << box()->view();
        return p;
    }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QObject *> p = parts();
        // An index out of range gives no child.
        return index >= 0 && index < p.size() ? QAccessible::queryAccessibleInterface(p[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        // A null child, or one that is neither part, gives -1.
        return c ? int(parts().indexOf(c->object())) : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.expandable = true;
        // Expanded follows whether the drop-down list is showing.
        s.expanded = box()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override
    {
        // The show-menu action comes first; doAction runs it by opening the drop-down list.
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

class ReadOnlyFieldAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ReadOnlyFieldAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::EditableText) {}
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString shownText() const override { return static_cast<QLineEdit *>(widget())->displayText(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<QLineEdit *>(widget())->displayText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = false;
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface *fieldAccessibleFactory(const QString &className, QObject *object)
{
    // Any other object gets nullptr, which leaves it to Qt's other factories.
    if (object && object->isWidgetType() && className == QLatin1String(ReadOnlyField::staticMetaObject.className()))
        return new ReadOnlyFieldAccessible(static_cast<QWidget *>(object));
    if (object && object->isWidgetType()
        && (className == QLatin1String(ListBox::staticMetaObject.className())
            || className == QLatin1String(ChoiceBox::staticMetaObject.className())))
        return new ListBoxAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installFieldAccessibles()
{
    // The static is initialised once, so the factory is installed once however many fields are
    // built.
    static const bool installed = [] {
        QAccessible::installFactory(fieldAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

ChoiceBox::ChoiceBox(QWidget *parent) : QComboBox(parent) { installFieldAccessibles(); }

ReadOnlyField::ReadOnlyField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    installFieldAccessibles();
    setReadOnly(true);
}

ListBox::ListBox(QWidget *parent) : QComboBox(parent)
{
    installFieldAccessibles();
    // Typed text never becomes a new entry. The completer is removed because onTextEdited does its
    // own completing.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // activated comes from the user's choice. Setting m_lastTyped to the chosen text makes the
    // next key compare against it.
    connect(this, &QComboBox::activated, this, [this](int) {
        m_lastTyped = currentText();
        emit picked();
        emit userChanged();
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, &ListBox::onTextEdited);
}

void ListBox::keepTextWithoutSelection(const QString &text)
{
    // Signals are blocked so the change is silent. The cursor is put back because setText moves it
    // to the end.
    const QSignalBlocker block(this);
    const int cursor = lineEdit()->cursorPosition();
    // The selection is dropped, and the text, which this can clear, is set back when it differs.
    setCurrentIndex(-1);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
}

void ListBox::setEntries(const QStringList &entries)
{
    // clear() empties the text part, so the shown text is saved and put back without selecting an
    // entry.
    const QString shown = currentText();
    {
        const QSignalBlocker block(this);
        clear();
        addItems(entries);
    }
    keepTextWithoutSelection(shown);
}

void ListBox::addEntries(const QStringList &entries)
{
    const QString shown = currentText();
    const int index = currentIndex();
    {
        const QSignalBlocker block(this);
        addItems(entries);
    }
    // Adding to an empty box makes its first entry current, so free text is put back. An entry
    // already selected keeps its place, since new ones are appended.
    if (index < 0)
        keepTextWithoutSelection(shown);
}

bool ListBox::selectExact(const QString &text)
{
    // The first entry matching exactly, case-sensitively, is selected silently; otherwise nothing
    // changes.
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) == text) {
            const QSignalBlocker block(this);
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void ListBox::onTextEdited(const QString &typed)
{
    // Completion only while the administrator's own text grows at its end, so
    // that deleting the completed part is possible.
    const bool grew = typed.size() > m_lastTyped.size() && lineEdit()->cursorPosition() == typed.size();
    int match = -1;
    if (grew && !typed.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
                match = i;
                break;
            }
        }
    } else {
        // Otherwise only an entry equal to the whole text, ignoring case, is selected.
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
                match = i;
                break;
            }
        }
    }
    if (match >= 0) {
        const QSignalBlocker block(this);
        setCurrentIndex(match);
        // The entry's rest after the typed part is selected, so the next key replaces the
        // completion. Example: "abo" on "About" selects from 3, length 2.
        if (grew)
            lineEdit()->setSelection(typed.size(), itemText(match).size() - typed.size());
        else
            lineEdit()->setCursorPosition(typed.size());
    } else if (currentIndex() >= 0) {
        keepTextWithoutSelection(typed);
    }
    // Only the typed text is remembered, never the completion.
    m_lastTyped = typed;
    emit edited();
    emit userChanged();
}

} // namespace velmic
