#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

namespace velmic {

// Refuses typed characters other than the digits 0 to 9; pasted text is let
// through, as the service's own settings screens always did.
void makeDigitsOnly(QLineEdit *edit);

// Limits what the administrator types or pastes to maxChars characters (a
// surrogate pair is one, never split); a longer text
// that the program sets is shown whole.
void limitTypedLength(QLineEdit *edit, int maxChars);

// A list to choose from that a screen reader names by its label (its
// accessible name), with the choice as its value, as the ListBox below.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget *parent = nullptr);
};

// A field that shows a value which may not be changed: read-only, and told
// to a screen reader as read-only (Qt's own reports every line edit as
// editable).
class ReadOnlyField : public QLineEdit {
    Q_OBJECT
public:
    explicit ReadOnlyField(const QString &text, QWidget *parent = nullptr);
};

// An editable drop-down list whose typing completes from the first entry that
// begins with the typed text (case ignored) and makes that entry the selected
// one. userChanged runs for the administrator's picks and edits only.
class ListBox : public QComboBox {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);
    // Replaces the entries; no entry is selected afterwards and the text shown stays.
    void setEntries(const QStringList &entries);
    void addEntries(const QStringList &entries);
    // Selects the first entry equal to text (exact, case-sensitive); returns
    // false and changes nothing when there is none.
    bool selectExact(const QString &text);

signals:
    // The administrator picked an entry, or edited the text.
    void userChanged();
    // The administrator picked an entry from the list (or Enter took one).
    void picked();
    // The administrator edited the text.
    void edited();

private:
    void onTextEdited(const QString &typed);
    void keepTextWithoutSelection(const QString &text);
    QString m_lastTyped; // the administrator's own part of the text, without completion
};

} // namespace velmic
