// The document-type tab through its real grid and buttons, offscreen, on real
// Firebird databases bootstrapped in temporary program folders.
#include "app/doctypetab.h"
#include "configdb/configdb.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/sharedconfig.h"
#include "support/standardtypes.h"
#include "support/unicodetext.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace velmic;
using DS = DocTypeDataset;
using State = DocTypeDataset::State;

namespace {

// Drives the document-type tab the way an administrator would, with mouse clicks and key events on
// its grid and tool buttons, against a configuration database created for each test in a temporary
// program folder. Each test builds a Fixture, which opens and seeds the database, runs extra SQL,
// places the tab in a window, opens the list, activates the rules, shows the window and moves to
// the last row. Dialogs are scripted: an answer is queued before the action that asks for it, and
// the messages shown are read back afterwards. Outcomes are checked three ways: the model's cells
// as the grid shows them, the dataset's state and current row, and the rows read straight from the
// database file with kSelect.
const QString kSelect = QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                       "order by VTD_SEQ, VTD_KEY");

// Builds one insert by plain substitution. For example, insertSql(6, "หก", "Six", "SIX") gives
// values (6, 'หก', 'Six', 'SIX').
QString insertSql(int seq, const QString &th, const QString &en, const QString &prefix)
{
    return QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                          "values (%1, '%2', '%3', '%4')")
        .arg(seq)
        .arg(th, en, prefix);
}

// The two rows that most tests add after the seeded standard rows. A default Fixture therefore
// shows seven rows: the five standard rows, then 6 and 7.
const QStringList kSixAndSeven = {
    insertSql(6, QStringLiteral("หก"), QStringLiteral("Six"), QStringLiteral("SIX")),
    insertSql(7, QStringLiteral("เจ็ด"), QStringLiteral("Seven"), QStringLiteral("SEVEN")),
};

// Wraps a message the way errorReportText does, so an expected error compares equal to what the
// scripted dialogs record through errors().
QString report(const QString &message)
{
    return errorReportText(message);
}

// The tab in a window of its own, over a configuration database bootstrapped
// as start-up does it, shown, with start-up finished.
struct Fixture {
    // The temporary program folder. Its context is given to the database and the tab, and its
    // configDbPath is where stored() reads.
    TempProgramDir dir;
    // Records every dialog shown and hands out the queued answers in order.
    ScriptedDialogs dialogs;
    // Declared after dir, so it is constructed after dir, which its initializer needs for
    // dir.context().
    ConfigDatabase configDb;
    // Parent of the tab. Declared after configDb, so the window and the tab are destroyed before
    // the database they use.
    QWidget window;
    // Owned by window through Qt parenting, so it is not deleted separately.
    DocTypeTab *tab = nullptr;

    // The static counter gives each Fixture its own connection name: tst_doctypetab_1, then
    // tst_doctypetab_2, and so on.
    explicit Fixture(const QStringList &setup = kSixAndSeven)
        : configDb(dir.context(), QStringLiteral("tst_doctypetab_%1").arg(++counter))
    {
        // Tables must exist before the standard rows are seeded, and the setup SQL runs after
        // seeding so it can add rows around the standard ones or delete everything.
        configDb.open();
        configDb.ensureTables();
        configDb.seedStandardDocTypes();
        for (const QString &sql : setup) {
            // A fresh query for each statement, on the fixture's own connection. A failing
            // statement is reported with its SQL and the database's error text.
            QSqlQuery q(configDb.connection().db());
            if (!q.exec(sql))
                QTest::qFail(qPrintable(sql + u' ' + q.lastError().text()), __FILE__, __LINE__);
        }
        // The tab shares the connection, the context and the scripted dialogs, so every message it
        // shows lands in dialogs.
        tab = new DocTypeTab(configDb.connection(), dir.context(), dialogs, &window);
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(tab);
        // A fixed size gives the same column widths and cell rectangles on every run. Click points
        // and the cut-short text in cutCellsShowTheirTextAsATooltip depend on this.
        window.resize(583, 336);
        // The list is opened before the rules are activated, and the walk to the last row comes
        // only after the window is shown and active. layoutOfTheTab expects the cursor on row 6
        // afterwards.
        tab->openList();
        tab->rules().activateRules();
        // Key events need an active window. When showInFront reports that the window never became
        // active, the failure is recorded here rather than surfacing later as puzzling results.
        if (!showInFront(window))
            QTest::qFail("window not active", __FILE__, __LINE__);
        tab->walkToLastRowAtShow();
        // Focus on the grid lets key() fall back to the grid when no cell editor is open.
        grid()->setFocus();
    }

    DocTypeGrid *grid() const { return tab->docTypeGrid; }
    DocTypeModel *model() const { return tab->docTypeModel; }
    DS &list() const { return tab->list(); }
    DocTypeRules &rules() const { return tab->rules(); }
    // Null when no cell editor is open. Several tests use null to mean that typing or a key opened
    // nothing.
    QWidget *cellEditor() const { return grid()->delegate()->openEditor(); }

    // Reads the rows from the database file, ordered as kSelect says. This shows what a save has
    // committed, not what the grid holds while changes are pending.
    QStringList stored() const { return DbCheck(dir.configDbPath()).rows(kSelect); }

    // The rows as the grid shows them.
    QStringList shown() const
    {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r) {
            QStringList cols;
            for (int c = 0; c < model()->columnCount(); ++c)
                cols << model()->index(r, c).data().toString();
            out << cols.join(u'|');
        }
        return out;
    }

    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }

    // Finds a row by the text shown in column 0, so it follows a row to its new number once
    // renumbered. Returns -1 when no row shows that number.
    int rowOf(int seq) const
    {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (cell(r, 0) == QString::number(seq))
                return r;
        return -1;
    }

    // Viewport coordinates. These are meaningful only while the cell is scrolled into view, which
    // click() ensures first.
    QPoint centreOf(int row, int column) const
    {
        return grid()->visualRect(model()->index(row, column)).center();
    }

    void click(int row, int column)
    {
        grid()->scrollTo(model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centreOf(row, column));
    }

    // Typing into the current cell, as the administrator does: the first key
    // opens the cell editor, the others go to it. Thai letters cannot be sent
    // as key events here, so for them the editor is opened with F2 and they
    // are inserted as typed text.
    void type(const QString &text)
    {
        // Only printable ASCII, 0x20 to 0x7E, counts as Latin. A single Thai letter or emoji
        // anywhere in the text sends the whole text down the F2-and-insert path.
        bool latin = true;
        for (QChar c : text)
            latin = latin && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        // When an editor is already open, the text goes straight to it and no key is needed to
        // open one.
        QWidget *ed = cellEditor();
        if (!ed) {
            if (latin)
                QTest::keyClick(grid(), text.at(0).toLatin1());
            else
                QTest::keyClick(grid(), Qt::Key_F2);
            // Looked up again, because the editor exists only after the key above.
            ed = cellEditor();
            QVERIFY2(ed, "no cell editor opened");
            if (latin) {
                // The rest of the text must reach the editor, not the grid, or each key would act
                // on the grid instead.
                QVERIFY(QApplication::focusWidget() == ed);
                QTest::keyClicks(ed, text.mid(1));
                // QVERIFY and return here leave this helper only; the calling test carries on
                // after it.
                return;
            }
        }
        // Both an editor that was already open and one opened by F2 must be line edits for the
        // text to be put in.
        auto *e = qobject_cast<QLineEdit *>(ed);
        QVERIFY(e);
        if (latin) {
            // Key clicks go in at the editor's cursor, so they add to the text already there.
            QTest::keyClicks(e, text);
        } else {
            // Selecting everything first makes insert replace the whole cell text, as typing over
            // it would.
            e->selectAll();
            e->insert(text);
        }
    }

    // Clicks a cell, types into it and ends with key (the editor's Enter by
    // default).
    void typeInto(int row, int column, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        // The click makes the cell current, and may post the row being left, before anything is
        // typed.
        click(row, column);
        type(text);
        key(end);
    }

    void key(Qt::Key k)
    {
        // With an editor open, it has focus and takes Esc, Return or Tab. Otherwise the key goes
        // to the grid.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : grid(), k);
        // The cell editor writes its Enter after the key has been handled.
        QCoreApplication::processEvents();
    }

    // A mouse click rather than a key: the save button takes no focus, so an open cell editor
    // stays open when a button is pressed.
    void press(QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Packs the grid's current cell with the row in x and the column in y, so QPoint(row, column)
    // compares directly.
    QPoint current() const { return {grid()->currentIndex().row(), grid()->currentIndex().column()}; }

    // Shared by all Fixtures in the process, so each database connection gets a name no earlier
    // Fixture used.
    static inline int counter = 0;
};


} // namespace

class TestDocTypeTab : public QObject {
    Q_OBJECT

private slots:
    void layoutOfTheTab()
    {
        // The default setup: five standard rows plus 6 and 7.
        Fixture f;
        QCOMPARE(f.tab->saveDocTypesButton->text(), QStringLiteral("บันทึก"));
        QCOMPARE(f.tab->addDocTypeButton->text(), QStringLiteral("เพิ่ม"));
        QCOMPARE(f.tab->deleteDocTypeButton->text(), QStringLiteral("ลบ"));
        // Because the save button takes no focus, pressing it never closes the grid's cell editor
        // first; the tab must take that text itself.
        QCOMPARE(f.tab->saveDocTypesButton->focusPolicy(), Qt::NoFocus);
        QCOMPARE(f.model()->columnCount(), 4);
        const QStringList titles = {"ลำดับ", "หัวข้อเอกสารภาษาไทย", "หัวข้อเอกสารอังกฤษ", "อักษรนำหน้าเอกสาร"};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(f.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
            QCOMPARE(f.model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole), QVariant(Qt::AlignCenter));
        }
        // Only columns 1 to 3 have fixed widths here. Column 0 is not checked.
        QCOMPARE(f.grid()->columnWidth(1), 150);
        QCOMPARE(f.grid()->columnWidth(2), 150);
        QCOMPARE(f.grid()->columnWidth(3), 120);
        // The standard rows come first because kSelect orders by VTD_SEQ and they hold 1 to 5.
        QCOMPARE(f.shown(), standardRows() + QStringList({QStringLiteral("6|หก|Six|SIX"),
                                                          QStringLiteral("7|เจ็ด|Seven|SEVEN")}));
        // Show time leaves the cursor on the last row.
        QCOMPARE(f.current().x(), 6);
    }

    // The row indicator: ▸ on the list's row, I while it is edited, * on a new
    // row; only the rows it leaves and reaches are told, never the whole
    // header, however long the list.
    void rowIndicatorFollowsTheListRow()
    {
        // The cursor starts on the last row, index 6, so the ▸ marker starts there.
        Fixture f;
        const auto indicator = [&](int row) {
            return f.model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        };
        // Only vertical header notices count, each kept as its (first, last) row range.
        const auto toldRows = [](const QSignalSpy &spy) {
            QList<QPair<int, int>> rows;
            for (const QList<QVariant> &args : spy)
                if (args.at(0).value<Qt::Orientation>() == Qt::Vertical)
                    rows << qMakePair(args.at(1).toInt(), args.at(2).toInt());
            return rows;
        };
        QCOMPARE(indicator(6), QStringLiteral("▸"));
        QCOMPARE(indicator(5), QString());

        QSignalSpy told(f.model(), &QAbstractItemModel::headerDataChanged);
        f.click(5, 1);
        QCOMPARE(indicator(5), QStringLiteral("▸"));
        QCOMPARE(indicator(6), QString());
        // Leaving row 6 and reaching row 5 are told as two single-row ranges, in that order,
        // rather than as one range spanning the header.
        QCOMPARE(toldRows(told), (QList<QPair<int, int>>{{6, 6}, {5, 5}}));

        told.clear();
        // The row is the one numbered 6. It is not a standard row, so typing opens an editor and
        // begins the edit.
        f.type(QStringLiteral("x"));
        QCOMPARE(indicator(5), QStringLiteral("I"));
        QCOMPARE(toldRows(told), (QList<QPair<int, int>>{{5, 5}}));

        told.clear();
        // The first Esc drops what the editor holds, and the second cancels the row's edit. Only
        // the second changes the marker, so it is told once.
        f.key(Qt::Key_Escape);
        f.key(Qt::Key_Escape);
        QCOMPARE(f.list().state(), State::Browse);
        QCOMPARE(indicator(5), QStringLiteral("▸"));
        QCOMPARE(toldRows(told), (QList<QPair<int, int>>{{5, 5}}));

        told.clear();
        // Add appends the new row at index 7 and makes it the list's current row.
        f.press(f.tab->addDocTypeButton);
        QCOMPARE(f.list().currentRow(), 7);
        QCOMPARE(indicator(7), QStringLiteral("*"));
        // However many notices Add causes, each one covers a single row.
        for (const auto &[first, last] : toldRows(told))
            QCOMPARE(first, last);
    }

    void standardRowsArePaleYellow()
    {
        // Rows numbered 0 and 100, and one with no sequence, check the bounds of the yellow range.
        // The row with no sequence shows an empty cell, which toInt turns into 0, so it is
        // expected white.
        Fixture f({insertSql(6, QStringLiteral("หก"), QStringLiteral("Six"), QStringLiteral("SIX")),
                   insertSql(0, QStringLiteral("ศูนย์"), QStringLiteral("Zero"), QStringLiteral("ZERO")),
                   insertSql(100, QStringLiteral("ร้อย"), QStringLiteral("Hundred"), QStringLiteral("HUNDRED")),
                   QStringLiteral("insert into VLMCTYPEDOC (VTD_DESC_TH) values ('ว่าง')")});
        // Pale yellow belongs only to sequences 1 to 5, in every column. Every other row is white.
        const QColor yellow(255, 255, 225);
        for (int r = 0; r < f.model()->rowCount(); ++r) {
            const int seq = f.cell(r, 0).toInt();
            for (int c = 0; c < 4; ++c)
                QCOMPARE(f.model()->index(r, c).data(Qt::BackgroundRole).value<QColor>(),
                         seq >= 1 && seq <= 5 ? yellow : QColor(Qt::white));
        }
        // A renumbered row takes the colour of its new number.
        f.typeInto(f.rowOf(6), 0, QStringLiteral("40"));
        // The renumbered row is found through the list's current row, since it now shows 40 rather
        // than 6.
        QCOMPARE(f.model()->index(f.list().currentRow(), 1).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(Qt::white));
    }

    // Under a dark desktop theme (light text on dark fields) the rows keep
    // their light backgrounds and their text stays dark: read off the screen.
    void rowsStayReadableUnderADarkTheme()
    {
        // The scope guard puts the original palette back even when a check fails, so later tests
        // start from it.
        const QPalette before = QApplication::palette();
        auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette dark = before;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(235, 235, 235));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        QApplication::setPalette(dark);
        // The Fixture is built after the dark palette is set, so the tab is created and shown
        // under it.
        Fixture f;
        // Neither row is current, so no selection highlight colours the captured cell.
        for (const int seq : {1, 6}) { // a standard row and another; neither is the current one
            const int row = f.rowOf(seq);
            QVERIFY(row != f.current().x());
            // Only the Thai title cell is captured, straight from the viewport's painting.
            const QImage cell = f.grid()->viewport()->grab(f.grid()->visualRect(f.model()->index(row, 1))).toImage();
            int darkPixels = 0, lightPixels = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x) {
                    // Gray below 90 counts as dark text and above 200 as light background.
                    // Anti-aliased pixels in between count as neither.
                    const int gray = qGray(cell.pixel(x, y));
                    darkPixels += gray < 90;
                    lightPixels += gray > 200;
                }
            // More than 20 dark pixels means the text itself was drawn dark, not just a border.
            QVERIFY2(darkPixels > 20, qPrintable(QStringLiteral("row %1: %2 dark pixels").arg(seq).arg(darkPixels)));
            QVERIFY(lightPixels > darkPixels); // the background is still light
        }
    }

    // Three ways of trying to open an editor on a standard row.
    void typingIntoAStandardRowDoesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a letter") << "key";
        QTest::newRow("F2") << "F2";
        QTest::newRow("double click") << "double";
    }

    void typingIntoAStandardRowDoesNothing()
    {
        QFETCH(QString, how);
        Fixture f;
        // Sequence 3 is a standard row, so it lies inside the protected 1-to-5 range.
        const int row = f.rowOf(3);
        f.click(row, 1);
        QCOMPARE(f.current(), QPoint(row, 1));
        if (how == QLatin1String("key"))
            QTest::keyClick(f.grid(), 'x');
        else if (how == QLatin1String("F2"))
            QTest::keyClick(f.grid(), Qt::Key_F2);
        else
            QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, f.centreOf(row, 1));
        // Whichever way was tried, no editor opens, the list stays in Browse, no message appears
        // and nothing becomes pending.
        QVERIFY(!f.cellEditor());
        QCOMPARE(f.list().state(), State::Browse);
        QCOMPARE(f.cell(row, 1), QStringLiteral("ภ.ง.ด.91"));
        QCOMPARE(f.dialogs.shown.size(), 0);
        QVERIFY(!f.rules().changesPending());
    }

    void deleteOnRow5WarnsAndKeepsIt()
    {
        Fixture f;
        f.click(f.rowOf(5), 2);
        // Ok is queued for the warning, which offers no other choice.
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->deleteDocTypeButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::standardRowText()});
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconWarning | mb::Ok);
        QCOMPARE(f.model()->rowCount(), 7);
        // The row numbered 5 still sits at index 4, after the rows numbered 1 to 4.
        QCOMPARE(f.rowOf(5), 4);
        QVERIFY(!f.rules().changesPending());
    }

    void sixToTwoDiscardsTheRowsChanges()
    {
        Fixture f;
        const int row = f.rowOf(6);
        // A first change to the English title begins the row's edit.
        f.typeInto(row, 2, QStringLiteral("Six changed"));
        QCOMPARE(f.cell(row, 2), QStringLiteral("Six changed"));
        // Renumbering to 2 falls inside the standard range. The whole row goes back to its stored
        // texts, the earlier English change included.
        f.typeInto(row, 0, QStringLiteral("2"));
        QCOMPARE(f.dialogs.errors(), QStringList{report(DocTypeRules::standardSeqText())});
        QCOMPARE(f.shown().at(row), QStringLiteral("6|หก|Six|SIX"));
        QCOMPARE(f.list().state(), State::Browse);
        QCOMPARE(f.current(), QPoint(row, 0));
        QVERIFY(f.grid()->hasFocus());
        // Changes stay pending because an edit was begun, even though the row itself went back.
        QVERIFY(f.rules().changesPending()); // an edit began
    }

    void aTakenNumberIsRefusedAndKeptInTheCell()
    {
        Fixture f;
        const int row = f.rowOf(6);
        // Seven is held by another row. The typed 7 stays in the cell and the row stays in Edit.
        f.typeInto(row, 0, QStringLiteral("7"));
        const QString taken = report(QStringLiteral("ลำดับ 7 มีข้อมูลแล้ว"));
        QCOMPARE(f.dialogs.errors(), QStringList{taken});
        QCOMPARE(f.cell(row, 0), QStringLiteral("7"));
        QCOMPARE(f.list().state(), State::Edit);

        // Every attempt to leave the row is refused until the number changes.
        f.key(Qt::Key_Down);
        // Each refused attempt to leave shows the same message again: one after Down, then a third
        // after the click below.
        QCOMPARE(f.dialogs.errors(), (QStringList{taken, taken}));
        QCOMPARE(f.current(), QPoint(row, 0));
        f.click(1, 1);
        QCOMPARE(f.dialogs.errors().size(), 3);
        QCOMPARE(f.current(), QPoint(row, 0));
        QCOMPARE(f.cell(row, 0), QStringLiteral("7"));

        // With a free number the commit passes, and no new message appears.
        f.typeInto(row, 0, QStringLiteral("8"));
        QCOMPARE(f.dialogs.errors().size(), 3);
        f.click(1, 1);
        QCOMPARE(f.current(), QPoint(1, 1));
        // Once posted, the row numbered 8 sorts after 7 and becomes the last row.
        QCOMPARE(f.shown().last(), QStringLiteral("8|หก|Six|SIX"));
    }

    void aRefusedCellKeepsTheCursorWithOneMessage_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Tab") << "tab";
        QTest::newRow("Down") << "down";
        QTest::newRow("click on another row") << "row";
        QTest::newRow("click on the same row") << "cell";
    }

    void aRefusedCellKeepsTheCursorWithOneMessage()
    {
        QFETCH(QString, leave);
        Fixture f;
        const int row = f.rowOf(6);
        f.click(row, 0);
        // The editor is still open holding 7, so the commit and the check both happen while
        // leaving.
        f.type(QStringLiteral("7"));
        QVERIFY(f.cellEditor());
        if (leave == QLatin1String("tab"))
            f.key(Qt::Key_Tab);
        else if (leave == QLatin1String("down"))
            f.key(Qt::Key_Down);
        else
            f.click(leave == QLatin1String("row") ? 2 : row, 2);
        // Whichever way the cell is left, only one message appears, not one for the commit and
        // another for leaving.
        QCOMPARE(f.dialogs.errors(), QStringList{report(QStringLiteral("ลำดับ 7 มีข้อมูลแล้ว"))});
        QCOMPARE(f.current(), QPoint(row, 0));
        QVERIFY(f.grid()->hasFocus());
        QCOMPARE(f.cell(row, 0), QStringLiteral("7"));
        QCOMPARE(f.list().state(), State::Edit);
    }

    void renumberingSevenToNineFreesSeven()
    {
        Fixture f;
        // Renumbering 7 to 9 and leaving with Up posts the row, which frees 7.
        f.typeInto(f.rowOf(7), 0, QStringLiteral("9"));
        f.key(Qt::Key_Up); // leaves the row: posted
        QCOMPARE(f.list().state(), State::Browse);
        // Only after that post is 7 accepted for the row that was numbered 6, with no message.
        f.typeInto(f.rowOf(6), 0, QStringLiteral("7"));
        f.key(Qt::Key_Up);
        QCOMPARE(f.dialogs.shown.size(), 0);
        // Rows 5 and 6, after the standard five, sorted by their new numbers.
        QCOMPARE(f.shown().mid(5), (QStringList{QStringLiteral("7|หก|Six|SIX"), QStringLiteral("9|เจ็ด|Seven|SEVEN")}));
    }

    void addAfterSevenGivesEightWithTheThaiTitleSelected()
    {
        Fixture f;
        // The grid's focus is cleared so the check below shows that Add gives focus back to it.
        f.click(2, 2);
        f.grid()->clearFocus();
        f.press(f.tab->addDocTypeButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.grid()));
        QCOMPARE(f.model()->rowCount(), 8);
        // The new number is one more than the highest shown: 7 + 1 = 8.
        QCOMPARE(f.cell(7, 0), QStringLiteral("8"));
        // The cursor lands on the Thai title, column 1, ready for typing.
        QCOMPARE(f.current(), QPoint(7, 1));
        QCOMPARE(f.list().state(), State::Insert);
        QVERIFY(f.rules().changesPending());
        QCOMPARE(f.dialogs.shown.size(), 0);

        // The administrator goes on typing from there.
        f.type(QStringLiteral("แปด"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("Eight"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("EIGHT"));
        // Return commits the prefix cell; the row is still being inserted when save is pressed.
        f.key(Qt::Key_Return);
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        QCOMPARE(f.stored().last(), QStringLiteral("8|แปด|Eight|EIGHT"));
    }

    void addOnAnEmptyListGivesSix()
    {
        // Every row is deleted, the standard ones included, so the list opens empty.
        Fixture f({QStringLiteral("delete from VLMCTYPEDOC")});
        QCOMPARE(f.model()->rowCount(), 0);
        f.press(f.tab->addDocTypeButton);
        // Even with no rows, the first new number is 6, just past the standard range.
        QCOMPARE(f.shown(), QStringList{QStringLiteral("6|||")});
        QCOMPARE(f.current(), QPoint(0, 1));
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void aNewRowWithMissingTextsIsRefused_data()
    {
        QTest::addColumn<QString>("th");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("column");
        // Spaces count as empty. When both titles are missing, only the Thai message shows and the
        // cursor goes to column 1.
        QTest::newRow("both titles empty: only the Thai message") << "" << "" << DocTypeRules::needTitleThText() << 1;
        QTest::newRow("Thai title of spaces") << "   " << "Eight" << DocTypeRules::needTitleThText() << 1;
        QTest::newRow("English title of spaces") << "แปด" << "  " << DocTypeRules::needTitleEnText() << 2;
        QTest::newRow("no prefix") << "แปด" << "Eight" << DocTypeRules::needPrefixText() << 3;
    }

    void aNewRowWithMissingTextsIsRefused()
    {
        QFETCH(QString, th);
        QFETCH(QString, en);
        QFETCH(QString, message);
        QFETCH(int, column);
        Fixture f;
        // Inserted with the grid's Insert key above the row with 6.
        const int row = f.rowOf(6);
        f.click(row, 0);
        QTest::keyClick(f.grid(), Qt::Key_Insert);
        QCOMPARE(f.list().state(), State::Insert);
        QCOMPARE(f.current().x(), row);
        QCOMPARE(f.model()->rowCount(), 8);
        // The cursor was on column 0, so 8 becomes the new row's number.
        f.type(QStringLiteral("8"));
        if (!th.isEmpty()) {
            f.key(Qt::Key_Tab);
            f.type(th);
        }
        // The prefix is never typed, so the "no prefix" row passes both titles and is refused on
        // column 3.
        if (!en.isEmpty()) {
            f.key(Qt::Key_Tab);
            f.type(en);
        }
        f.key(Qt::Key_Return);
        // Down tries to leave the row. It is refused, and the cursor moves to the first column
        // that is missing its text.
        f.key(Qt::Key_Down);
        QCOMPARE(f.dialogs.errors(), QStringList{report(message)});
        QCOMPARE(f.current(), QPoint(row, column));
        QVERIFY(f.grid()->hasFocus());
        QCOMPARE(f.list().state(), State::Insert);
        QCOMPARE(f.cell(row, 0), QStringLiteral("8"));
    }

    void escapeCancelsTheRow()
    {
        Fixture f;
        const int row = f.rowOf(6);
        // A committed English change puts the row in Edit.
        f.typeInto(row, 2, QStringLiteral("Six changed"));
        f.click(row, 1);
        // "abc" stays in the open Thai editor and is never committed.
        f.type(QStringLiteral("abc"));
        // The first Esc drops what the cell editor holds, the second the row's changes.
        f.key(Qt::Key_Escape);
        QVERIFY(!f.cellEditor());
        QCOMPARE(f.shown().at(row), QStringLiteral("6|หก|Six changed|SIX"));
        QCOMPARE(f.list().state(), State::Edit);
        f.key(Qt::Key_Escape);
        QCOMPARE(f.shown().at(row), QStringLiteral("6|หก|Six|SIX"));
        QCOMPARE(f.list().state(), State::Browse);

        // Esc in a cell editor left as it was cancels the row at once.
        f.typeInto(row, 2, QStringLiteral("Six changed"));
        f.click(row, 3);
        // The prefix editor is opened with F2 but nothing is typed, so the next Esc has no editor
        // text to drop.
        QTest::keyClick(f.grid(), Qt::Key_F2);
        QVERIFY(f.cellEditor());
        f.key(Qt::Key_Escape);
        QVERIFY(!f.cellEditor());
        QCOMPARE(f.shown().at(row), QStringLiteral("6|หก|Six|SIX"));
        QCOMPARE(f.list().state(), State::Browse);

        // A new row goes altogether.
        QTest::keyClick(f.grid(), Qt::Key_Insert);
        // The new row's number is committed with Return, but the row is not posted.
        f.type(QStringLiteral("8"));
        f.key(Qt::Key_Return);
        // A single Esc removes the new row, and rowCount goes back to 7.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.model()->rowCount(), 7);
        QCOMPARE(f.list().state(), State::Browse);
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void theGridNeitherAppendsNorDeletes()
    {
        Fixture f;
        f.click(6, 1);
        // Down on the last row must not append a row, and PageDown must not either.
        f.key(Qt::Key_Down);
        f.key(Qt::Key_PageDown);
        f.click(6, 3);
        // Tab on the last cell of the last row stays there instead of wrapping or appending.
        f.key(Qt::Key_Tab);
        QCOMPARE(f.current(), QPoint(6, 3));
        f.click(0, 0);
        // Backtab on the first cell stays there.
        QTest::keyClick(f.grid(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(f.current(), QPoint(0, 0));
        // Neither Delete nor Ctrl+Delete removes a row; deletion happens only through the tab's
        // delete button.
        QTest::keyClick(f.grid(), Qt::Key_Delete);
        QTest::keyClick(f.grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.model()->rowCount(), 7);
        QCOMPARE(f.list().state(), State::Browse);
        // changeCount of 0 shows that none of these keys recorded any change.
        QCOMPARE(f.list().changeCount(), 0);
    }

    void cellEditorsLimitWhatIsTyped_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The widths are 50 for the titles and 20 for the prefix; typing past the width is
        // silently cut. The sequence cell keeps digits and a sign only, so "1x2y" keeps "12".
        QTest::newRow("Thai title") << 1 << QString(55, u'a') << QString(50, u'a');
        QTest::newRow("English title") << 2 << QString(51, u'b') << QString(50, u'b');
        QTest::newRow("prefix") << 3 << QString(25, u'P') << QString(20, u'P');
        QTest::newRow("sequence: digits only") << 0 << "1x2y" << "12";
        QTest::newRow("sequence: a sign") << 0 << "-8" << "-8";
    }

    void cellEditorsLimitWhatIsTyped()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Fixture f;
        // Row 7 is neither a standard row nor current, and Return commits the cell.
        f.typeInto(f.rowOf(7), column, typed);
        QCOMPARE(f.dialogs.shown.size(), 0);
        QCOMPARE(f.cell(f.list().currentRow(), column), kept);
    }

    // The cell editors count characters (code points), as the database does,
    // not UTF-16 units: a character outside the Basic Multilingual Plane is
    // one of the column's width, and is never cut in half.
    void cellEditorsLimitCharactersNotUnits_data()
    {
        QTest::addColumn<int>("column");
        // Each element of typed is one key, and a surrogate pair is sent as a single key's text.
        QTest::addColumn<QString>("typed");  // key by key, each key one character
        QTest::addColumn<QString>("pasted"); // then at once, from the clipboard
        QTest::addColumn<bool>("atStart");   // pasted at the start, else at the end
        QTest::addColumn<QString>("kept");
        // Thai letters here lie in the Basic Multilingual Plane, one UTF-16 unit each.
        const QString thai49 = QString(49, u'ก');
        QTest::newRow("Thai title: 53 rare CJK typed")
            << 1 << chars(kRareCjk, 53) << QString() << false << chars(kRareCjk, 50);
        // 49 Thai letters plus one emoji fill the 50 characters, so the second emoji and the x are
        // cut from the paste.
        QTest::newRow("Thai title: two emoji pasted after 49")
            << 1 << thai49 << chars(kEmoji, 2) + u'x' << false << thai49 + chars(kEmoji);
        QTest::newRow("English title: 60 emoji pasted")
            << 2 << QString() << chars(kEmoji, 60) << false << chars(kEmoji, 50);
        QTest::newRow("English title: an emoji typed after 49 letters")
            << 2 << QString(49, u'e') + chars(kEmoji) + u'f' << QString() << false << QString(49, u'e') + chars(kEmoji);
        QTest::newRow("prefix: 20 emoji typed, a letter pasted")
            << 3 << chars(kEmoji, 20) << QStringLiteral("x") << false << chars(kEmoji, 20);
        QTest::newRow("prefix: rare CJK pasted as the 20th")
            << 3 << QString(19, u'P') << chars(kRareCjk) + u'Q' << false << QString(19, u'P') + chars(kRareCjk);
        // Eleven "P😀" pairs are 22 characters; the prefix's 20 keep ten pairs whole.
        QTest::newRow("prefix: letters and emoji in turn pasted")
            << 3 << QString() << QStringLiteral("P😀").repeated(11) << false << QStringLiteral("P😀").repeated(10);
        // Pasted before 18 letters, only two of the three emoji fit, which makes 20.
        QTest::newRow("prefix: emoji pasted before 18 letters")
            << 3 << QString(18, u'P') << chars(kEmoji, 3) << true << chars(kEmoji, 2) + QString(18, u'P');
        // The prefix is already full, so nothing of the paste is kept.
        QTest::newRow("prefix: an emoji pasted before 20 emoji")
            << 3 << chars(kEmoji, 20) << chars(kRareCjk) << true << chars(kEmoji, 20);
        // A lone high surrogate stays in the editor, but the list stores U+FFFD in its place.
        QTest::newRow("prefix: a lone surrogate pasted")
            << 3 << QStringLiteral("AB") << QString(QChar(0xD83D)) << false
            << QStringLiteral("AB") + QChar(QChar::ReplacementCharacter);
    }

    void cellEditorsLimitCharactersNotUnits()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(bool, atStart);
        QFETCH(QString, kept);
        // The width comes from the table's field size for the column's field, the same width the
        // editor enforces.
        const int width = DocTypeTable::fieldSize(DocTypeModel::fieldOfColumn(column));
        Fixture f;
        const int row = f.rowOf(7);
        f.click(row, column);
        // The cell is opened with F2 and emptied with select-all and Delete, so only what follows
        // counts.
        QTest::keyClick(f.grid(), Qt::Key_F2);
        auto *e = qobject_cast<QLineEdit *>(f.cellEditor());
        QVERIFY(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QCOMPARE(e->text(), QString());

        // A cut never leaves half a character; only one given alone stays so
        // in the editor (the list then keeps U+FFFD for it).
        const bool loneGiven = !noLoneSurrogate(typed) || !noLoneSurrogate(pasted);
        const auto withinWidth = [&] {
            // Checks code points against the width, not UTF-16 units, and checks that no cut split
            // a pair.
            return codePointCount(e->text()) <= width && (loneGiven || noLoneSurrogate(e->text()));
        };
        for (qsizetype i = 0; i < typed.size();) {
            // A high surrogate and its partner go in one key event, so the pair is never sent in
            // halves.
            const qsizetype n = typed.at(i).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, typed.mid(i, n), Qt::NoModifier);
            i += n;
            // Checked after every key. A failure reports how many units had been sent.
            QVERIFY2(withinWidth(), qPrintable(QString::number(i)));
        }
        if (!pasted.isEmpty()) {
            // Home puts the paste before the existing text when the row asks for it.
            if (atStart)
                QTest::keyClick(e, Qt::Key_Home);
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            QVERIFY(withinWidth());
        }
        // What was cut still counts as typed: Esc would throw away the cell's
        // text first, not the whole row.
        QVERIFY(e->isModified());
        f.key(Qt::Key_Return);
        QVERIFY(!f.cellEditor());
        QCOMPARE(f.dialogs.shown.size(), 0);
        QCOMPARE(f.cell(f.list().currentRow(), column), kept);

        // The save then shows that the database keeps exactly what the cell showed, read field by
        // field for the row numbered 7.
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        const QString field = DocTypeTable::fieldName(DocTypeModel::fieldOfColumn(column));
        QCOMPARE(DbCheck(f.dir.configDbPath())
                     .rows(QStringLiteral("select %1 from VLMCTYPEDOC where VTD_SEQ = 7").arg(field)),
                 QStringList{kept});
    }

    void saveWithANewRowWithoutPrefixAppliesNothing()
    {
        Fixture f;
        const QStringList before = f.stored();
        // A committed change to the row numbered 7 is pending alongside the new row.
        f.typeInto(f.rowOf(7), 2, QStringLiteral("Seven changed"));
        f.press(f.tab->addDocTypeButton);
        f.type(QStringLiteral("แปด"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("Eight"));
        // Still in its cell editor when the button is pressed.
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.errors(), QStringList{report(DocTypeRules::needPrefixText())});
        QCOMPARE(f.dialogs.shown.size(), 1);
        // The cursor goes to the missing prefix, column 3 of the new row at index 7.
        QCOMPARE(f.current(), QPoint(7, 3));
        QCOMPARE(f.shown().last(), QStringLiteral("8|แปด|Eight|"));
        // The Seven change is not saved either: a refused row stops the whole save.
        QCOMPARE(f.stored(), before);
        QVERIFY(f.rules().changesPending());
    }

    void saveWithNothingPendingSaysSo()
    {
        Fixture f;
        // Ok is queued for the information message.
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::nothingToSaveText()});
        QCOMPARE(f.dialogs.shown[0].caption, DocTypeRules::captionText());
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconInformation | mb::Ok);
        QVERIFY(!f.rules().changesPending());
    }

    void saveTakesTheTextStillInTheCellEditor()
    {
        Fixture f;
        f.click(f.rowOf(6), 2);
        // "Sixth" is typed over the English title, and the editor is left open.
        f.type(QStringLiteral("Sixth"));
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        // Index 5 in stored() is the row numbered 6.
        QCOMPARE(f.stored().at(5), QStringLiteral("6|หก|Sixth|SIX"));
    }

    void deleteOfAPostedNewRowRunsTheScan()
    {
        Fixture f;
        // A file whose name holds NEW is placed under the program folder's wwwroot before the new
        // row is added.
        f.dir.writeFile(f.dir.programDir() + QStringLiteral("wwwroot/slot1/2566/01/2566_NEW_0001.pdf"), "%PDF");
        f.press(f.tab->addDocTypeButton);
        f.type(QStringLiteral("แปด"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("Eight"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("new"));
        // Up leaves the new row and posts it, so it is no longer pending as a new row.
        f.key(Qt::Key_Up); // posted
        QCOMPARE(f.list().state(), State::Browse);
        f.click(7, 1);
        f.dialogs.answers.enqueue(answer::Yes);
        f.press(f.tab->deleteDocTypeButton);
        // Deleting this posted new row asks a different question, the one saying other data still
        // refers to it, instead of the plain delete question.
        QCOMPARE(f.dialogs.texts(),
                 QStringList{QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่")});
        QCOMPARE(f.model()->rowCount(), 7);
        QCOMPARE(f.current().x(), 6);
        // Adding the row and deleting it leave no recorded change.
        QCOMPARE(f.list().changeCount(), 0);
    }

    void deleteOfAPendingNewRowAsksOnly()
    {
        Fixture f;
        // The same file is present, but this time the new row with prefix NEW is never posted.
        f.dir.writeFile(f.dir.programDir() + QStringLiteral("wwwroot/slot1/2566/01/2566_NEW_0001.pdf"), "%PDF");
        f.press(f.tab->addDocTypeButton);
        f.key(Qt::Key_Tab);
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("NEW"));
        f.dialogs.answers.enqueue(answer::Yes);
        f.press(f.tab->deleteDocTypeButton);
        // For a row still pending as new, only the plain delete question appears.
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askDeleteText()});
        QCOMPARE(f.model()->rowCount(), 7);
        QCOMPARE(f.list().state(), State::Browse);
    }

    // The row goes from the screen at once; the cursor jumps to the last row
    // only after the pause, through which the window stays live, and not at
    // all when the administrator has moved it meanwhile.
    void theCursorJumpsToTheLastRowAfterTheDeletePause_data()
    {
        // Zero means no click during the pause; otherwise it is the sequence of the row clicked.
        QTest::addColumn<int>("clickedMeanwhile"); // a row's sequence, or 0
        QTest::addColumn<QString>("endsOn");
        // Left alone, the cursor ends on the last row, numbered 8. When row 2 is clicked during
        // the pause, it stays there.
        QTest::newRow("left alone") << 0 << QStringLiteral("8");
        QTest::newRow("moved meanwhile") << 2 << QStringLiteral("2");
    }

    void theCursorJumpsToTheLastRowAfterTheDeletePause()
    {
        QFETCH(int, clickedMeanwhile);
        QFETCH(QString, endsOn);
        // An extra row numbered 8 means the last row is neither the deleted row nor its neighbour.
        Fixture f(kSixAndSeven + QStringList{insertSql(8, QStringLiteral("แปด"), QStringLiteral("Eight"),
                                                       QStringLiteral("EIGHT"))});
        f.click(f.rowOf(6), 1);
        QSignalSpy ended(&f.rules(), &DocTypeRules::deletePauseEnded);
        f.dialogs.answers.enqueue(answer::Yes);
        f.press(f.tab->deleteDocTypeButton);
        // The row disappears from the grid at once; the cursor is then on the row numbered 7.
        QCOMPARE(f.model()->rowCount(), 7);
        QCOMPARE(f.cell(f.current().x(), 0), QStringLiteral("7"));
        bool liveDuringPause = false;
        // A zero timer runs only when the event loop turns. If it fires before deletePauseEnded,
        // the window was live during the pause.
        QTimer::singleShot(0, &f.window, [&] { liveDuringPause = ended.isEmpty(); });
        if (clickedMeanwhile) {
            // Waiting 50 ms falls inside the pause, so the click lands before the jump would.
            QTest::qWait(50);
            f.click(f.rowOf(clickedMeanwhile), 1);
        }
        // Up to five seconds for the pause to end.
        QVERIFY(ended.wait(5000));
        QVERIFY(liveDuringPause);
        QCOMPARE(f.cell(f.current().x(), 0), endsOn);
        // Afterwards the grid's current row and the list's current row agree.
        QCOMPARE(f.list().currentRow(), f.current().x());
    }

    void deleteOfAStoredRowTakesEffectAtTheSave()
    {
        Fixture f;
        f.click(f.rowOf(6), 1);
        f.dialogs.answers.enqueue(answer::Yes);
        f.press(f.tab->deleteDocTypeButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askDeleteText()});
        QCOMPARE(f.shown().mid(5), QStringList{QStringLiteral("7|เจ็ด|Seven|SEVEN")});
        // The row numbered 7 moves up to index 5 and becomes current.
        QCOMPARE(f.current().x(), 5);
        // The database still holds all seven rows until a save.
        QCOMPARE(f.stored().size(), 7);
        // 6 is free again at once.
        f.press(f.tab->addDocTypeButton);
        // The new number is 7 + 1 = 8, because 7 is now the highest row shown.
        QCOMPARE(f.cell(6, 0), QStringLiteral("8"));
        f.typeInto(6, 0, QStringLiteral("6"));
        // Renumbering the new row to 6 draws no error, since the deleted 6 no longer counts.
        QCOMPARE(f.dialogs.errors(), QStringList());
    }

    void closeWithPendingChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        // The answers are kept as ints in the data table and passed to the dialogs as they are.
        QTest::newRow("Save saves") << int(answer::Save) << true;
        QTest::newRow("Don't save drops") << int(answer::DontSave) << false;
        QTest::newRow("Cancel keeps the window") << int(answer::Cancel) << false;
    }

    // Opening a cell's editor is a look, not a change: the row's edit begins
    // with the first change typed into it.
    void openingAnEditorBeginsNoEdit_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("F2") << false;
        QTest::newRow("double-click") << true;
    }
    void openingAnEditorBeginsNoEdit()
    {
        QFETCH(bool, doubleClick);
        Fixture f;
        const int row = f.rowOf(6);
        f.click(row, 2);
        if (doubleClick) {
            // The second press of a double-click, as the window system sends it.
            const QPoint at = f.centreOf(row, 2);
            // The second press of the double-click is sent directly, followed by the double-click
            // event itself.
            QMouseEvent press(QEvent::MouseButtonPress, at, f.grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.grid()->viewport(), &press);
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, f.grid()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.grid()->viewport(), &dbl);
        } else {
            f.key(Qt::Key_F2);
        }
        QVERIFY(f.cellEditor());
        // An open editor leaves the list in Browse with nothing pending.
        QCOMPARE(f.list().state(), State::Browse);
        QVERIFY(!f.rules().changesPending());
        // Leaving it untouched for another row changes nothing either.
        f.key(Qt::Key_Down);
        QVERIFY(!f.cellEditor());
        QCOMPARE(f.list().state(), State::Browse);
        QVERIFY(!f.rules().changesPending());
        // The tab still paints after the untouched editor closes.
        QVERIFY(f.tab->grab().size().isValid());

        // The first typed change begins it, and keeps what was typed.
        f.click(row, 2);
        f.key(Qt::Key_F2);
        // End only moves the cursor inside the editor; it is not a change, so the state stays
        // Browse.
        QTest::keyClick(f.cellEditor(), Qt::Key_End);
        QCOMPARE(f.list().state(), State::Browse);
        // X is the first real change. It begins the edit and is appended to "Six", giving "Sixx".
        QTest::keyClick(f.cellEditor(), Qt::Key_X);
        QCOMPARE(f.list().state(), State::Edit);
        QVERIFY(f.rules().changesPending());
        QCOMPARE(qobject_cast<QLineEdit *>(f.cellEditor())->text(), QStringLiteral("Sixx"));
    }

    // A cell whose text its width cuts short shows the whole text as a
    // tooltip; one that fits shows none.
    void cutCellsShowTheirTextAsATooltip()
    {
        // The long English title does not fit its 150-pixel column, while the Thai title and the
        // prefix do.
        Fixture f({insertSql(6, QStringLiteral("หก"), QStringLiteral("Withholding tax certificates for every employee"), QStringLiteral("SIX"))});
        const int row = f.rowOf(6);
        const auto tooltipOf = [&](int column) {
            const QPoint at = f.centreOf(row, column);
            // A tooltip help event is sent straight to the viewport at the cell's centre, as the
            // window system would send it on hover.
            QHelpEvent help(QEvent::ToolTip, at, f.grid()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(f.grid()->viewport(), &help);
            // An empty string stands for "no tooltip shown".
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tooltipOf(1), QString());
        QCOMPARE(tooltipOf(3), QString());
        QCOMPARE(tooltipOf(2), QStringLiteral("Withholding tax certificates for every employee"));
    }

    void closeWithPendingChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        Fixture f;
        const QStringList before = f.stored();
        // 7 becomes 9 and is committed with Return. Clicking the row numbered 6 then leaves that
        // row.
        f.typeInto(f.rowOf(7), 0, QStringLiteral("9"));
        f.click(f.rowOf(6), 2);
        f.type(QStringLiteral("Sixth")); // still in the cell editor
        f.dialogs.answers.enqueue(answer);
        // closeQuery returns true for Save and for Don't save, and false for Cancel.
        QCOMPARE(f.tab->closeQuery(), answer != answer::Cancel); // Cancel keeps the window
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askSaveText()});
        QCOMPARE(f.dialogs.shown[0].caption, DocTypeRules::closeCaptionText());
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconQuestion | mb::SaveDontSaveCancel);
        // The list is closed whatever the answer, so stored() afterwards shows only what was
        // saved.
        f.tab->closeList();
        QStringList expected = before;
        // Only Save writes both the "Sixth" still in the editor and the renumbered 9. The 9 stays
        // at index 6 because it still sorts last.
        if (saved) {
            expected[5] = QStringLiteral("6|หก|Sixth|SIX");
            expected[6] = QStringLiteral("9|เจ็ด|Seven|SEVEN");
        }
        QCOMPARE(f.stored(), expected);
    }

    void closeWithARefusedRowKeepsTheWindowOpen()
    {
        Fixture f;
        const QStringList before = f.stored();
        const int row = f.rowOf(6);
        // The Thai change begins the row's edit.
        f.typeInto(row, 1, QStringLiteral("หกใหม่"));
        f.click(row, 2);
        QTest::keyClick(f.grid(), Qt::Key_F2);
        // The English title is emptied and committed, which the rules refuse on the row's check.
        qobject_cast<QLineEdit *>(f.cellEditor())->clear();
        f.key(Qt::Key_Return);
        f.dialogs.answers.enqueue(answer::Save);
        bool refused = false;
        try {
            // With Save chosen, the refused row comes out of closeQuery as an Error carrying the
            // English-title message, not as a return value.
            f.tab->closeQuery();
        } catch (const Error &e) {
            refused = e.message() == DocTypeRules::needTitleEnText();
        }
        QVERIFY(refused);
        // The cursor is on the empty English title, nothing is stored, and the row stays in Edit.
        QCOMPARE(f.current(), QPoint(row, 2));
        QCOMPARE(f.stored(), before);
        QVERIFY(f.rules().changesPending());
        QCOMPARE(f.list().state(), State::Edit);
    }

    void aRowTheDatabaseRefusesRollsTheWholeSaveBack()
    {
        // A check constraint added in setup makes the database itself reject the English title
        // "BAD".
        Fixture f(kSixAndSeven
                  + QStringList{QStringLiteral("alter table VLMCTYPEDOC add constraint CK_EN check (VTD_DESC_EN <> 'BAD')")});
        // Pending so far: an edit to the row numbered 6, then the deletion of 7.
        const QStringList before = f.stored();
        f.typeInto(f.rowOf(6), 1, QStringLiteral("หกใหม่"));
        f.click(f.rowOf(7), 1);
        f.dialogs.answers.enqueue(answer::Yes);
        f.press(f.tab->deleteDocTypeButton);
        f.press(f.tab->addDocTypeButton);
        f.type(QStringLiteral("แปด"));
        f.key(Qt::Key_Tab);
        // The new row's English title is the value the constraint rejects.
        f.type(QStringLiteral("BAD"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("EIGHT"));
        f.key(Qt::Key_Return);
        // Earlier messages are cleared, so only those caused by the save are counted.
        f.dialogs.clear();
        f.press(f.tab->saveDocTypesButton);

        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
        // The database's error text, which names CK_EN, reaches the single error message.
        QVERIFY2(f.dialogs.shown[0].text.contains(QStringLiteral("CK_EN")), qPrintable(f.dialogs.shown[0].text));
        // The edit and the deletion are not stored either, since the whole save is undone.
        QCOMPARE(f.stored(), before);
        QVERIFY(f.rules().changesPending());
        // 7 went, so the new row took 7.
        const QStringList pending = {QStringLiteral("6|หกใหม่|Six|SIX"), QStringLiteral("7|แปด|BAD|EIGHT")};
        // The new row's number came from the highest number left after the deletion: 6 + 1 = 7.
        QCOMPARE(f.shown().mid(5), pending);

        // The close question's save fails the same way and keeps the window.
        f.dialogs.answers.enqueue(answer::Save);
        bool refused = false;
        try {
            // The save behind the close question meets the same constraint and throws.
            f.tab->closeQuery();
        } catch (const Error &e) {
            refused = e.message().contains(QStringLiteral("CK_EN"));
        }
        QVERIFY(refused);
        QCOMPARE(f.stored(), before);

        // Mended, everything that was pending is saved together.
        f.typeInto(6, 2, QStringLiteral("Eight"));
        f.dialogs.clear();
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        QCOMPARE(f.stored(), standardRows() + QStringList({QStringLiteral("6|หกใหม่|Six|SIX"),
                                                           QStringLiteral("7|แปด|Eight|EIGHT")}));
    }

    void aSavedStateReadsBackAsTheGridShowsIt()
    {
        Fixture f;
        // 7 becomes 12 and is committed.
        f.typeInto(f.rowOf(7), 0, QStringLiteral("12"));
        // The prefix keeps its leading and trailing spaces.
        f.typeInto(f.rowOf(6), 3, QStringLiteral(" SIX "));
        f.press(f.tab->addDocTypeButton);
        // The new number is the highest shown, 12, plus 1.
        QCOMPARE(f.cell(f.list().currentRow(), 0), QStringLiteral("13"));
        f.type(QStringLiteral("สิบสาม"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("Thirteen"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("T13"));
        // Up posts the new row numbered 13.
        f.key(Qt::Key_Up); // leaves the row: posted
        QCOMPARE(f.list().state(), State::Browse);
        f.click(f.rowOf(6), 0);
        // A second new row is inserted above the row numbered 6 and numbered 9, then saved with
        // its prefix editor still open.
        QTest::keyClick(f.grid(), Qt::Key_Insert);
        f.type(QStringLiteral("9"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("เก้า"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("Nine"));
        f.key(Qt::Key_Tab);
        f.type(QStringLiteral("NINE"));
        f.dialogs.answers.enqueue(answer::Ok);
        f.press(f.tab->saveDocTypesButton);
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        // The saved rows, read back from the database, match the grid row for row, in order and
        // text, the spaces included.
        QCOMPARE(f.stored(), f.shown());
        QCOMPARE(f.shown().mid(5), (QStringList{QStringLiteral("6|หก|Six| SIX "), QStringLiteral("9|เก้า|Nine|NINE"),
                                                QStringLiteral("12|เจ็ด|Seven|SEVEN"),
                                                QStringLiteral("13|สิบสาม|Thirteen|T13")}));

        // And a tab opened afresh on the database shows the same.
        ConfigDatabase again(f.dir.context(), QStringLiteral("tst_doctypetab_again"));
        again.open();
        // A tab with no parent, living only in this scope, opens the list afresh from the
        // database.
        DocTypeTab fresh(again.connection(), f.dir.context(), f.dialogs);
        fresh.openList();
        QStringList freshRows;
        for (int r = 0; r < fresh.docTypeModel->rowCount(); ++r) {
            QStringList cols;
            for (int c = 0; c < 4; ++c)
                cols << fresh.docTypeModel->index(r, c).data().toString();
            freshRows << cols.join(u'|');
        }
        QCOMPARE(freshRows, f.shown());
    }
};

// Creates the application object the widgets need, then runs each private slot in turn, once per
// row of its data function.
QTEST_MAIN(TestDocTypeTab)
#include "tst_doctypetab.moc"
