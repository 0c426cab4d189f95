#include "util/documentscan.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>

using namespace velmic;

namespace {

const QString kCaption = QStringLiteral("ตั้งค่าโปรแกรม");
const QString kAskFound = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
const QString kAskPlain = QStringLiteral("ต้องการลบรายการนี้");

// Builds entries below root: "a/b/" is a folder, "a/b" a file, and
// "a/b -> target" a link to target (relative to root).
void build(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0) {
            const QString link = root + entry.left(arrow);
            QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
            QVERIFY2(QFile::link(root + entry.mid(arrow + 4), link), qPrintable(entry));
        } else if (entry.endsWith(u'/')) {
            QVERIFY2(QDir().mkpath(root + entry), qPrintable(entry));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(root + entry).absolutePath()));
            QFile f(root + entry);
            QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(entry));
            f.write("%PDF-1.4\n");
        }
    }
}

} // namespace

class TestDocumentScan : public QObject {
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
    void answerDecides_data();
    void answerDecides();
    void blankPrefixAsksNothing_data();
    void blankPrefixAsksNothing();
    void oneQuestionForManyHits();
    void unlistableFolderContributesNothing();

    void listsPdfFiles_data();
    void listsPdfFiles();
    void pdfListOrderAndMissingFolder();
};

void TestDocumentScan::scan_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("found");

    const QString pnd = QStringLiteral("2564_pnd91_001.PDF");
    QTest::newRow("level three, any letter case") << QStringList{"A/B/C/" + pnd} << "PND91" << true;
    QTest::newRow("lower-case prefix, upper-case name") << QStringList{"A/B/C/PND91.pdf"} << "pnd91" << true;
    QTest::newRow("level two is not examined") << QStringList{"A/B/" + pnd, "A/B/C/"} << "PND91" << false;
    QTest::newRow("level four is not examined") << QStringList{"A/B/C/D/" + pnd} << "PND91" << false;
    QTest::newRow("level one and root are not examined") << QStringList{pnd, "A/" + pnd, "A/B/C/"} << "PND91" << false;
    QTest::newRow("under any first-level folder") << QStringList{"Slot1/B/C/other.pdf", "Slot2/B/C/" + pnd} << "PND91" << true;
    QTest::newRow("no tree at all") << QStringList{} << "PND91" << false;

    QTest::newRow("prefix in the ending matches every pdf") << QStringList{"A/B/C/x.pdf"} << "PDF" << true;
    QTest::newRow("dot and ending") << QStringList{"A/B/C/x.Pdf"} << ".pdf" << true;
    QTest::newRow("other files are not examined") << QStringList{"A/B/C/PND91.txt", "A/B/C/PND91.pdf.bak"} << "PND91" << false;
    QTest::newRow("ending in mixed case") << QStringList{"A/B/C/PND91.pDf"} << "PND91" << true;

    QTest::newRow("leading space must be in the name") << QStringList{"A/B/C/2564_PND91.pdf"} << " PND91" << false;
    QTest::newRow("leading space in the name too") << QStringList{"A/B/C/tax PND91.pdf"} << " PND91" << true;
    QTest::newRow("trailing space must be in the name") << QStringList{"A/B/C/PND91.pdf"} << "PND91 " << false;

    QTest::newRow("Thai prefix") << QStringList{"A/B/C/2564_ภงด91.pdf"} << "ภงด91" << true;
    QTest::newRow("Thai prefix, other Thai name") << QStringList{"A/B/C/2564_ภงด1.pdf"} << "ภงด91" << false;
    // Only a to z are compared without case.
    QTest::newRow("accented letters keep their case") << QStringList{"A/B/C/É.pdf"} << "é" << false;
    QTest::newRow("sharp s is not SS") << QStringList{"A/B/C/ß.pdf"} << "ss" << false;
    QTest::newRow("sharp s in the name") << QStringList{"A/B/C/Straße.pdf"} << "straße" << true;

    QTest::newRow("hidden file") << QStringList{"A/B/C/.PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden first-level folder") << QStringList{".A/B/C/PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden second-level folder") << QStringList{"A/.B/C/PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden third-level folder") << QStringList{"A/B/.C/PND91.pdf"} << "PND91" << false;

    QTest::newRow("folder names are not tested") << QStringList{"PND91/PND91/PND91/x.txt"} << "PND91" << false;
    QTest::newRow("folder named like a pdf") << QStringList{"A/B/C/PND91.pdf/"} << "PND91" << false;

    QTest::newRow("linked first-level folder") << QStringList{"outside/B/C/PND91.pdf", "www/A -> outside"} << "PND91" << true;
    QTest::newRow("linked pdf file") << QStringList{"outside.pdf", "www/A/B/C/PND91.pdf -> outside.pdf"} << "PND91" << true;
    QTest::newRow("dangling link") << QStringList{"www/A/B/C/PND91.pdf -> gone.pdf"} << "PND91" << false;
}

void TestDocumentScan::scan()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, prefix);
    QFETCH(bool, found);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Entries name their place below wwwroot, except those of the link cases,
    // which need targets outside it and so spell out "www/" themselves.
    const bool withOutside = std::any_of(entries.begin(), entries.end(),
                                         [](const QString &e) { return e.contains(QStringLiteral(" -> ")); });
    const QString base = tmp.path() + u'/';
    const QString wwwroot = base + QStringLiteral("www/");
    if (withOutside) {
        build(base, entries);
    } else {
        QVERIFY(QDir().mkpath(wwwroot));
        build(wwwroot, entries);
    }

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(answer::No);
    QCOMPARE(confirmDocTypeDelete(wwwroot, prefix, dialogs), true);

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::Box);
    QCOMPARE(dialogs.shown[0].text, found ? kAskFound : kAskPlain);
    QCOMPARE(dialogs.shown[0].caption, kCaption);
    QCOMPARE(dialogs.shown[0].flags, mb::IconWarning | mb::YesNo);
}

void TestDocumentScan::answerDecides_data()
{
    QTest::addColumn<bool>("hit");
    QTest::addColumn<bool>("wwwrootExists");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("keep");
    QTest::newRow("hit, Yes deletes") << true << true << answer::Yes << false;
    QTest::newRow("hit, No keeps") << true << true << answer::No << true;
    QTest::newRow("no hit, Yes deletes") << false << true << answer::Yes << false;
    QTest::newRow("no hit, No keeps") << false << true << answer::No << true;
    QTest::newRow("no wwwroot, Yes deletes") << false << false << answer::Yes << false;
    QTest::newRow("no wwwroot, No keeps") << false << false << answer::No << true;
}

void TestDocumentScan::answerDecides()
{
    QFETCH(bool, hit);
    QFETCH(bool, wwwrootExists);
    QFETCH(int, reply);
    QFETCH(bool, keep);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    if (wwwrootExists)
        build(wwwroot, {hit ? QStringLiteral("A/B/C/PND91.pdf") : QStringLiteral("A/B/C/other.pdf")});

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(reply);
    QCOMPARE(confirmDocTypeDelete(wwwroot, QStringLiteral("PND91"), dialogs), keep);
    QCOMPARE(dialogs.texts(), QStringList{hit ? kAskFound : kAskPlain});
}

void TestDocumentScan::blankPrefixAsksNothing_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("   ");
    QTest::newRow("control characters") << QStringLiteral(" \t\r\n ");
}

void TestDocumentScan::blankPrefixAsksNothing()
{
    QFETCH(QString, prefix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    // Names made of blanks would match a blank prefix if it were used.
    build(wwwroot, {QStringLiteral("A/B/C/a  b.pdf")});

    ScriptedDialogs dialogs; // nothing queued: any question fails the test
    QCOMPARE(confirmDocTypeDelete(wwwroot, prefix, dialogs), true);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDocumentScan::oneQuestionForManyHits()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot");
    QStringList entries;
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c)
            entries << QStringLiteral("A%1/B/C%2/PND91_%1%2.pdf").arg(a).arg(c)
                    << QStringLiteral("A%1/B/C%2/PND91_%1%2_bis.PDF").arg(a).arg(c);
    build(wwwroot + u'/', entries);

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(answer::Yes);
    // Also given without a trailing separator.
    QCOMPARE(confirmDocTypeDelete(wwwroot, QStringLiteral("pnd91"), dialogs), false);
    QCOMPARE(dialogs.texts(), QStringList{kAskFound});
}

void TestDocumentScan::unlistableFolderContributesNothing()
{
    if (::geteuid() == 0)
        QSKIP("root reads every folder; a refused listing cannot be made here");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    build(wwwroot, {QStringLiteral("A/B/Closed/PND91.pdf"), QStringLiteral("A/Closed2/C/PND91.pdf"),
                    QStringLiteral("Z/B/C/other.pdf")});
    QVERIFY(QFile::setPermissions(wwwroot + QStringLiteral("A/B/Closed"), QFileDevice::Permissions()));
    QVERIFY(QFile::setPermissions(wwwroot + QStringLiteral("A/Closed2"), QFileDevice::WriteOwner));
    const auto reopen = qScopeGuard([&] {
        QFile::setPermissions(wwwroot + QStringLiteral("A/B/Closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(wwwroot + QStringLiteral("A/Closed2"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(answer::No);
    QCOMPARE(confirmDocTypeDelete(wwwroot, QStringLiteral("PND91"), dialogs), true);
    QCOMPARE(dialogs.texts(), QStringList{kAskPlain});
}

void TestDocumentScan::listsPdfFiles_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("with trailing separator") << QStringLiteral("/");
    QTest::newRow("without trailing separator") << QString();
}

void TestDocumentScan::listsPdfFiles()
{
    QFETCH(QString, suffix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString base = tmp.path() + u'/';
    build(base, {QStringLiteral("d/a.pdf"), QStringLiteral("d/B.PDF"), QStringLiteral("d/c.Pdf"),
                 QStringLiteral("d/ภงด91.pdf"), QStringLiteral("d/d.txt"), QStringLiteral("d/pdf"),
                 QStringLiteral("d/e.pdfx"), QStringLiteral("d/.hidden.pdf"), QStringLiteral("d/folder.pdf/"),
                 QStringLiteral("d/folder.pdf/inner.pdf"), QStringLiteral("target.pdf"),
                 QStringLiteral("d/link.pdf -> target.pdf"), QStringLiteral("d/dangling.pdf -> gone.pdf"),
                 QStringLiteral("d/linkdir.pdf -> d/folder.pdf")});

    QStringList names{QStringLiteral("kept")};
    listPdfFiles(base + QStringLiteral("d") + suffix, names);

    QCOMPARE(names.first(), QStringLiteral("kept"));
    QStringList added = names.mid(1);
    added.sort();
    QCOMPARE(added, (QStringList{QStringLiteral("B.PDF"), QStringLiteral("a.pdf"), QStringLiteral("c.Pdf"),
                                 QStringLiteral("link.pdf"), QStringLiteral("ภงด91.pdf")}));
}

void TestDocumentScan::pdfListOrderAndMissingFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QStringList entries;
    for (int i = 0; i < 40; ++i)
        entries << QStringLiteral("d/f%1.pdf").arg((i * 13) % 40);
    build(tmp.path() + u'/', entries);

    QStringList names;
    listPdfFiles(tmp.path() + QStringLiteral("/d/"), names);
    // QDir's unsorted listing is the directory's own order as well.
    QCOMPARE(names, QDir(tmp.path() + QStringLiteral("/d")).entryList(QDir::Files, QDir::Unsorted));

    QStringList untouched{QStringLiteral("x")};
    listPdfFiles(tmp.path() + QStringLiteral("/missing/"), untouched);
    listPdfFiles(tmp.path() + QStringLiteral("/d/f1.pdf/"), untouched);
    QCOMPARE(untouched, QStringList{QStringLiteral("x")});
}

QTEST_GUILESS_MAIN(TestDocumentScan)
#include "tst_documentscan.moc"
