#pragma once
#include "configdb/doctypedataset.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include <QObject>
#include <functional>

namespace velmic {

// The rules of the document-type tab: the standard types 1 to 5 stay as
// seeded, no two rows share a sequence, every row names its titles and its
// prefix, and the list's change log reaches the database only on a save.
class DocTypeEditor : public QObject, public DocTypeRules {
    Q_OBJECT
public:
    // Grid columns, in the order the grid shows them.
    enum Column { ColSeq = 0, ColDescTh = 1, ColDescEn = 2, ColTitleName = 3 };

    // The pause after a row has been deleted and before the cursor jumps to
    // the end of the list, so that the administrator sees which row went.
    static constexpr unsigned long kDeletePauseMs = 500;
    // Waits out that pause instead of sleeping through it when set, so that
    // a benchmark can time the pause apart from the delete.
    std::function<void(unsigned long ms)> deletePause;

    DocTypeEditor(DocTypeDataset &list, const AppContext &ctx, Dialogs &dialogs, QObject *parent = nullptr);
    ~DocTypeEditor() override;

    // Document-type changes may be pending; only the close question reads it.
    bool changesPending = false;
    // Start-up has finished; until then rows are posted without checks.
    bool rulesActive = false;
    // Sequence of the row whose edit began last; 0 after a post.
    int seqAtEditStart = 0;

    DocTypeDataset &list() { return m_list; }

    // A sequence is taken when a row of the list other than the current one
    // holds it, changes not yet saved included, deleted rows not. So a row may
    // keep its own number, and a number renumbered away is free at once. An
    // empty sequence is never taken.
    bool sequenceTaken(int n) const;
    // The sequences of the list, each once, in list order: what a look at the
    // taken numbers shows (the rules ask sequenceTaken).
    QList<int> takenSequences() const;

    void openList();
    void closeList();
    // Show time. The sequences are read from the list itself, so what remains
    // of the walk over the list is where it leaves the cursor: on the last row.
    void walkToLastRowAtShow();
    // After a delete; leaves the cursor on the last row.
    void moveToLastRowAfterDelete();

    void addDocType();
    void saveDocTypes();
    void deleteDocType();
    // The close question, asked when changes may be pending: true when they
    // are to be saved (OK).
    bool closeQuestionSaves();
    // The save of the close question: the row being edited stored and the
    // change log applied. Returns normally to let the window close; raises
    // Error to keep it open with everything still pending.
    void saveOnClose();
    // Both, for a list that no grid shows.
    void closeQuery();

    // The rules of the list.
    void beforeInsert() override;
    void beforeEdit() override;
    // Whether the current row may be edited at all (the standard types may
    // not); asks nothing and changes nothing.
    bool mayEditCurrentRow() const { return !isStandard(currentSeq()); }
    void beforePost() override;
    void afterPost() override;
    void beforeDelete() override;
    void sequenceChanged() override;

    static const QString kCaption;
    static const QString kCloseCaption;
    static const QString kStandardSeq;
    static const QString kNeedTitleTh;
    static const QString kNeedTitleEn;
    static const QString kNeedPrefix;
    static const QString kSaved;
    static const QString kStandardRow;
    static const QString kAskDelete;
    static const QString kAskSave;
    static QString takenText(int n);

signals:
    // The grid selects this column of the current row; a refusal also gives
    // the grid the input focus.
    void columnSelected(int column, bool giveFocus);

private:
    [[noreturn]] void refuse(int column, const QString &message);
    static bool isStandard(int seq) { return seq >= 1 && seq <= 5; }
    int currentSeq() const;

    DocTypeDataset &m_list;
    AppContext m_ctx;
    Dialogs &m_dialogs;
};

} // namespace velmic
