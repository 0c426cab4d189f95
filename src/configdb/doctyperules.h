#pragma once
#include "configdb/doctypedataset.h"
#include "core/dialogs.h"
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace velmic {

// The rules of the document-type tab: the standard types 1 to 5 stay as
// seeded, no two rows share a sequence, every row names its titles and its
// prefix, and the list's change log reaches the database only on a save.
class DocTypeRules : public QObject, public DocTypeChangeChecks {
    Q_OBJECT
public:
    // Grid columns, in the order the grid shows them.
    enum Column { ColSeq = 0, ColDescTh = 1, ColDescEn = 2, ColTitleName = 3 };

    // The pause after a row has been deleted and before the cursor jumps to
    // the end of the list, so that the administrator sees which row went.
    // The window stays live through it.
    static constexpr int kDeletePauseMs = 500;

    DocTypeRules(DocTypeDataset &list, Dialogs &dialogs, QObject *parent = nullptr);
    ~DocTypeRules() override;

    // Document-type changes may be pending; only the close question acts on it.
    bool changesPending() const { return m_changesPending; }
    // Start-up has finished; until then rows are posted without checks.
    bool rulesActive() const { return m_rulesActive; }
    // Start-up: rows are posted unchecked and nothing counts as pending
    // until activateRules().
    void suspendRules();
    void activateRules() { m_rulesActive = true; }

    DocTypeDataset &list() { return m_list; }

    // A sequence is taken when a row of the list other than the current one
    // holds it, changes not yet saved included, deleted rows not. So a row may
    // keep its own number, and a number renumbered away is free at once. An
    // empty sequence is never taken.
    bool sequenceTaken(int n) const;
    // The sequences of the list, each once, in list order: what a look at the
    // taken numbers shows (the rules ask sequenceTaken).
    QList<int> takenSequences() const;
    // A prefix is taken when a row of the list other than the current one
    // holds it (see samePrefix), changes not yet saved included.
    bool prefixTaken(const QString &prefix) const;

    void openList();
    void closeList();
    // The list as stored now; pending changes are dropped.
    void reloadList();
    // Shows what others committed (see DocTypeDataset::refresh); false when
    // it must wait until the row being edited is posted or cancelled.
    bool takeInOthersChanges();
    // Show time. The sequences are read from the list itself, so what remains
    // of the walk over the list is where it leaves the cursor: on the last row.
    void walkToLastRowAtShow();
    // After a delete; leaves the cursor on the last row.
    void moveToLastRowAfterDelete();

    void addDocType();
    void saveDocTypes();
    // Whether a stored type whose prefix is this may go: the look for its
    // documents and the question that follows, which the window asks.
    using DeleteQuestion = std::function<bool(const QString &prefix)>;
    // Asks mayDelete for a stored row (a new one only the plain question).
    void deleteDocType(const DeleteQuestion &mayDelete);
    // The close question, asked when changes may be pending: Save, Don't
    // save or Cancel (and Esc), which keeps the window open with the changes.
    enum class CloseAnswer { NothingPending, Save, DontSave, Stay };
    CloseAnswer closeQuestion();
    // The save of the close question: the row being edited stored and the
    // change log applied. Returns normally to let the window close; raises
    // Error to keep it open with everything still pending.
    void saveOnClose();
    // Both, for a list that no grid shows: whether the window may close.
    bool closeQuery();

    // The rules of the list.
    void beforeInsert() override;
    void beforeEdit() override;
    // Whether the current row may be edited at all (the standard types may
    // not); asks nothing and changes nothing.
    bool mayEditCurrentRow() const { return !isStandard(currentSeq()); }
    void beforePost() override;
    void beforeDelete() override;
    void sequenceChanged() override;

    // The standard types, which keep their rows as seeded.
    static bool isStandard(int seq) { return seq >= 1 && seq <= 5; }
    // The first of a row's texts that cannot be stored (Thai title, English
    // title, prefix), with its column and message: one that is missing
    // (blanks count as missing), holds a NUL, or, for the prefix, cannot lead
    // a file name (see prefixFitsFileNames).
    struct TextProblem {
        Column column;
        QString message;
    };
    static std::optional<TextProblem> textProblem(const QString &titleTh, const QString &titleEn, const QString &prefix);
    // Whether a prefix can lead the names of the published files
    // (<prefix>_... in a document folder): no path separator, no "..", no
    // wildcard and no control character.
    static bool prefixFitsFileNames(const QString &prefix);

    // What the tab says, in the language of the interface.
    static QString captionText();
    static QString closeCaptionText();
    static QString standardSeqText();
    static QString needTitleThText();
    static QString needTitleEnText();
    static QString needPrefixText();
    static QString nulInTitleThText();
    static QString nulInTitleEnText();
    static QString prefixCharactersText();
    static QString savedText();
    static QString nothingToSaveText();
    static QString standardRowText();
    static QString askDeleteText();
    static QString askSaveText();
    static QString takenText(int n);
    static QString prefixTakenText(const QString &prefix);
    // Two prefixes lead the same file names to the service, which may compare
    // names without letter case.
    static bool samePrefix(const QString &a, const QString &b);
    // The one form of every prefix samePrefix takes for the same: a key.
    static QString prefixKey(const QString &prefix);

signals:
    // The grid selects this column of the current row; a refusal also gives
    // the grid the input focus.
    void columnSelected(int column, bool giveFocus);
    // The pause after a delete is over (the cursor is on the last row unless
    // the administrator moved it meanwhile).
    void deletePauseEnded();

private:
    [[noreturn]] void refuse(int column, const QString &message);
    int currentSeq() const;

    DocTypeDataset &m_list;
    Dialogs &m_dialogs;
    bool m_changesPending = false;
    bool m_rulesActive = false;
    QTimer m_deletePause;
    // Where the delete left the cursor: the pause moves it only from there.
    int m_rowAfterDelete = -1;
};

} // namespace velmic
