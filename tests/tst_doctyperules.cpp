// The document-type list and its rules, without widgets, on real Firebird
// databases bootstrapped in temporary program folders.
#include "configdb/configdb.h"
#include "configdb/doctypedataset.h"
#include "app/doctypedelete.h"
#include "configdb/doctyperules.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/standardtypes.h"
#include "support/unicodetext.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace velmic;
using DS = DocTypeDataset;
using State = DocTypeDataset::State;

// Registering State lets the `_data` slots declare a State column and lets QFETCH read it back, as
// sequenceCheck does; without it the `addColumn<State>` call would not compile.
Q_DECLARE_METATYPE(DocTypeDataset::State)

namespace {

// outcome returns this marker when an Abort is thrown. editStart and the standard-row delete
// compare against it to tell a silent refusal from one with a message.
const QString kAbort = QStringLiteral("<abort>");
// Rows are ordered by sequence, then by key, so rows sharing a number come back in a fixed order.
// The expected lists place the row with an empty sequence before all others.
const QString kSelect = QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                       "order by VTD_SEQ, VTD_KEY");

// The refusal an operation ends with: its message, kAbort for a silent one,
// empty when it went through.
template <class F>
QString outcome(F &&f)
{
    // Abort is caught before Error, so a silent refusal maps to kAbort and any other Error yields
    // its message. Exceptions of other types are not caught and propagate out of the test slot.
    try {
        f();
        return {};
    } catch (const Abort &) {
        return kAbort;
    } catch (const Error &e) {
        return e.message();
    }
}

// The sequence is spliced in unquoted, so passing "NULL" stores an empty sequence. The three texts
// are wrapped in single quotes, so they must not contain one. For example, ("6", "หก", "Six",
// "SIX") gives values (6, 'หก', 'Six', 'SIX').
QString insertSql(const QString &seq, const QString &th, const QString &en, const QString &prefix)
{
    return QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                          "values (%1, '%2', '%3', '%4')")
        .arg(seq, th, en, prefix);
}

// The default setup adds types 6 and 7 after the seeded standard types 1 to 5. A default fixture
// therefore lists seven rows, with 6 at index 5 and 7 at index 6.
const QStringList kSixAndSeven = {
    insertSql(QStringLiteral("6"), QStringLiteral("หก"), QStringLiteral("Six"), QStringLiteral("SIX")),
    insertSql(QStringLiteral("7"), QStringLiteral("เจ็ด"), QStringLiteral("Seven"), QStringLiteral("SEVEN")),
};

// A program folder with its configuration database bootstrapped as start-up
// does it, the statements of setup run on it, and the list opened and shown.
struct Fixture {
    // The members are built in declaration order: configDb needs dir.context(), list needs
    // configDb's connection, and rules needs both list and dialogs. Reordering the fields would
    // hand an unbuilt member to a constructor.
    TempProgramDir dir;
    ScriptedDialogs dialogs;
    ConfigDatabase configDb;
    DocTypeDataset list;
    DocTypeRules rules;

    // The counter gives each fixture's database its own name, for example tst_doctype_1, then
    // tst_doctype_2. Setup runs after seeding, so a setup can drop the unique index or delete
    // standard rows. It also runs before openList, so the list reads what the setup wrote.
    // walkToLastRowAtShow then leaves the cursor on the last row.
    explicit Fixture(const QStringList &setup = kSixAndSeven)
        : configDb(dir.context(), QStringLiteral("tst_doctype_%1").arg(++counter)), list(configDb.connection()),
          rules(list, dialogs)
    {
        configDb.open();
        configDb.ensureTables();
        configDb.seedStandardDocTypes();
        for (const QString &sql : setup)
            exec(sql);
        rules.openList();
        rules.activateRules();
        rules.walkToLastRowAtShow();
    }

    // "ลบ" as the window offers it: the look for documents under the
    // program's wwwroot, then the question.
    void deleteDocType()
    {
        // The callback gets the row's prefix and looks under the program's wwwroot folder.
        // mayDeleteDocType receives the scripted dialogs, so the question it asks is answered from
        // the queued answers.
        rules.deleteDocType([this](const QString &prefix) {
            return mayDeleteDocType(dir.context().path(QStringLiteral("wwwroot/")), prefix, dialogs);
        });
    }

    // The statement runs on the configuration database's own connection, and the failure message
    // carries both the SQL and the driver's error text.
    void exec(const QString &sql)
    {
        QSqlQuery q(configDb.connection().db());
        if (!q.exec(sql))
            QTest::qFail(qPrintable(sql + u' ' + q.lastError().text()), __FILE__, __LINE__);
    }

    // A DbCheck on the database file reads what has been written to the database. Changes only
    // posted in the list show up here only after applyUpdates, as the delete test's count of 7
    // shows. Each row is joined with '|' in kSelect's column order, and an empty sequence reads
    // "NULL".
    QStringList stored() { return DbCheck(dir.configDbPath()).rows(kSelect); }

    // The list as the grid shows it, pending values included.
    QStringList shown() const
    {
        // The fields from VTD_SEQ to FieldCount are joined with '|', which the expected strings
        // show as sequence, Thai title, English title and prefix. An invalid value prints as NULL,
        // so an emptied sequence reads like "NULL|ค|C|C".
        QStringList out;
        for (int r = 0; r < list.recordCount(); ++r) {
            QStringList cols;
            for (int f = DS::VTD_SEQ; f < DS::FieldCount; ++f) {
                const QVariant v = list.value(r, f);
                cols << (v.isValid() ? v.toString() : QStringLiteral("NULL"));
            }
            out << cols.join(u'|');
        }
        return out;
    }

    // This is a linear scan that returns the first row holding the number, or -1. With two rows
    // sharing a sequence, it always finds the earlier one.
    int rowOf(int seq) const
    {
        for (int r = 0; r < list.recordCount(); ++r)
            if (list.value(r, DS::VTD_SEQ) == QVariant(seq))
                return r;
        return -1;
    }

    // A sequence that is not in the list fails the check with that number in the message. moveTo
    // also completes any pending edit first, as movesCompleteThePendingEditFirst shows.
    void goTo(int seq)
    {
        const int r = rowOf(seq);
        QVERIFY2(r >= 0, qPrintable(QString::number(seq)));
        list.moveTo(r);
    }

    // A new row with every text filled, not yet posted.
    void appendRow(const QVariant &seq, const QString &th = QStringLiteral("ไทย"),
                   const QString &en = QStringLiteral("English"), const QString &prefix = QString())
    {
        // The texts are written before the sequence, so the check that runs when a sequence is
        // written sees a row whose titles are already filled. A null prefix picks the default,
        // while an empty but non-null one is kept as empty. For example, appendRow(8) gives the
        // prefix "P8", and appendRow(QVariant()) gives "PFX".
        list.append();
        list.setValue(DS::VTD_DESC_TH, th);
        list.setValue(DS::VTD_DESC_EN, en);
        // No two types share a prefix: by default each has its sequence's.
        list.setValue(DS::VTD_TITLENAME, !prefix.isNull() ? prefix
                                         : seq.isValid()  ? QStringLiteral("P%1").arg(seq.toString())
                                                          : QStringLiteral("PFX"));
        // With no sequence given, the new row keeps an empty one and no sequence check runs for
        // it.
        if (seq.isValid())
            list.setValue(DS::VTD_SEQ, seq);
    }

    // A single counter shared by every fixture in the run, increased once per construction.
    static inline int counter = 0;
};


} // namespace

// Each private slot is one test, and a slot ending in `_data` supplies its rows through
// QTest::addColumn and newRow. Every test builds its own Fixture, so no database state carries
// from one test to the next.
class TestDocTypeRules : public QObject {
    Q_OBJECT

private slots:
    // The texts as the administrator reads them, written out here: a typo in
    // one fails, where a test that asks the same function would pass it.
    void textsReadAsWritten_data()
    {
        // The text column holds what the rules return, and the written column holds the expected
        // wording.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // The expected wording is a UTF-8 byte literal, turned into a QString with fromUtf8 when
        // each row is added. The takenText and prefixTakenText entries also check where the number
        // or prefix is placed in the message.
        const std::pair<const char *, std::pair<QString, const char *>> texts[] = {
            {"caption", {DocTypeRules::captionText(), "ตั้งค่าโปรแกรม"}},
            {"close caption", {DocTypeRules::closeCaptionText(), "ZorvexHRM Export to SAP"}},
            {"standard sequence", {DocTypeRules::standardSeqText(), "เป็นค่าคงที่ไม่สามารถบันทึกซ้ำได้"}},
            {"Thai title", {DocTypeRules::needTitleThText(), "กรุณาระบุ หัวข้อเอกสาร TH"}},
            {"English title", {DocTypeRules::needTitleEnText(), "กรุณาระบุ หัวข้อเอกสาร EN"}},
            {"prefix", {DocTypeRules::needPrefixText(), "กรุณาระบุ อักษรนำหน้าเอกสาร"}},
            {"NUL in the Thai title", {DocTypeRules::nulInTitleThText(), "หัวข้อเอกสาร TH มีอักขระ NUL ซึ่งบันทึกไม่ได้"}},
            {"NUL in the English title", {DocTypeRules::nulInTitleEnText(), "หัวข้อเอกสาร EN มีอักขระ NUL ซึ่งบันทึกไม่ได้"}},
            {"prefix characters", {DocTypeRules::prefixCharactersText(),
                                   "อักษรนำหน้าเอกสารใช้นำหน้าชื่อไฟล์ของเอกสาร จึงต้องไม่มี / \\ .. * ? หรืออักขระควบคุม"}},
            {"saved", {DocTypeRules::savedText(), "บันทึกสำเร็จแล้ว"}},
            {"nothing to save", {DocTypeRules::nothingToSaveText(), "ไม่มีการเปลี่ยนแปลงที่ต้องบันทึก"}},
            {"standard row", {DocTypeRules::standardRowText(), "เป็นค่ามาตรฐานของโปรแกรม ไม่สามารถลบข้อมูลได้"}},
            {"delete question", {DocTypeRules::askDeleteText(), "ต้องการลบรายการนี้"}},
            {"close question", {DocTypeRules::askSaveText(), "ต้องการบันทึกข้อมูลหรือไม่"}},
            {"sequence taken", {DocTypeRules::takenText(6), "ลำดับ 6 มีข้อมูลแล้ว"}},
            {"prefix taken", {DocTypeRules::prefixTakenText(QStringLiteral("PND50")), "อักษรนำหน้าเอกสาร \"PND50\" มีข้อมูลแล้ว"}},
        };
        // The structured binding splits each entry into the row's name and its (actual, expected)
        // pair.
        for (const auto &[name, t] : texts)
            QTest::newRow(name) << t.first << QString::fromUtf8(t.second);
    }
    // The comparison is exact, so a changed space or a changed punctuation mark fails its row.
    void textsReadAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(text, written);
    }

    // ---- the list

    void loadsInSequenceOrderEmptyFirstAndKeepsTiesInOrder()
    {
        // Rows from a database made before sequences were kept unique.
        Fixture f({QStringLiteral("drop index VLMCTYPEDOC_SEQ_UNIQUE"),
                   insertSql(QStringLiteral("9"), QStringLiteral("ก"), QStringLiteral("A"), QStringLiteral("A")),
                   insertSql(QStringLiteral("8"), QStringLiteral("ข"), QStringLiteral("B"), QStringLiteral("B")),
                   insertSql(QStringLiteral("NULL"), QStringLiteral("ค"), QStringLiteral("C"), QStringLiteral("C")),
                   insertSql(QStringLiteral("8"), QStringLiteral("ง"), QStringLiteral("D"), QStringLiteral("D"))});
        // The setup drops the unique index first so that two rows can share 8. The rows are
        // inserted in the order 9, 8, NULL, 8, and the list shows the empty sequence first, then 1
        // to 5, then both 8s in insertion order, then 9.
        const QStringList shown = f.shown();
        // Nine rows: the five standard types plus the four inserted here; the default 6 and 7 are
        // absent because this setup replaces kSixAndSeven.
        QCOMPARE(shown.size(), 9);
        QCOMPARE(shown.first(), QStringLiteral("NULL|ค|C|C"));
        QCOMPARE(shown.mid(6), (QStringList{QStringLiteral("8|ข|B|B"), QStringLiteral("8|ง|D|D"),
                                            QStringLiteral("9|ก|A|A")}));
        // Show time leaves the cursor on the last row.
        QCOMPARE(f.list.currentRow(), 8);
        // Taken sequences come back ascending and without repeats: the two 8s give one 8, and the
        // empty sequence gives none.
        QCOMPARE(f.rules.takenSequences(), (QList<int>{1, 2, 3, 4, 5, 8, 9}));

        // A post that keeps a row among its equals leaves it where it was.
        f.list.moveTo(6);
        // Row 6 is the first 8. Changing only its English title keeps its number, so after the
        // post it stays ahead of its twin instead of being moved behind it.
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("B2"));
        f.list.post();
        QCOMPARE(f.list.currentRow(), 6);
        QCOMPARE(f.shown().at(6), QStringLiteral("8|ข|B2|B"));
    }

    // The rows are 1 to 5 and 6, 7, 8 at indexes 5 to 7. The expected current row is where the
    // changed row lands: 9 goes to index 7, while 0 and an emptied sequence go to index 0.
    void postedRowTakesItsPlaceAtOnce_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("seqs");
        QTest::addColumn<int>("current");
        QTest::newRow("6 to 9 goes last") << 6 << "9" << QStringList{"1", "2", "3", "4", "5", "7", "8", "9"} << 7;
        QTest::newRow("8 to 0 goes first") << 8 << "0" << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"} << 0;
        QTest::newRow("7 emptied goes first")
            << 7 << "" << QStringList{"NULL", "1", "2", "3", "4", "5", "6", "8"} << 0;
        QTest::newRow("6 to 7 when 7 went elsewhere stays")
            << 6 << "7" << QStringList{"1", "2", "3", "4", "5", "7", "8", "10"} << 5;
    }

    void postedRowTakesItsPlaceAtOnce()
    {
        QFETCH(int, from);
        QFETCH(QString, to);
        QFETCH(QStringList, seqs);
        QFETCH(int, current);
        Fixture f(kSixAndSeven
                  + QStringList{insertSql(QStringLiteral("8"), QStringLiteral("แปด"), QStringLiteral("Eight"),
                                          QStringLiteral("EIGHT"))});
        // For the last case, 7 is first renumbered to 10 and posted, which frees 7 and puts 10
        // last. Row 6 can then take 7 and keep index 5.
        if (to == QLatin1String("7")) {
            f.goTo(7);
            f.list.setValue(DS::VTD_SEQ, 10);
            f.list.post();
        }
        f.goTo(from);
        // The index is recorded before the value is written. This lets the check after the write
        // show that the row does not move until it is posted.
        const int row = f.list.currentRow();
        // rowMoved is expected exactly once when the post changes the row's index and never when
        // the index stays the same, as in the last case, where 5 equals 5.
        QSignalSpy moved(&f.list, &DS::rowMoved);
        // The sequence is written as text: "9" is stored as the number 9, and "" clears it.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, to); }), QString());
        QCOMPARE(f.list.currentRow(), row); // not before the post
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        QStringList got;
        for (const QString &r : f.shown())
            got << r.section(u'|', 0, 0);
        QCOMPARE(got, seqs);
        QCOMPARE(f.list.currentRow(), current);
        // For the emptied case, the invalid value's toString() is "", which equals the typed text.
        QCOMPARE(f.list.value(DS::VTD_SEQ).toString(), to);
        QCOMPARE(moved.size(), row == current ? 0 : 1);
    }

    // After edit() with no change, moving with first() cancels the edit, so the state returns to
    // Browse and no change is logged.
    void movesCompleteThePendingEditFirst()
    {
        Fixture f;
        // Begun and left unchanged: cancelled, nothing logged.
        f.goTo(6);
        f.list.edit();
        f.list.first();
        QCOMPARE(f.list.state(), State::Browse);
        QCOMPARE(f.list.changeCount(), 0);

        // Changed: posted by the move, and the move goes to the row asked for
        // although the post put the rows elsewhere.
        f.goTo(6);
        // This renumbers 6 to 9 and leaves it pending. rowOf(7) is read while 7 is still at index
        // 6. The post moves 9 to the end, putting 7 at index 5, and the move still lands on 7: the
        // target is the row that was asked for, not its old index.
        f.list.setValue(DS::VTD_SEQ, 9);
        const int sevenBefore = f.rowOf(7);
        f.list.moveTo(sevenBefore);
        QCOMPARE(f.list.state(), State::Browse);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(7));
        QCOMPARE(f.list.changeCount(), 1);

        // A refused post stops the move.
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral(" "));
        QCOMPARE(outcome([&] { f.list.first(); }), DocTypeRules::needTitleThText());
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(7));
        QCOMPARE(f.list.state(), State::Edit);
    }

    // Inserting at 3, which is at index 2, puts the new row at index 2 and shifts 3 down. The new
    // row has eight rows in total and an empty sequence.
    void insertAppendAndCancel()
    {
        Fixture f;
        f.goTo(3);
        f.list.insert();
        QCOMPARE(f.list.state(), State::Insert);
        QCOMPARE(f.list.currentRow(), 2);
        QCOMPARE(f.list.recordCount(), 8);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant());
        // Left untouched: the move drops it.
        f.list.last();
        QCOMPARE(f.list.recordCount(), 7);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(7));

        // An appended row is dropped by cancel() even after a change, and the cursor returns to
        // the row before it, at index 6.
        f.list.append();
        QCOMPARE(f.list.currentRow(), 7);
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("x"));
        f.list.cancel();
        QCOMPARE(f.list.recordCount(), 7);
        QCOMPARE(f.list.currentRow(), 6);

        // Deleting a new row that was never posted only drops it.
        f.goTo(3);
        // Removing a row that was inserted and never posted adds nothing to the change log, so the
        // count stays 0.
        f.list.insert();
        f.list.remove();
        QCOMPARE(f.list.recordCount(), 7);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(3));
        QCOMPARE(f.list.changeCount(), 0);
    }

    // Each row gives the field, the typed text, the value kept and the refusal (empty when
    // accepted). The Thai title keeps 50 characters, the English title 50, and the prefix 20.
    // Blanks around a prefix are kept as typed.
    void valuesAreCutToTheirColumnsAndSequencesMustBeNumbers_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error");
        const QString fifty = QString(50, u'ก');
        QTest::newRow("Thai title of 51") << int(DS::VTD_DESC_TH) << fifty + u'ข' << QVariant(fifty) << QString();
        QTest::newRow("English title of 50")
            << int(DS::VTD_DESC_EN) << QString(50, u'e') << QVariant(QString(50, u'e')) << QString();
        QTest::newRow("prefix of 25") << int(DS::VTD_TITLENAME) << QString(25, u'P') << QVariant(QString(20, u'P'))
                                      << QString();
        QTest::newRow("prefix keeps its blanks") << int(DS::VTD_TITLENAME) << " PND " << QVariant(" PND ") << QString();
        // The sequence text "12" becomes the integer 12, and an empty text clears the sequence.
        QTest::newRow("sequence as text") << int(DS::VTD_SEQ) << "12" << QVariant(12) << QString();
        QTest::newRow("sequence emptied") << int(DS::VTD_SEQ) << "" << QVariant() << QString();
        // A refused sequence leaves row 6's value at 6, and the refusal quotes the typed text.
        QTest::newRow("sequence of letters")
            << int(DS::VTD_SEQ) << "1a" << QVariant(6) << QStringLiteral("'1a' ไม่ใช่จำนวนเต็มที่ถูกต้อง");
        // 2147483648 is one past the largest 32-bit signed integer, so it is refused like letters
        // rather than wrapped around.
        QTest::newRow("sequence too large") << int(DS::VTD_SEQ) << "2147483648" << QVariant(6)
                                            << QStringLiteral("'2147483648' ไม่ใช่จำนวนเต็มที่ถูกต้อง");
    }

    void valuesAreCutToTheirColumnsAndSequencesMustBeNumbers()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        Fixture f;
        f.goTo(6);
        // The value is read back at once, before any post, so the cut and the refusal both happen
        // when the value is written.
        QCOMPARE(outcome([&] { f.list.setValue(field, typed); }), error);
        QCOMPARE(f.list.value(field), stored);
    }

    // The widths count characters (code points), as VARCHAR(n) in UTF8 does:
    // a character outside the Basic Multilingual Plane (two UTF-16 units) is
    // one of the n and is never cut in half.
    void textsKeepWholeCharactersUpToTheirColumnsWidth_data()
    {
        // Each row gives the field, the text given, and the text the list and the database should
        // keep.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        // kRareCjk and kEmoji each take two UTF-16 units but count as one character. For example,
        // 50 rare CJK characters are 100 units and all 50 fit the Thai title.
        const int th = DS::VTD_DESC_TH, en = DS::VTD_DESC_EN, prefix = DS::VTD_TITLENAME;
        const QString thai49 = QString(49, u'ก');
        const QString replacement(QChar::ReplacementCharacter);
        QTest::newRow("Thai title: 50 rare CJK, 100 units") << th << chars(kRareCjk, 50) << chars(kRareCjk, 50);
        QTest::newRow("Thai title: 51 rare CJK") << th << chars(kRareCjk, 51) << chars(kRareCjk, 50);
        QTest::newRow("Thai title: an emoji as the 50th")
            << th << thai49 + chars(kEmoji) << thai49 + chars(kEmoji);
        // With 49 Thai letters, the emoji fills the 50th character (units 50 and 51), so it is
        // kept whole and the letter after it is cut.
        QTest::newRow("Thai title: an emoji across the 50th unit")
            << th << thai49 + chars(kEmoji) + u'ข' << thai49 + chars(kEmoji);
        QTest::newRow("Thai title: an emoji as the 51st") << th << thai49 + u'ข' + chars(kEmoji) << thai49 + u'ข';
        QTest::newRow("English title: 50 emoji") << en << chars(kEmoji, 50) << chars(kEmoji, 50);
        QTest::newRow("English title: 25 emoji and 25 letters, 75 units")
            << en << chars(kEmoji, 25) + QString(25, u'e') << chars(kEmoji, 25) + QString(25, u'e');
        // One letter plus 50 emoji is 51 characters, so the last emoji goes, leaving 1 + 49.
        QTest::newRow("English title: a letter and 50 emoji")
            << en << u'e' + chars(kEmoji, 50) << u'e' + chars(kEmoji, 49);
        QTest::newRow("prefix: 20 emoji") << prefix << chars(kEmoji, 20) << chars(kEmoji, 20);
        QTest::newRow("prefix: 21 emoji") << prefix << chars(kEmoji, 21) << chars(kEmoji, 20);
        QTest::newRow("prefix: rare CJK as the 20th")
            << prefix << QString(19, u'P') + chars(kRareCjk) + u'Q' << QString(19, u'P') + chars(kRareCjk);
        QTest::newRow("prefix: rare CJK as the 21st")
            << prefix << QString(20, u'P') + chars(kRareCjk) << QString(20, u'P');
        // Eleven "P😀" pairs are 22 characters, and the 20 kept are exactly ten pairs.
        QTest::newRow("prefix: letters and emoji in turn")
            << prefix << QStringLiteral("P😀").repeated(11) << QStringLiteral("P😀").repeated(10);
        // A lone surrogate becomes U+FFFD, which counts as one character. At the 50th place, it
        // still leaves the Thai title at 50.
        QTest::newRow("prefix: a lone high surrogate")
            << prefix << QStringLiteral("A") + QChar(0xD83D) + u'B' << QStringLiteral("A") + replacement + u'B';
        QTest::newRow("English title: a lone low surrogate")
            << en << QString(QChar(0xDE00)) + u'x' << replacement + u'x';
        QTest::newRow("Thai title: a lone high surrogate as the 50th")
            << th << thai49 + QChar(0xD83D) << thai49 + replacement;
    }

    void textsKeepWholeCharactersUpToTheirColumnsWidth()
    {
        QFETCH(int, field);
        QFETCH(QString, given);
        QFETCH(QString, kept);
        // The expectation itself is checked first: it must fit the column's width and hold no lone
        // surrogate, so a bad data row fails here rather than against the database.
        const int width = DocTypeTable::fieldSize(field);
        QVERIFY(codePointCount(kept) <= width);
        QVERIFY(noLoneSurrogate(kept));
        Fixture f;
        // A stored row changed, and a new row.
        f.goTo(6);
        // A stored row is changed here, and the cut is seen as soon as the value is written.
        f.list.setValue(field, given);
        QCOMPARE(f.list.value(field).toString(), kept);
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        // No two types share a prefix: the new row's begins otherwise.
        const auto other = [&](const QString &s) {
            // For the prefix, the first character is swapped for 'Z', skipping two units when it
            // is a surrogate pair. The count stays the same, and the new row's prefix no longer
            // clashes with row 6's. For example, 21 emoji become 'Z' plus 20 emoji, which is cut
            // to 'Z' plus 19, matching other(kept). Other fields pass through unchanged.
            return field == DS::VTD_TITLENAME ? u'Z' + s.mid(s.at(0).isHighSurrogate() ? 2 : 1) : s;
        };
        // The new row takes sequence 8 with default texts, and then the field under test is
        // overwritten.
        f.appendRow(8);
        f.list.setValue(field, other(given));
        QCOMPARE(f.list.value(field).toString(), other(kept));
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        // Both rows are written in one applyUpdates call.
        QCOMPARE(outcome([&] { f.list.applyUpdates(); }), QString());

        // What the database holds, and how many characters it counts in it.
        const QString column = DocTypeTable::fieldName(field);
        const QString where = QStringLiteral(" from VLMCTYPEDOC where VTD_SEQ in (6, 8) order by VTD_SEQ");
        DbCheck check(f.dir.configDbPath());
        // Ordered by sequence, the first value belongs to row 6 and the second to row 8.
        QCOMPARE(check.rows(QStringLiteral("select ") + column + where), (QStringList{kept, other(kept)}));
        const QString count = QString::number(codePointCount(kept));
        // Firebird's char_length counts characters in a UTF8 column, so it has to match
        // codePointCount of the text the list kept.
        QCOMPARE(check.rows(QStringLiteral("select char_length(") + column + u')' + where),
                 (QStringList{count, QString::number(codePointCount(other(kept)))}));

        // Read back by the list itself.
        f.rules.closeList();
        f.rules.openList();
        QCOMPARE(f.list.value(f.rowOf(6), field).toString(), kept);
        QCOMPARE(f.list.value(f.rowOf(8), field).toString(), other(kept));
    }

    // A lone surrogate counts as one code point. leftCodePoints keeps whole pairs, so one code
    // point of "a😀" is just "a".
    void codePointHelpers()
    {
        const QString pair = chars(kEmoji);
        QCOMPARE(codePointCount(QString()), 0);
        QCOMPARE(codePointCount(pair + u'a' + pair), 3);
        QCOMPARE(codePointCount(QString(QChar(0xD83D))), 1);
        QCOMPARE(leftCodePoints(u'a' + pair + u'b', 2), u'a' + pair);
        QCOMPARE(leftCodePoints(u'a' + pair, 1), QStringLiteral("a"));
        QCOMPARE(leftCodePoints(pair, 0), QString());
        // An edit that overflows keeps of what it inserted as much as fits.
        qsizetype cursor = -1;
        // Two emoji are inserted between "ab" and "cd" with a limit of 5, so only the first one
        // fits. The cursor is set to 4, just after "ab" plus one pair.
        QCOMPARE(limitedEdit(QStringLiteral("abcd"), QStringLiteral("ab") + pair + pair + QStringLiteral("cd"), 5,
                             &cursor),
                 QStringLiteral("ab") + pair + QStringLiteral("cd"));
        QCOMPARE(cursor, 4);
        // Characters that share a half with their neighbour are no place to
        // cut: 😁 typed before the last 😀 of three shares its high half, and
        // U+10600 replacing 😀 its low one.
        QCOMPARE(limitedEdit(chars(kEmoji, 3), chars(kEmoji, 2) + chars(0x1F601) + chars(kEmoji), 3, &cursor),
                 chars(kEmoji, 3));
        // Four characters against a limit of 3: the old text is kept, and the cursor goes to unit
        // 4, after the first two emoji.
        QCOMPARE(cursor, 4);
        QCOMPARE(limitedEdit(chars(kEmoji), u'x' + chars(0x10600), 1, &cursor), QStringLiteral("x"));
        QCOMPARE(cursor, 1);
        cursor = -1;
        // When the edit fits, the result is the new text and the cursor stays at -1.
        QCOMPARE(limitedEdit(QStringLiteral("ab"), QStringLiteral("abc"), 3, &cursor), QStringLiteral("abc"));
        QCOMPARE(cursor, -1);
    }

    // Several changes of each kind: each kind's statement runs for every row
    // of its kind, each time with that row's own values.
    void applyWritesInsertsChangesAndDeletions()
    {
        // The extra rows 9 and 10 give two rows of each kind. Then 6 is changed, 7 and 10 are
        // removed, 8 and an empty-sequence row are added, and 9 is renumbered to 12 with a new
        // prefix: six logged changes in all.
        Fixture f(kSixAndSeven
                  + QStringList{insertSql(QStringLiteral("9"), QStringLiteral("เก้า"), QStringLiteral("Nine"),
                                          QStringLiteral("NINE")),
                                insertSql(QStringLiteral("10"), QStringLiteral("สิบ"), QStringLiteral("Ten"),
                                          QStringLiteral("TEN"))});
        f.goTo(6);
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Six changed"));
        f.list.post();
        f.goTo(7);
        f.list.remove();
        f.appendRow(8, QStringLiteral("แปด"), QStringLiteral("Eight"), QStringLiteral("EIGHT"));
        f.list.post();
        f.goTo(9);
        f.list.setValue(DS::VTD_SEQ, 12);
        f.list.setValue(DS::VTD_TITLENAME, QStringLiteral("NINE12"));
        f.list.post();
        f.goTo(10);
        f.list.remove();
        f.appendRow(QVariant(), QStringLiteral("ว่าง"), QStringLiteral("Empty"), QStringLiteral("EMPTY"));
        f.list.post();
        QCOMPARE(f.list.changeCount(), 6);

        // After the apply the log is empty, and the stored rows begin with the empty-sequence row,
        // followed by the standard ones, 6, 8 and 12.
        f.list.applyUpdates();
        QCOMPARE(f.list.changeCount(), 0);
        QCOMPARE(f.stored(), QStringList{QStringLiteral("NULL|ว่าง|Empty|EMPTY")} + standardRows()
                                 + QStringList({QStringLiteral("6|หก|Six changed|SIX"),
                                                QStringLiteral("8|แปด|Eight|EIGHT"),
                                                QStringLiteral("12|เก้า|Nine|NINE12")}));
        // Each new row knows its own key, so a later change reaches the same row.
        DbCheck check(f.dir.configDbPath());
        // The empty-sequence row sorts first, so it is at index 0. Its key, valid after the apply,
        // finds that same row in the database.
        const QVariant emptyKey = f.list.value(0, DS::VTD_KEY);
        QVERIFY(emptyKey.isValid());
        QCOMPARE(check.rows(QStringLiteral("select VTD_DESC_EN from VLMCTYPEDOC where VTD_KEY = ") + emptyKey.toString()),
                 QStringList{QStringLiteral("Empty")});
        f.goTo(8);
        const QVariant key = f.list.value(DS::VTD_KEY);
        QVERIFY(key.isValid());
        QCOMPARE(check.rows(QStringLiteral("select VTD_KEY from VLMCTYPEDOC where VTD_SEQ = 8")),
                 QStringList{key.toString()});
        // Renumbering 8 to 9 after the apply updates the row under the same key. The query shows
        // one row, that key with 9, rather than an extra row.
        f.list.setValue(DS::VTD_SEQ, 9);
        f.list.post();
        f.list.applyUpdates();
        QCOMPARE(check.rows(QStringLiteral("select VTD_KEY, VTD_SEQ from VLMCTYPEDOC where VTD_SEQ in (8, 9)")),
                 QStringList{key.toString() + QStringLiteral("|9")});
    }

    // The check constraint makes the database refuse any English title equal to BAD, so the new
    // row 8 fails at apply time, after every rule in the list has passed.
    void aRowTheDatabaseRefusesRollsTheWholeApplyBack()
    {
        Fixture f(kSixAndSeven
                  + QStringList{QStringLiteral("alter table VLMCTYPEDOC add constraint CK_EN check (VTD_DESC_EN <> 'BAD')")});
        const QStringList before = f.stored();
        f.goTo(6);
        f.list.remove();
        f.goTo(7);
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("เจ็ดใหม่"));
        f.list.post();
        f.appendRow(8, QStringLiteral("แปด"), QStringLiteral("BAD"));
        f.list.post();
        f.appendRow(9);
        f.list.post();

        // The error carries the database's constraint name. The stored rows equal the rows from
        // before the apply, so the delete of 6 and the change to 7 are not written either.
        const QString error = outcome([&] { f.list.applyUpdates(); });
        QVERIFY2(error.contains(QStringLiteral("CK_EN")), qPrintable(error));
        QCOMPARE(f.stored(), before);
        // All four changes stay logged, and new row 9 has no key, so nothing from the refused
        // apply is kept in the list.
        QCOMPARE(f.list.changeCount(), 4);
        QVERIFY(!f.list.value(f.rowOf(9), DS::VTD_KEY).isValid());

        // Mended, the same change log goes through whole.
        f.goTo(8);
        // Changing the pending new row 8 and applying again writes the whole log. Row 8 keeps
        // appendRow's default prefix P8.
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Eight"));
        f.list.post();
        f.list.applyUpdates();
        QCOMPARE(f.stored(), standardRows() + QStringList({QStringLiteral("7|เจ็ดใหม่|Seven|SEVEN"),
                                                          QStringLiteral("8|แปด|Eight|P8"),
                                                          QStringLiteral("9|ไทย|English|P9")}));
    }

    // Another administrator or program writes between the list's read and
    // its save: a change only goes over the row as it was read.
    void aChangeGoesOnlyOverTheRowAsRead_data()
    {
        // Each row gives my change, the other writer's statement, and the text expected in the
        // refusal.
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("refusal"); // empty: saved, theirs kept too
        const QString changed = QStringLiteral("เปลี่ยน");
        QTest::newRow("same field changed") << "title" << "update VLMCTYPEDOC set VTD_DESC_TH = 'อื่น' where VTD_SEQ = 7"
                                            << changed + QStringLiteral(" หัวข้อเอกสารภาษาไทย ไปแล้วในระหว่างนี้ ค่าตอนนี้คือ \"อื่น\"");
        QTest::newRow("another field changed") << "title"
                                               << "update VLMCTYPEDOC set VTD_TITLENAME = 'SEVENX' where VTD_SEQ = 7"
                                               << "";
        QTest::newRow("row deleted") << "title" << "delete from VLMCTYPEDOC where VTD_SEQ = 7"
                                     << "ลบรายการนี้ไปแล้ว";
        QTest::newRow("deleting a changed row") << "delete"
                                                << "update VLMCTYPEDOC set VTD_DESC_EN = 'Other' where VTD_SEQ = 7"
                                                << changed + QStringLiteral(" หัวข้อเอกสารอังกฤษ");
        // The other writer takes 8 first, so my new row 8 is refused at save even though it passed
        // the list's own check.
        QTest::newRow("sequence taken") << "add"
                                        << "insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                                           "values (8, 'ก', 'A', 'ELSE')"
                                        << "ลำดับ 8 มีข้อมูลแล้ว";
        // Their prefix is p8 and mine is P8. The clash is found without regard to letter case, and
        // the message quotes my own prefix.
        QTest::newRow("prefix taken, other case") << "add"
                                                  << "insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, "
                                                     "VTD_TITLENAME) values (9, 'ก', 'A', 'p8')"
                                                  << "อักษรนำหน้าเอกสาร \"P8\" มีข้อมูลแล้ว";
    }

    void aChangeGoesOnlyOverTheRowAsRead()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, refusal);
        Fixture f;
        // A second change in the same save, which must not go alone.
        f.appendRow(10);
        f.list.post();
        if (mine == u"title") {
            f.goTo(7);
            f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("เจ็ดใหม่"));
            f.list.post();
        } else if (mine == u"delete") {
            f.goTo(7);
            f.list.remove();
        } else {
            f.appendRow(8);
            f.list.post();
        }
        // The pending count is recorded before the other writer runs, so it can be compared after
        // a refused save.
        const int pending = f.list.changeCount();
        f.exec(theirs);
        const QStringList afterTheirs = f.stored();
        const QString error = outcome([&] { f.list.applyUpdates(); });
        // When their change touches another field of row 7, the save goes through, and the stored
        // row holds both my Thai title and their prefix SEVENX.
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(f.stored().contains(QStringLiteral("7|เจ็ดใหม่|Seven|SEVENX")));
            QCOMPARE(f.list.changeCount(), 0);
            return;
        }
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // A refused save leaves the database exactly as the other writer left it, and it keeps
        // every pending change.
        QCOMPARE(f.stored(), afterTheirs); // nothing of the save, theirs intact
        QCOMPARE(f.list.changeCount(), pending);
    }

    // What others committed comes into the list: rows not changed here show
    // it, new rows appear, removed ones go; a row changed here keeps its
    // values and is marked; the change log and the current row stay.
    void othersChangesComeIntoTheList()
    {
        // Row 10 is added and row 7 is changed here, and the cursor is on 6. The other writer then
        // changes 6 and 7, adds 9, and deletes standard row 5.
        Fixture f;
        f.appendRow(10);
        f.list.post();
        f.goTo(7);
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("เจ็ดใหม่"));
        f.list.post();
        f.goTo(6);
        const int pending = f.list.changeCount();
        f.exec(QStringLiteral("update VLMCTYPEDOC set VTD_DESC_EN = 'Six!' where VTD_SEQ = 6"));
        f.exec(QStringLiteral("update VLMCTYPEDOC set VTD_DESC_EN = 'Seven!' where VTD_SEQ = 7"));
        f.exec(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                              "values (9, 'เก้า', 'Nine', 'P9')"));
        f.exec(QStringLiteral("delete from VLMCTYPEDOC where VTD_SEQ = 5"));
        // refresh() returns true when something came in. Row 5 is removed from the list even
        // though it is a standard type.
        QVERIFY(f.list.refresh());
        QStringList seqs;
        for (int r = 0; r < f.list.recordCount(); ++r)
            seqs << QString::number(f.list.seqAt(r));
        QCOMPARE(seqs.join(u','), QStringLiteral("1,2,3,4,6,7,9,10"));
        // Row 6 has no pending change, so it takes the other writer's English title and is not
        // marked.
        QCOMPARE(f.list.value(f.rowOf(6), DS::VTD_DESC_EN).toString(), QStringLiteral("Six!"));
        QVERIFY(!f.list.changedElsewhere(f.rowOf(6)));
        // Row 7 keeps both its pending Thai title and the English title as read, not the other
        // writer's, and it is marked as changed elsewhere.
        QCOMPARE(f.list.value(f.rowOf(7), DS::VTD_DESC_TH).toString(), QStringLiteral("เจ็ดใหม่"));
        QCOMPARE(f.list.value(f.rowOf(7), DS::VTD_DESC_EN).toString(), QStringLiteral("Seven"));
        QVERIFY(f.list.changedElsewhere(f.rowOf(7)));
        // The cursor follows row 6 to its new index. Row 5 is gone, so row 6 moves up one place.
        QCOMPARE(f.list.currentRow(), f.rowOf(6));
        QCOMPARE(f.list.changeCount(), pending);
        QVERIFY(!f.list.refresh()); // nothing new

        // A row being edited is left alone until it is posted.
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("หก"));
        f.exec(QStringLiteral("update VLMCTYPEDOC set VTD_DESC_EN = 'Nine!' where VTD_SEQ = 9"));
        QVERIFY(!f.list.refresh());
        QCOMPARE(f.list.value(DS::VTD_DESC_TH).toString(), QStringLiteral("หก"));
        // Once row 6 is posted, the next refresh brings in row 9's new English title.
        f.list.post();
        QVERIFY(f.list.refresh());
        QCOMPARE(f.list.value(f.rowOf(9), DS::VTD_DESC_EN).toString(), QStringLiteral("Nine!"));
    }

    void aPrefixIsTakenWhateverItsLetterCase()
    {
        Fixture f;
        // "six" clashes with row 6's SIX, and the message quotes the prefix as typed.
        f.appendRow(8, QStringLiteral("แปด"), QStringLiteral("Eight"), QStringLiteral("six"));
        QCOMPARE(outcome([&] { f.list.post(); }), DocTypeRules::prefixTakenText(QStringLiteral("six")));
        f.list.cancel();
        f.goTo(7);
        f.list.setValue(DS::VTD_TITLENAME, QStringLiteral(" Six "));
        // Blanks around the prefix do not avoid the clash, so it is compared trimmed as well as
        // without regard to case.
        QCOMPARE(outcome([&] { f.list.post(); }), DocTypeRules::prefixTakenText(QStringLiteral(" Six ")));
        // Its own prefix in another case is no clash.
        f.list.setValue(DS::VTD_TITLENAME, QStringLiteral("seven"));
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
    }

    // ---- the rules

    void editStart_data()
    {
        // Sequences 1 to 5 are the standard types, and this test samples three of them.
        QTest::addColumn<int>("seq");
        QTest::addColumn<bool>("edits");
        QTest::newRow("standard 1") << 1 << false;
        QTest::newRow("standard 3") << 3 << false;
        QTest::newRow("standard 5") << 5 << false;
        QTest::newRow("6") << 6 << true;
        QTest::newRow("7") << 7 << true;
    }

    void editStart()
    {
        QFETCH(int, seq);
        QFETCH(bool, edits);
        Fixture f;
        f.goTo(seq);
        // On a standard row, the first write aborts silently: the state stays Browse, nothing is
        // pending, and no dialog is shown.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("x")); }),
                 edits ? QString() : kAbort);
        QCOMPARE(f.list.state(), edits ? State::Edit : State::Browse);
        QCOMPARE(f.rules.changesPending(), edits);
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void insertStartSetsTheFlag()
    {
        Fixture f;
        f.goTo(6);
        QVERIFY(!f.rules.changesPending());
        // insert() alone sets changesPending, before any value is written.
        f.list.insert();
        QVERIFY(f.rules.changesPending());
    }

    void sequenceCheck_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows"); // the list afterwards
        QTest::addColumn<State>("state");
        // For an existing row 6 whose Thai title was already changed, a standard number refuses
        // the write and reverts the row's changes, back to Browse. A number another row holds is
        // refused but kept, in Edit. Every other number, including 0, a negative number and empty,
        // is accepted.
        const QStringList std5 = {"1", "2", "3", "4", "5"};
        // Row 6 has had its Thai title changed before the sequence is typed.
        QTest::newRow("6 to 2: the row's changes go")
            << false << "2" << DocTypeRules::standardSeqText() << QStringList{"6|หก", "7|เจ็ด"} << State::Browse;
        QTest::newRow("6 to 5") << false << "5" << DocTypeRules::standardSeqText() << QStringList{"6|หก", "7|เจ็ด"}
                                << State::Browse;
        QTest::newRow("6 to 7: refused, kept") << false << "7" << QStringLiteral("ลำดับ 7 มีข้อมูลแล้ว")
                                               << QStringList{"7|ใหม่", "7|เจ็ด"} << State::Edit;
        QTest::newRow("6 to its own 6") << false << "6" << QString() << QStringList{"6|ใหม่", "7|เจ็ด"} << State::Edit;
        QTest::newRow("6 to 9") << false << "9" << QString() << QStringList{"9|ใหม่", "7|เจ็ด"} << State::Edit;
        QTest::newRow("6 emptied") << false << "" << QString() << QStringList{"NULL|ใหม่", "7|เจ็ด"} << State::Edit;
        QTest::newRow("6 to 0") << false << "0" << QString() << QStringList{"0|ใหม่", "7|เจ็ด"} << State::Edit;
        QTest::newRow("6 to -3") << false << "-3" << QString() << QStringList{"-3|ใหม่", "7|เจ็ด"} << State::Edit;
        // A new row is appended after 7 with its Thai title filled.
        QTest::newRow("new 4: dropped") << true << "4" << DocTypeRules::standardSeqText()
                                        << QStringList{"6|หก", "7|เจ็ด"} << State::Browse;
        QTest::newRow("new 6: refused, kept") << true << "6" << QStringLiteral("ลำดับ 6 มีข้อมูลแล้ว")
                                              << QStringList{"6|หก", "7|เจ็ด", "6|ใหม่"} << State::Insert;
        QTest::newRow("new 8") << true << "8" << QString() << QStringList{"6|หก", "7|เจ็ด", "8|ใหม่"}
                               << State::Insert;
    }

    void sequenceCheck()
    {
        QFETCH(bool, newRow);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        QFETCH(State, state);
        Fixture f;
        if (newRow) {
            f.list.append();
        } else {
            f.goTo(6);
        }
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("ใหม่"));
        QSignalSpy selected(&f.rules, &DocTypeRules::columnSelected);
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, typed); }), message);
        QStringList got;
        // Skipping the five standard rows leaves 6, 7 and any new row, each cut to its sequence
        // and Thai title.
        for (const QString &row : f.shown().mid(5))
            got << row.section(u'|', 0, 1);
        QCOMPARE(got, rows);
        QCOMPARE(f.list.state(), state);
        // Each refusal emits columnSelected exactly once, asking for the sequence column. An
        // accepted value emits nothing.
        if (message.isEmpty()) {
            QCOMPARE(selected.size(), 0);
        } else {
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first(), (QVariantList{int(DocTypeRules::ColSeq), true}));
        }
    }

    // Each row gives the Thai title, English title and prefix, the refusal text, and the column
    // selected on refusal: 1 for Thai, 2 for English, 3 for the prefix, and -1 when the post is
    // accepted.
    void postCheck_data()
    {
        QTest::addColumn<QString>("th");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("column");
        const QString th = QStringLiteral("ไทย");
        QTest::newRow("all filled") << th << "English" << "P" << QString() << -1;
        // When both titles are empty, only the Thai one is reported, so the titles are checked in
        // column order.
        QTest::newRow("both titles empty: Thai first") << "" << "" << "P" << DocTypeRules::needTitleThText() << 1;
        QTest::newRow("Thai of spaces") << "   " << "English" << "P" << DocTypeRules::needTitleThText() << 1;
        // Tabs and line breaks count as blank, just like spaces.
        QTest::newRow("Thai of control characters") << "\t\r\n" << "English" << "P" << DocTypeRules::needTitleThText() << 1;
        QTest::newRow("English of spaces") << th << "  " << "P" << DocTypeRules::needTitleEnText() << 2;
        QTest::newRow("prefix empty") << th << "English" << "" << DocTypeRules::needPrefixText() << 3;
        QTest::newRow("prefix of a space") << th << "English" << " " << DocTypeRules::needPrefixText() << 3;
        QTest::newRow("texts with blanks around") << " ก " << " E " << " P " << QString() << -1;
        const QString nul = QString(QChar(u'\0'));
        // A NUL anywhere in a title is refused with its own message rather than treated as blank.
        QTest::newRow("Thai with a NUL") << th + nul << "English" << "P" << DocTypeRules::nulInTitleThText() << 1;
        QTest::newRow("English ending in a NUL") << th << "E" + nul << "P" << DocTypeRules::nulInTitleEnText() << 2;
        // The prefix leads the names of the published files: <prefix>_...
        const QString leadsNoFile = DocTypeRules::prefixCharactersText();
        // The prefix becomes the start of a published file's name, so a path separator, "..", a
        // wildcard, or a control character including DEL and NUL is refused.
        QTest::newRow("prefix a/b") << th << "English" << "a/b" << leadsNoFile << 3;
        QTest::newRow("prefix a\\b") << th << "English" << "a\\b" << leadsNoFile << 3;
        QTest::newRow("prefix ../x") << th << "English" << "../x" << leadsNoFile << 3;
        QTest::newRow("prefix ..") << th << "English" << ".." << leadsNoFile << 3;
        QTest::newRow("prefix /") << th << "English" << "/" << leadsNoFile << 3;
        QTest::newRow("prefix *") << th << "English" << "*" << leadsNoFile << 3;
        QTest::newRow("prefix x?") << th << "English" << "x?" << leadsNoFile << 3;
        QTest::newRow("prefix with a line break") << th << "English" << "x\ny" << leadsNoFile << 3;
        QTest::newRow("prefix with a DEL") << th << "English" << "x\x7Fy" << leadsNoFile << 3;
        QTest::newRow("prefix with a NUL") << th << "English" << "P" + nul + "Q" << leadsNoFile << 3;
        QTest::newRow("prefix PAY-2") << th << "English" << "PAY-2" << QString() << -1;
        // A single dot is allowed; only two dots in a row are refused.
        QTest::newRow("prefix with a single dot") << th << "English" << "P.N.D" << QString() << -1;
    }

    void postCheck()
    {
        QFETCH(QString, th);
        QFETCH(QString, en);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        QFETCH(int, column);
        Fixture f;
        f.appendRow(8, th, en, prefix);
        QSignalSpy selected(&f.rules, &DocTypeRules::columnSelected);
        QCOMPARE(outcome([&] { f.list.post(); }), message);
        if (message.isEmpty()) {
            QCOMPARE(f.list.state(), State::Browse);
            // Stored as typed; the trimming only decides emptiness.
            QCOMPARE(f.shown().last(), QStringLiteral("8|%1|%2|%3").arg(th, en, prefix));
        } else {
            // A refused post stays in Insert, keeping sequence 8, and it selects the offending
            // column.
            QCOMPARE(f.list.state(), State::Insert);
            QCOMPARE(selected.last(), (QVariantList{column, true}));
            QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(8));
        }
    }

    void aNewRowWithATakenNumberIsRefusedAtItsPost()
    {
        Fixture f;
        f.appendRow(QVariant());
        // Writing the taken 7 reports the clash but keeps the value, so the post refuses it again
        // and the row stays in Insert.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 7); }), DocTypeRules::takenText(7));
        QCOMPARE(outcome([&] { f.list.post(); }), DocTypeRules::takenText(7));
        QCOMPARE(f.list.state(), State::Insert);
        f.list.setValue(DS::VTD_SEQ, 8);
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        // And the posted 8 is taken for the next one.
        f.appendRow(QVariant());
        // Once posted, 8 counts as taken for the next new row.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 8); }), DocTypeRules::takenText(8));
    }

    void aRenumberedRowFreesItsOldNumber()
    {
        Fixture f;
        f.goTo(7);
        // Posting 7 renumbered as 9 frees 7 and takes 9 in the same step.
        f.list.setValue(DS::VTD_SEQ, 9);
        f.list.post();
        QCOMPARE(f.rules.takenSequences(), (QList<int>{1, 2, 3, 4, 5, 6, 9}));
        f.goTo(6);
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 7); }), QString());
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        QCOMPARE(f.rules.takenSequences(), (QList<int>{1, 2, 3, 4, 5, 7, 9}));
        // And 9 still belongs to the row that took it.
        f.goTo(7);
        // Row 6, now numbered 7, cannot take 9, because the row renumbered to 9 still holds it.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 9); }), DocTypeRules::takenText(9));
    }

    void aRefusedPostDoesNotTakeItsNumber()
    {
        Fixture f;
        f.goTo(6);
        // The post is refused because of the empty Thai title. If that refused post had taken 9,
        // the second post would clash with it.
        f.list.setValue(DS::VTD_SEQ, 9);
        f.list.setValue(DS::VTD_DESC_TH, QString());
        QCOMPARE(outcome([&] { f.list.post(); }), DocTypeRules::needTitleThText());
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("หก"));
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(9));
    }

    void rowsThatAlreadyShareANumberCanStillBeEdited()
    {
        // Rows of a database made before sequences were kept unique.
        Fixture f(QStringList{QStringLiteral("drop index VLMCTYPEDOC_SEQ_UNIQUE")} + kSixAndSeven
                  + QStringList{insertSql(QStringLiteral("7"), QStringLiteral("ซ้ำ"), QStringLiteral("Twin"),
                                          QStringLiteral("TWIN"))});
        f.goTo(7);
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Seven again"));
        // Posting a twin that keeps its number is accepted, so the clash check ignores the number
        // the row already holds.
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        // Moving one of them onto another's number is still refused.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 6); }), DocTypeRules::takenText(6));
        QCOMPARE(outcome([&] { f.list.post(); }), DocTypeRules::takenText(6));
    }

    void beforeStartUpEndsRowsArePostedUnchecked()
    {
        Fixture f;
        // With the rules suspended, a row with empty texts posts without any check. Its null
        // prefix still becomes "PFX" through appendRow's default.
        f.rules.suspendRules();
        f.appendRow(QVariant(), QString(), QString(), QString());
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        // The sequence check runs all the same when the value is written.
        f.appendRow(QVariant(), QString(), QString(), QString());
        // Even while the rules are suspended, the taken 7 is reported when written, yet the value
        // is kept and the post goes through.
        QCOMPARE(outcome([&] { f.list.setValue(DS::VTD_SEQ, 7); }), DocTypeRules::takenText(7));
        QCOMPARE(outcome([&] { f.list.post(); }), QString());
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(7));
    }

    void add_data()
    {
        // The proposed number is the highest sequence plus one, but never below 6. For example, 40
        // gives 41, without filling 6 to 39, while an empty list or one holding only -4 and an
        // empty sequence gives 6.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<int>("proposed");
        QTest::newRow("after 7") << kSixAndSeven << 8;
        QTest::newRow("standard types only") << QStringList() << 6;
        QTest::newRow("highest below 5")
            << QStringList{QStringLiteral("delete from VLMCTYPEDOC where VTD_SEQ > 3")} << 6;
        QTest::newRow("empty list") << QStringList{QStringLiteral("delete from VLMCTYPEDOC")} << 6;
        QTest::newRow("only negative and empty")
            << QStringList{QStringLiteral("delete from VLMCTYPEDOC"),
                           insertSql(QStringLiteral("-4"), QStringLiteral("ก"), QStringLiteral("A"), QStringLiteral("A")),
                           insertSql(QStringLiteral("NULL"), QStringLiteral("ข"), QStringLiteral("B"), QStringLiteral("B"))}
            << 6;
        QTest::newRow("after a gap") << QStringList{insertSql(QStringLiteral("40"), QStringLiteral("ก"),
                                                              QStringLiteral("A"), QStringLiteral("A"))}
                                     << 41;
    }

    void add()
    {
        QFETCH(QStringList, setup);
        QFETCH(int, proposed);
        Fixture f(setup);
        const int before = f.list.recordCount();
        QSignalSpy selected(&f.rules, &DocTypeRules::columnSelected);
        // The new row is appended at the end, so the current row equals the old count. The Thai
        // title column is selected, and no dialog is shown.
        f.rules.addDocType();
        QCOMPARE(f.list.state(), State::Insert);
        QCOMPARE(f.list.recordCount(), before + 1);
        QCOMPARE(f.list.currentRow(), before);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(proposed));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first(), (QVariantList{int(DocTypeRules::ColDescTh), true}));
        QVERIFY(f.rules.changesPending());
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void addWhileANewRowLacksItsTitleStopsThere()
    {
        Fixture f;
        f.rules.addDocType();
        // A second add first posts the pending new row, which has no Thai title. The refusal stops
        // the add, so there is still one new row, numbered 8, in Insert.
        QCOMPARE(outcome([&] { f.rules.addDocType(); }), DocTypeRules::needTitleThText());
        QCOMPARE(f.list.recordCount(), 8);
        QCOMPARE(f.list.state(), State::Insert);
        QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(8));
    }

    void saveWithNothingPendingSaysSo()
    {
        Fixture f;
        // The scripted dialogs take their answers from this queue, one per dialog shown.
        f.dialogs.answers.enqueue(answer::Ok);
        f.rules.saveDocTypes();
        QVERIFY(!f.rules.changesPending());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].text, DocTypeRules::nothingToSaveText());
        QCOMPARE(f.dialogs.shown[0].caption, DocTypeRules::captionText());
        // The nothing-to-save message is an information box with only an Ok button.
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconInformation | mb::Ok);
    }

    void saveStoresThePendingRowAndEverythingPosted()
    {
        Fixture f;
        f.goTo(7);
        f.list.setValue(DS::VTD_SEQ, 12);
        f.list.post();
        // The new row 8 is left unposted: the save posts it and stores it together with the
        // already-posted renumbering of 7 to 12.
        f.appendRow(8, QStringLiteral("แปด"), QStringLiteral("Eight"), QStringLiteral("EIGHT"));
        f.dialogs.answers.enqueue(answer::Ok);
        f.rules.saveDocTypes();
        QCOMPARE(f.list.state(), State::Browse);
        QVERIFY(!f.rules.changesPending());
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::savedText()});
        QCOMPARE(f.stored(), standardRows() + QStringList({QStringLiteral("6|หก|Six|SIX"),
                                                          QStringLiteral("8|แปด|Eight|EIGHT"),
                                                          QStringLiteral("12|เจ็ด|Seven|SEVEN")}));
    }

    void saveWithANewRowWithoutAUsablePrefixAppliesNothing_data()
    {
        // A null prefix means the field was never written, as opposed to being written empty.
        QTest::addColumn<QString>("prefix"); // null: never typed
        QTest::addColumn<QString>("message");
        QTest::newRow("no prefix") << QString() << DocTypeRules::needPrefixText();
        QTest::newRow("a prefix out of its folder") << "../x" << DocTypeRules::prefixCharactersText();
    }
    void saveWithANewRowWithoutAUsablePrefixAppliesNothing()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        Fixture f;
        f.goTo(6);
        // Removing 6 logs a change before the refused save, so the check below shows that this
        // change is not written alone either.
        f.list.remove();
        f.rules.addDocType();
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("แปด"));
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Eight"));
        if (!prefix.isNull())
            f.list.setValue(DS::VTD_TITLENAME, prefix);
        const QStringList before = f.stored();
        // The save's post of the new row is refused, so nothing is applied: 6 stays stored, no
        // dialog is shown, and the row stays in Insert.
        QCOMPARE(outcome([&] { f.rules.saveDocTypes(); }), message);
        QCOMPARE(f.stored(), before);
        QCOMPARE(f.dialogs.shown.size(), 0);
        QVERIFY(f.rules.changesPending());
        QCOMPARE(f.list.state(), State::Insert);
        // The one logged change is the removal of 6. The new row in Insert is not counted because
        // it was never posted.
        QCOMPARE(f.list.changeCount(), 1);
    }

    void saveTheDatabaseRefusesKeepsEverythingPending()
    {
        Fixture f(kSixAndSeven
                  + QStringList{QStringLiteral("alter table VLMCTYPEDOC add constraint CK_EN check (VTD_DESC_EN <> 'BAD')")});
        const QStringList before = f.stored();
        f.goTo(6);
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("หกใหม่"));
        f.list.post();
        f.appendRow(8, QStringLiteral("แปด"), QStringLiteral("BAD"));
        // The save posts the new row 8, and then the database refuses it at apply time.
        const QString error = outcome([&] { f.rules.saveDocTypes(); });
        QVERIFY2(error.contains(QStringLiteral("CK_EN")), qPrintable(error));
        QCOMPARE(f.stored(), before);
        QVERIFY(f.rules.changesPending());
        // Both the change to 6 and the posted new row 8 stay logged for another try.
        QCOMPARE(f.list.changeCount(), 2);
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void deleteOfAStandardRowWarnsAndKeepsIt_data()
    {
        QTest::addColumn<int>("seq");
        QTest::newRow("1") << 1;
        QTest::newRow("5") << 5;
    }

    void deleteOfAStandardRowWarnsAndKeepsIt()
    {
        QFETCH(int, seq);
        Fixture f;
        f.goTo(seq);
        f.dialogs.answers.enqueue(answer::Ok);
        f.deleteDocType();
        QCOMPARE(f.dialogs.shown.size(), 1);
        // A standard row is not removed: a warning with only Ok is shown, and nothing becomes
        // pending.
        QCOMPARE(f.dialogs.shown[0].text, DocTypeRules::standardRowText());
        QCOMPARE(f.dialogs.shown[0].caption, DocTypeRules::captionText());
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconWarning | mb::Ok);
        QCOMPARE(f.list.recordCount(), 7);
        QVERIFY(!f.rules.changesPending());
        // Nor can the list itself be told to.
        QCOMPARE(outcome([&] { f.list.remove(); }), kAbort);
        QCOMPARE(f.list.recordCount(), 7);
    }

    void deleteOnAnEmptyListDoesNothing()
    {
        Fixture f({QStringLiteral("delete from VLMCTYPEDOC")});
        // With no rows at all, delete shows nothing and leaves nothing pending.
        f.deleteDocType();
        QCOMPARE(f.dialogs.shown.size(), 0);
        QVERIFY(!f.rules.changesPending());
    }

    void deleteOfAPendingNewRowAsksWithoutScanning_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No keeps it") << answer::No;
        QTest::newRow("Yes drops it") << answer::Yes;
    }

    void deleteOfAPendingNewRowAsksWithoutScanning()
    {
        QFETCH(int, answer);
        Fixture f;
        // A document that would be found if the scan ran.
        f.dir.writeFile(f.dir.programDir() + QStringLiteral("wwwroot/A/B/C/2566_PFX_1.pdf"), "%PDF");
        f.appendRow(8);
        f.list.first();
        f.list.append(); // pending and untouched, without a prefix
        f.list.setValue(DS::VTD_TITLENAME, QStringLiteral("PFX"));
        f.dialogs.answers.enqueue(answer);
        f.deleteDocType();
        // Only the plain delete question is shown, as a warning with Yes and No.
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askDeleteText()});
        QCOMPARE(f.dialogs.shown[0].flags, mb::IconWarning | mb::YesNo);
        const bool yes = answer == answer::Yes;
        // Yes drops the pending row, leaving the posted 8 current at index 7. No keeps it in
        // Insert.
        QCOMPARE(f.list.recordCount(), yes ? 8 : 9);
        QCOMPARE(f.list.state(), yes ? State::Browse : State::Insert);
        QVERIFY(f.rules.changesPending()); // the new row, kept or dropped
        if (yes)
            QCOMPARE(f.list.currentRow(), 7);
    }

    void deleteOfAStoredRowAsksAfterTheScan_data()
    {
        QTest::addColumn<QString>("pdf");      // a document under wwwroot, or none
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        const QString found = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
        QTest::newRow("unused, Yes") << QString() << answer::Yes << DocTypeRules::askDeleteText();
        QTest::newRow("unused, No") << QString() << answer::No << DocTypeRules::askDeleteText();
        // The prefix six and the extension .PDF differ in case from the stored SIX, yet the file
        // still counts as using the row.
        QTest::newRow("in use, Yes") << "A/B/C/2566_six_01.PDF" << answer::Yes << found;
        QTest::newRow("in use, No") << "A/B/C/2566_six_01.PDF" << answer::No << found;
        // A file two folders below wwwroot is not counted, while the rows above find one three
        // folders down.
        QTest::newRow("too shallow to count") << "A/B/2566_six_01.pdf" << answer::No << DocTypeRules::askDeleteText();
    }

    void deleteOfAStoredRowAsksAfterTheScan()
    {
        QFETCH(QString, pdf);
        QFETCH(int, answer);
        QFETCH(QString, question);
        Fixture f;
        if (!pdf.isEmpty())
            f.dir.writeFile(f.dir.programDir() + QStringLiteral("wwwroot/") + pdf, "%PDF");
        f.goTo(6);
        f.dialogs.answers.enqueue(answer);
        f.deleteDocType();
        QCOMPARE(f.dialogs.texts(), QStringList{question});
        const bool yes = answer == answer::Yes;
        // Yes removes row 6 at once as a logged change; No leaves the row and the log untouched.
        QCOMPARE(f.rowOf(6) >= 0, !yes);
        QCOMPARE(f.list.changeCount(), yes ? 1 : 0);
        QCOMPARE(f.rules.changesPending(), yes);
        if (yes) {
            // The cursor ends on the last row after the pause, and 6 is free again.
            QSignalSpy ended(&f.rules, &DocTypeRules::deletePauseEnded);
            // The cursor lands on the last row only after deletePauseEnded is emitted, so the
            // check waits up to five seconds for it.
            QVERIFY(ended.wait(5000));
            QCOMPARE(f.list.value(DS::VTD_SEQ), QVariant(7));
            QVERIFY(!f.rules.sequenceTaken(6));
            // Seven rows are still stored, so the removal only reaches the database on a save.
            QCOMPARE(f.stored().size(), 7); // not before a save
        }
    }

    void deleteOfAPostedNewRowRunsTheScanAndLeavesNothingToApply()
    {
        Fixture f;
        f.appendRow(8);
        f.list.post();
        f.dialogs.answers.enqueue(answer::Yes);
        f.deleteDocType();
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askDeleteText()});
        QCOMPARE(f.list.recordCount(), 7);
        // Deleting a posted new row that was never applied cancels its insert, so the log is left
        // empty.
        QCOMPARE(f.list.changeCount(), 0);
    }

    void deleteOfARowWithABlankPrefixDoesNothing()
    {
        // This setup replaces the default, leaving six rows, where row 6's prefix is only blanks.
        Fixture f({insertSql(QStringLiteral("6"), QStringLiteral("หก"), QStringLiteral("Six"), QStringLiteral("  "))});
        f.goTo(6);
        f.deleteDocType();
        // A blank prefix stops the delete before any question is asked: the row stays, and nothing
        // is pending.
        QCOMPARE(f.dialogs.shown.size(), 0);
        QCOMPARE(f.list.recordCount(), 6);
        QVERIFY(!f.rules.changesPending());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("closes");
        // The columns are pending, answer, asked, saved and closes. With nothing pending,
        // closeQuery returns true without asking, and the answer 0 is never used.
        QTest::newRow("nothing pending") << false << 0 << false << false << true;
        // Cancel and Esc keep the window, and the changes in it.
        QTest::newRow("Cancel") << true << int(answer::Cancel) << true << false << false;
        QTest::newRow("Don't save") << true << int(answer::DontSave) << true << false << true;
        QTest::newRow("Save") << true << int(answer::Save) << true << true << true;
    }

    void closeQuestion()
    {
        QFETCH(bool, pending);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        Fixture f;
        const QStringList before = f.stored();
        if (pending) {
            f.goTo(6);
            // The change is written but not posted, so choosing Save must post it before it can be
            // stored.
            f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Six changed"));
            f.dialogs.answers.enqueue(answer);
        }
        QFETCH(bool, closes);
        bool closed = false;
        QCOMPARE(outcome([&] { closed = f.rules.closeQuery(); }), QString());
        QCOMPARE(closed, closes);
        if (!closes)
            QVERIFY(f.rules.changesPending());
        QCOMPARE(f.dialogs.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.dialogs.shown[0].text, DocTypeRules::askSaveText());
            // The close question uses its own caption, with a question icon and Save, Don't Save
            // and Cancel buttons.
            QCOMPARE(f.dialogs.shown[0].caption, DocTypeRules::closeCaptionText());
            QCOMPARE(f.dialogs.shown[0].flags, mb::IconQuestion | mb::SaveDontSaveCancel);
        }
        QStringList expected = before;
        // Index 5 of the stored rows is row 6, right after the five standard rows.
        if (saved)
            expected[5] = QStringLiteral("6|หก|Six changed|SIX");
        QCOMPARE(f.stored(), expected);
    }

    void aCancelledEditStillAsksAtClose()
    {
        Fixture f;
        f.goTo(6);
        // Starting an edit sets changesPending, and cancel() leaves it set, so the close still
        // asks.
        f.list.edit();
        f.list.cancel();
        f.dialogs.answers.enqueue(answer::Cancel);
        f.rules.closeQuery();
        QCOMPARE(f.dialogs.texts(), QStringList{DocTypeRules::askSaveText()});
    }

    void closeSaveRefusedKeepsEverything()
    {
        Fixture f;
        const QStringList before = f.stored();
        f.goTo(7);
        f.list.remove();
        f.goTo(6);
        f.list.setValue(DS::VTD_DESC_TH, QStringLiteral("หกใหม่"));
        f.list.setValue(DS::VTD_DESC_EN, QString());
        f.dialogs.answers.enqueue(answer::Save);
        // Choosing Save posts row 6, whose English title is empty. The refusal propagates out of
        // closeQuery, so the window neither saves nor closes.
        QCOMPARE(outcome([&] { f.rules.closeQuery(); }), DocTypeRules::needTitleEnText());
        QCOMPARE(f.stored(), before);
        QCOMPARE(f.list.state(), State::Edit);
        // The logged removal of 7 is kept, and row 6 stays in Edit for correction.
        QCOMPARE(f.list.changeCount(), 1);
        QVERIFY(f.rules.changesPending());
    }

    void saveThenCloseAsksNothing()
    {
        Fixture f;
        f.goTo(6);
        f.list.setValue(DS::VTD_DESC_EN, QStringLiteral("Six changed"));
        f.dialogs.answers.enqueue(answer::Ok);
        f.rules.saveDocTypes();
        // Clearing the dialogs drops the record of the saved message, so the count that follows
        // covers only the close.
        f.dialogs.clear();
        f.rules.closeQuery();
        QCOMPARE(f.dialogs.shown.size(), 0);
    }

    void showingAClosedListFails()
    {
        // The database is never opened and the list is never opened, so both calls below hit the
        // closed-dataset error.
        TempProgramDir dir;
        ScriptedDialogs dialogs;
        ConfigDatabase db(dir.context(), QStringLiteral("tst_doctype_closed"));
        DocTypeDataset list(db.connection());
        DocTypeRules rules(list, dialogs);
        QVERIFY(outcome([&] { rules.walkToLastRowAtShow(); }).contains(QStringLiteral("ชุดข้อมูลที่ปิดอยู่")));
        QVERIFY(outcome([&] { rules.addDocType(); }).contains(QStringLiteral("ชุดข้อมูลที่ปิดอยู่")));
    }
};

// The main function runs without widgets, yet QSignalSpy::wait still has an event loop. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDocTypeRules)
#include "tst_doctyperules.moc"
