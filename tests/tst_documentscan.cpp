/*
 * Tests the check made before a document type is deleted. mayDeleteDocType walks wwwroot to a
 * fixed depth, looks for PDF files whose names contain the type's prefix, and asks one yes/no
 * question whose wording depends on what the walk found. Each test builds a throwaway tree in a
 * QTemporaryDir with build(), queues the dialog answers in ScriptedDialogs, and compares the shown
 * text, caption and flags. DocumentScan is also driven directly to check its result, walked-folder
 * count, progress reports, cancellation and thread counts. Permission cases run in a forked child
 * that folder modes bind, and listPdfFiles checks FolderReader's own view of one folder.
 */
#include "util/documentscan.h"
#include "app/doctypedelete.h"
#include "support/scripteddialogs.h"
#include "util/folderreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QDataStream>
#include <QSemaphore>

#include <algorithm>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmic;

namespace {

// Exact texts the dialogs must show, compared whole, so any change to the wording in the code
// under test must be made here as well.
const QString kCaption = QStringLiteral("ตั้งค่าโปรแกรม");
const QString kAskFound = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
const QString kAskPlain = QStringLiteral("ต้องการลบรายการนี้");
// The unreadable-folders question is split on newlines: this head line, one line per named folder
// (a count line follows when more than five are met), then the tail line.
const QString kUnreadableHead = QStringLiteral("อ่านโฟลเดอร์เหล่านี้ไม่ได้ อาจมีเอกสารที่ยังอ้างอิงรายการนี้:");
const QString kUnreadableTail = QStringLiteral("ต้องการลบรายการนี้หรือไม่");

// Builds entries below root: "a/b/" is a folder, "a/b" a file, and
// "a/b -> target" a link to target (relative to root; a target beginning
// with a dot, such as "." or "..", is written into the link as it is).
void build(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // An entry without the four-character separator gives -1 and is treated as a folder or a
        // file.
        const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0) {
            const QString link = root + entry.left(arrow);
            // QFile::link does not create missing parent folders, so the link's folder is made
            // first.
            QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
            // Skips the four characters of " -> ". For "www/A -> outside", arrow is 5, the link is
            // root + "www/A" and the target is root + "outside".
            const QString target = entry.mid(arrow + 4);
            // A dotted target such as "../.." stays relative, so it resolves from the link's own
            // folder rather than from root.
            QVERIFY2(QFile::link(target.startsWith(u'.') ? target : root + target, link), qPrintable(entry));
        } else if (entry.endsWith(u'/')) {
            QVERIFY2(QDir().mkpath(root + entry), qPrintable(entry));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(root + entry).absolutePath()));
            QFile f(root + entry);
            QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(entry));
            // Each file gets a short PDF header, so no file is empty.
            f.write("%PDF-1.4\n");
        }
    }
}

// n links named prefix0, prefix1, ... in folder (ending in "/"), to target.
QStringList links(const QString &folder, int n, const QString &target)
{
    QStringList r;
    // For example, links("www/", 2, ".") gives "www/link0 -> ." and "www/link1 -> .".
    for (int i = 0; i < n; ++i)
        r << QStringLiteral("%1link%2 -> %3").arg(folder).arg(i).arg(target);
    return r;
}

// What a scan run in a child process showed and returned.
struct ChildRun {
    // The Status values double as the child's exit codes (Ran is 0), so the parent reads them back
    // with a cast. Failed is the default, so every early `return {}` reports Failed.
    enum Status { Ran, CannotDropRoot, TempOutOfReach, Failed } status = Failed;
    bool keep = false;
    QStringList texts;
    QStringList captions;
    QList<unsigned> flags;
};

// Runs mayDeleteDocType, answering reply, in a child process that is
// bound by folder permissions: root ignores them, so a child of root first
// becomes the ordinary user nobody (uid and gid 65534). reachable must be
// listable by that user (else TempOutOfReach).
ChildRun confirmInChild(const QString &reachable, const QString &wwwroot, const QString &prefix, int reply)
{
    // The pipe carries the serialized outcome from the child to the parent; the exit code carries
    // only the status.
    int fds[2];
    // If the pipe or the fork fails, the default ChildRun (Failed) is returned.
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    // Child branch: it closes the read end, drops root if needed, runs the scan, writes the result
    // and leaves with _exit.
    if (pid == 0) {
        ::close(fds[0]);
        // setgroups and setgid must come before setuid, because once the uid is no longer root the
        // process may not change its groups or gid.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(ChildRun::CannotDropRoot);
        // Checked with the dropped identity, so a temporary folder the ordinary user cannot list
        // leads to a skip rather than a false failure.
        if (::access(QFile::encodeName(reachable).constData(), R_OK | X_OK) != 0)
            ::_exit(ChildRun::TempOutOfReach);
        ScriptedDialogs dialogs;
        dialogs.answers.enqueue(reply);
        // mayDeleteDocType returns true to allow deletion; keep is its inverse.
        const bool keep = !mayDeleteDocType(wwwroot, prefix, dialogs);
        QByteArray out;
        QDataStream ds(&out, QIODevice::WriteOnly);
        // Layout: keep, dialog count, then text, caption and flags per dialog. The parent reads
        // the same fields with the same types in this order.
        ds << keep << qint32(dialogs.shown.size());
        for (const auto &shown : dialogs.shown)
            ds << shown.text << shown.caption << quint32(shown.flags);
        // write may take only part of the buffer, so the loop continues from where the last call
        // stopped; zero or an error ends the child as Failed.
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                ::_exit(ChildRun::Failed);
            done += n;
        }
        ::_exit(ChildRun::Ran);
    }
    ::close(fds[1]);
    QByteArray in;
    char buf[4096];
    // Drains the pipe before waitpid, so a child whose output fills the pipe buffer is not left
    // blocked while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        in.append(buf, n);
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ChildRun r;
    // A child ended by a signal leaves status Failed.
    if (!WIFEXITED(wstatus))
        return r;
    r.status = ChildRun::Status(WEXITSTATUS(wstatus));
    // Only a child that ran wrote a payload; any other status returns without reading it.
    if (r.status != ChildRun::Ran)
        return r;
    QDataStream ds(in);
    qint32 count = 0;
    ds >> r.keep >> count;
    for (qint32 i = 0; i < count; ++i) {
        QString text, caption;
        quint32 flags = 0;
        ds >> text >> caption >> flags;
        r.texts << text;
        r.captions << caption;
        r.flags << flags;
    }
    return r;
}

// What the folder reader lists of folder as plain files ending in ".pdf"
// (any letter case), in its order: the reader's own view of entries (hidden
// ones, links, folders, an encoding beyond ASCII) without a walk around it.
void listPdfFiles(const QString &folder, QStringList &names)
{
    // Names are appended in the reader's order, and entries already in names are kept. A missing
    // folder or a file path adds nothing, as pdfListOrderAndMissingFolder checks.
    FolderReader dir(folder);
    while (dir.next())
        if (dir.name().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) && dir.isPlainFile())
            names.append(dir.name());
}

} // namespace

// Each data function feeds rows to the test slot of the same name; the private slots run in
// declaration order.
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
    void cancelledScanDeletesNothingAndSaysSo();

    void linksNeitherLoopNorRepeat_data();
    void linksNeitherLoopNorRepeat();
    void unreadableFoldersAreNamed_data();
    void unreadableFoldersAreNamed();
    void progressCountsFolders();
    void cancelFromTheProgress();
    void cancelFromAnotherThread();
    void cancelBeforeRun();

    void listsPdfFiles_data();
    void listsPdfFiles();
    void pdfListOrderAndMissingFolder();
};

// Entries are placed below wwwroot. found selects which question text is expected.
void TestDocumentScan::scan_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("found");

    const QString pnd = QStringLiteral("2564_pnd91_001.PDF");
    QTest::newRow("level three, any letter case") << QStringList{"A/B/C/" + pnd} << "PND91" << true;
    QTest::newRow("lower-case prefix, upper-case name") << QStringList{"A/B/C/PND91.pdf"} << "pnd91" << true;
    // Only files exactly three folders below wwwroot are examined, so a match at the second level
    // gives the plain question.
    QTest::newRow("level two is not examined") << QStringList{"A/B/" + pnd, "A/B/C/"} << "PND91" << false;
    QTest::newRow("level four is not examined") << QStringList{"A/B/C/D/" + pnd} << "PND91" << false;
    // The empty folder A/B/C/ makes a third level exist, so the result comes from depth and not
    // from a missing folder.
    QTest::newRow("level one and root are not examined") << QStringList{pnd, "A/" + pnd, "A/B/C/"} << "PND91" << false;
    QTest::newRow("under any first-level folder") << QStringList{"Slot1/B/C/other.pdf", "Slot2/B/C/" + pnd} << "PND91" << true;
    QTest::newRow("no tree at all") << QStringList{} << "PND91" << false;

    // The whole file name is searched, ending included, so "PDF" matches x.pdf through its own
    // ending.
    QTest::newRow("prefix in the ending matches every pdf") << QStringList{"A/B/C/x.pdf"} << "PDF" << true;
    QTest::newRow("dot and ending") << QStringList{"A/B/C/x.Pdf"} << ".pdf" << true;
    QTest::newRow("other files are not examined") << QStringList{"A/B/C/PND91.txt", "A/B/C/PND91.pdf.bak"} << "PND91" << false;
    QTest::newRow("ending in mixed case") << QStringList{"A/B/C/PND91.pDf"} << "PND91" << true;

    // The prefix is not trimmed. A leading space must also occur in the name, so "2564_PND91" does
    // not match.
    QTest::newRow("leading space must be in the name") << QStringList{"A/B/C/2564_PND91.pdf"} << " PND91" << false;
    QTest::newRow("leading space in the name too") << QStringList{"A/B/C/tax PND91.pdf"} << " PND91" << true;
    QTest::newRow("trailing space must be in the name") << QStringList{"A/B/C/PND91.pdf"} << "PND91 " << false;

    QTest::newRow("Thai prefix") << QStringList{"A/B/C/2564_ภงด91.pdf"} << "ภงด91" << true;
    QTest::newRow("Thai prefix, other Thai name") << QStringList{"A/B/C/2564_ภงด1.pdf"} << "ภงด91" << false;
    // Only a to z are compared without case.
    QTest::newRow("accented letters keep their case") << QStringList{"A/B/C/É.pdf"} << "é" << false;
    QTest::newRow("sharp s is not SS") << QStringList{"A/B/C/ß.pdf"} << "ss" << false;
    QTest::newRow("sharp s in the name") << QStringList{"A/B/C/Straße.pdf"} << "straße" << true;

    // A name beginning with a dot is skipped at every level, file or folder.
    QTest::newRow("hidden file") << QStringList{"A/B/C/.PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden first-level folder") << QStringList{".A/B/C/PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden second-level folder") << QStringList{"A/.B/C/PND91.pdf"} << "PND91" << false;
    QTest::newRow("file in hidden third-level folder") << QStringList{"A/B/.C/PND91.pdf"} << "PND91" << false;

    // Only file names are compared; a matching folder name, even one ending in ".pdf", counts for
    // nothing.
    QTest::newRow("folder names are not tested") << QStringList{"PND91/PND91/PND91/x.txt"} << "PND91" << false;
    QTest::newRow("folder named like a pdf") << QStringList{"A/B/C/PND91.pdf/"} << "PND91" << false;

    // These rows contain " -> ", so scan() builds them from the parent of wwwroot and they spell
    // out "www/" themselves.
    QTest::newRow("linked first-level folder") << QStringList{"outside/B/C/PND91.pdf", "www/A -> outside"} << "PND91" << true;
    QTest::newRow("linked pdf file") << QStringList{"outside.pdf", "www/A/B/C/PND91.pdf -> outside.pdf"} << "PND91" << true;
    // A link whose target is gone is not counted as a document.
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
    // The answer is No, so the call returns false whatever it found, and only the wording of the
    // question differs between rows.
    dialogs.answers.enqueue(answer::No);
    QCOMPARE(mayDeleteDocType(wwwroot, prefix, dialogs), false);

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::Box);
    QCOMPARE(dialogs.shown[0].text, found ? kAskFound : kAskPlain);
    QCOMPARE(dialogs.shown[0].caption, kCaption);
    // Every row expects one warning box with Yes and No buttons.
    QCOMPARE(dialogs.shown[0].flags, mb::IconWarning | mb::YesNo);
}

// hit chooses whether the third-level file matches PND91. wwwrootExists false leaves wwwroot
// uncreated.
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
    // When wwwrootExists is false, nothing is built and this path does not exist.
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    if (wwwrootExists)
        build(wwwroot, {hit ? QStringLiteral("A/B/C/PND91.pdf") : QStringLiteral("A/B/C/other.pdf")});

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(reply);
    // The reply alone decides the result; a hit only changes the wording, and a missing wwwroot
    // still gives the plain question.
    QCOMPARE(mayDeleteDocType(wwwroot, QStringLiteral("PND91"), dialogs), !keep);
    QCOMPARE(dialogs.texts(), QStringList{hit ? kAskFound : kAskPlain});
}

void TestDocumentScan::blankPrefixAsksNothing_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("   ");
    // Tabs and line breaks count as blank, like spaces.
    QTest::newRow("control characters") << QStringLiteral(" \t\r\n ");
}

void TestDocumentScan::blankPrefixAsksNothing()
{
    QFETCH(QString, prefix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The file name holds two spaces, so a blank prefix used as given would match it.
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    // Names made of blanks would match a blank prefix if it were used.
    build(wwwroot, {QStringLiteral("A/B/C/a  b.pdf")});

    ScriptedDialogs dialogs; // nothing queued: any question fails the test
    // A blank prefix returns false without showing any dialog.
    QCOMPARE(mayDeleteDocType(wwwroot, prefix, dialogs), false);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDocumentScan::cancelledScanDeletesNothingAndSaysSo()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    build(wwwroot, {QStringLiteral("A/B/C/PND91_001.pdf")});
    ScriptedDialogs dialogs;
    // cancelLongWork makes ScriptedDialogs cancel the long-work step. The Ok answer is queued for
    // the single information box.
    dialogs.cancelLongWork = true;
    dialogs.answers.enqueue(velmic::answer::Ok);
    QCOMPARE(mayDeleteDocType(wwwroot, QStringLiteral("PND91"), dialogs), false);
    // The scan runs as exactly one long-work step.
    QCOMPARE(dialogs.longWork.size(), 1);
    // No delete question: only the word that nothing was deleted.
    QCOMPARE(dialogs.shown.size(), 1);
    // The box is informational with only Ok, not the Yes/No warning.
    QCOMPARE(dialogs.shown[0].flags, velmic::mb::IconInformation | velmic::mb::Ok);
    QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("ไม่ได้ลบ")));
}

void TestDocumentScan::oneQuestionForManyHits()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // No trailing separator here; build gets one added.
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot");
    QStringList entries;
    for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c)
            entries << QStringLiteral("A%1/B/C%2/PND91_%1%2.pdf").arg(a).arg(c)
                    << QStringLiteral("A%1/B/C%2/PND91_%1%2_bis.PDF").arg(a).arg(c);
    // 3 first-level folders × 3 third-level folders × 2 files gives 18 matching files, in both
    // letter cases.
    build(wwwroot + u'/', entries);

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(answer::Yes);
    // Also given without a trailing separator.
    QCOMPARE(mayDeleteDocType(wwwroot, QStringLiteral("pnd91"), dialogs), true);
    // However many files match, only one question is asked.
    QCOMPARE(dialogs.texts(), QStringList{kAskFound});
}

void TestDocumentScan::linksNeitherLoopNorRepeat_data()
{
    // Entries spell out "www/" (wwwroot) so that links may lead outside it.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("found");
    // walked counts the distinct real folders entered. Links resolving to a folder already entered
    // add nothing.
    QTest::addColumn<int>("walked"); // folders entered; -1: not checked

    const QStringList tree{"www/A/B/C/other.pdf"};
    // Links to "." resolve to www itself: the walk enters www, A, B and C, so 4. www/PND91.pdf
    // lies at the root and is not examined.
    QTest::newRow("100 links to . in wwwroot, no document")
        << tree + QStringList{"www/PND91.pdf"} + links("www/", 100, ".") << false << 4;
    QTest::newRow("100 links to . in wwwroot, a document")
        << QStringList{"www/A/B/C/PND91.pdf"} + links("www/", 100, ".") << true << -1;
    QTest::newRow("100 links to . at every level")
        << tree + QStringList{"www/A/PND91.pdf", "www/A/B/PND91.pdf"} + links("www/", 100, ".")
               + links("www/A/", 100, ".") + links("www/A/B/", 100, ".") + links("www/A/B/C/", 100, ".")
        << false << 4;
    // The parent is no ancestor: it is walked, once, and wwwroot in it not again.
    QTest::newRow("100 links to wwwroot's parent")
        << tree + links("www/A/", 100, "../..") << false << 5;
    // A/B/B/PND91.pdf would be A/PND91.pdf, a first-level file.
    QTest::newRow("loop a/b -> a") << QStringList{"www/A/PND91.pdf", "www/A/B -> www/A"} << false << 2;
    QTest::newRow("loop a/b -> a, document on the real path")
        << QStringList{"www/A/B -> www/A", "www/A/X/Y/PND91.pdf"} << true << -1;
    // outside/B resolves to www, which was already entered. outside is reached as www/Z, so
    // outside/PND91.pdf sits at the second level. www, A, B, C and outside make 5.
    QTest::newRow("loop through a folder outside wwwroot")
        << tree + QStringList{"outside/B -> www", "www/Z -> outside", "outside/PND91.pdf"} << false << 5;
    QTest::newRow("100 links to one subfolder")
        << tree + links("www/", 100, "www/A") << false << 4;
    QTest::newRow("100 links to one third-level folder")
        << tree + links("www/A/B/", 100, "www/A/B/C") << false << 4;
    // T is read at the first level (where its file does not count) and, through
    // the link, at the third (where it does).
    QTest::newRow("one folder at two levels") << QStringList{"www/T/PND91.pdf", "www/Q/P/R -> www/T"} << true << -1;
    QTest::newRow("link outside at the second level")
        << QStringList{"outside/C/PND91.pdf", "www/A/B -> outside"} << true << -1;
    QTest::newRow("link outside at the third level")
        << QStringList{"outside/PND91.pdf", "www/A/B/C -> outside"} << true << -1;
    // The link puts outside at the third level, so D would be a fourth level and is not entered:
    // www, A, B and C make 4.
    QTest::newRow("link outside, document deeper than the third level")
        << QStringList{"outside/D/PND91.pdf", "www/A/B/C -> outside"} << false << 4;
}

void TestDocumentScan::linksNeitherLoopNorRepeat()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, found);
    QFETCH(int, walked);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString base = tmp.path() + u'/';
    build(base, entries);
    const QString wwwroot = base + QStringLiteral("www");

    // One thread or several: the same outcome.
    for (int threads : {1, 4}) {
        // A fresh scan per thread count, so counts from one run do not carry into the next.
        DocumentScan scan(wwwroot, QStringLiteral("pnd91"));
        scan.setThreads(threads);
        QCOMPARE(scan.run(), found ? DocumentScan::Result::Found : DocumentScan::Result::NotFound);
        // None of these trees has a closed folder, so nothing is reported unreadable.
        QCOMPARE(scan.unreadableFolders(), QStringList());
        if (walked >= 0)
            QCOMPARE(scan.foldersWalked(), walked);
    }

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(answer::No);
    // The same tree through mayDeleteDocType must choose the question that matches the direct
    // scan.
    QCOMPARE(mayDeleteDocType(wwwroot, QStringLiteral("pnd91"), dialogs), false);
    QCOMPARE(dialogs.texts(), QStringList{found ? kAskFound : kAskPlain});
}

void TestDocumentScan::unreadableFoldersAreNamed_data()
{
    // Entries spell out "www/"; closed folders (below the temporary folder,
    // "www" being wwwroot) get the given permissions; unreadable lists the
    // folders the question must name, below the temporary folder.
    QTest::addColumn<QStringList>("entries");
    // Paths below the temporary folder whose mode is set to mode.
    QTest::addColumn<QStringList>("closed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("keep");
    // When unreadable is empty, the found question is expected instead of a list.
    QTest::addColumn<QStringList>("unreadable"); // empty: the found question

    const QStringList level3{"www/A/B/Closed/PND91.pdf", "www/Z/B/C/other.pdf"};
    // Mode 0 closes the folder completely, so a possible match inside it cannot be seen.
    QTest::newRow("third level, Yes deletes") << level3 << QStringList{"www/A/B/Closed"} << 0 << int(answer::Yes)
                                              << false << QStringList{"www/A/B/Closed"};
    QTest::newRow("third level, No keeps") << level3 << QStringList{"www/A/B/Closed"} << 0 << int(answer::No) << true
                                           << QStringList{"www/A/B/Closed"};
    // Mode 0200 neither lists nor enters the folder, so the folder itself is named.
    QTest::newRow("second level, write only") << QStringList{"www/A/Closed/C/PND91.pdf"} << QStringList{"www/A/Closed"}
                                              << 0200 << int(answer::Yes) << false << QStringList{"www/A/Closed"};
    // Its list can be read, but nothing in it opened.
    QTest::newRow("second level, read only") << QStringList{"www/A/NoSearch/C/PND91.pdf", "www/A/NoSearch/D/"}
                                             << QStringList{"www/A/NoSearch"} << 0444 << int(answer::No) << true
                                             << QStringList{"www/A/NoSearch/C", "www/A/NoSearch/D"};
    QTest::newRow("wwwroot itself") << QStringList{"www/A/B/C/PND91.pdf"} << QStringList{"www"} << 0
                                    << int(answer::No) << true << QStringList{"www"};
    // The closed folder is reached through a link and is named by its path below wwwroot, not by
    // its real path.
    QTest::newRow("through a link to another disk")
        << QStringList{"outside/B/Closed/PND91.pdf", "www/A -> outside"} << QStringList{"outside/B/Closed"} << 0
        << int(answer::No) << true << QStringList{"www/A/B/Closed"};
    // A match found elsewhere gives the found question, and the closed folder goes unmentioned.
    QTest::newRow("a document found wins") << QStringList{"www/A/B/Closed/x.pdf", "www/Z/B/C/PND91.pdf"}
                                           << QStringList{"www/A/B/Closed"} << 0 << int(answer::No) << true
                                           << QStringList();
    // Seven closed first-level folders: five are named, then a count line for the other two.
    QStringList seven, sevenClosed;
    for (int i = 1; i <= 7; ++i) {
        seven << QStringLiteral("www/S%1/B/C/other.pdf").arg(i);
        sevenClosed << QStringLiteral("www/S%1").arg(i);
    }
    QTest::newRow("seven folders: five named") << seven << sevenClosed << 0 << int(answer::No) << true << sevenClosed;
}

void TestDocumentScan::unreadableFoldersAreNamed()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, closed);
    QFETCH(int, mode);
    QFETCH(int, reply);
    QFETCH(bool, keep);
    QFETCH(QStringList, unreadable);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString base = tmp.path() + u'/';
    build(base, entries);
    // The child, an ordinary user, must reach everything else.
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0755) == 0);
    for (const QString &c : closed)
        QVERIFY(::chmod(QFile::encodeName(base + c).constData(), mode_t(mode)) == 0);
    // Reopens the closed folders at the end of the test, so QTemporaryDir can remove them.
    const auto reopen = qScopeGuard([&] {
        for (const QString &c : closed)
            ::chmod(QFile::encodeName(base + c).constData(), 0755);
    });

    // The temporary folder is the one the child must be able to list; wwwroot is www below it.
    const ChildRun run = confirmInChild(tmp.path(), base + QStringLiteral("www/"), QStringLiteral("PND91"), reply);
    if (run.status == ChildRun::CannotDropRoot)
        QSKIP("running as root, and the child cannot become an ordinary user");
    if (run.status == ChildRun::TempOutOfReach)
        QSKIP("the temporary folder is out of an ordinary user's reach");
    QCOMPARE(run.status, ChildRun::Ran);
    QCOMPARE(run.keep, keep);
    QCOMPARE(run.texts.size(), 1);
    QCOMPARE(run.captions[0], kCaption);
    // flags travel through the pipe as an unsigned value, so the expected flags are cast to match.
    QCOMPARE(run.flags[0], unsigned(mb::IconWarning | mb::YesNo));
    if (unreadable.isEmpty()) {
        QCOMPARE(run.texts[0], kAskFound);
        return;
    }
    // After removing the head and tail lines, only folder lines and an optional count line remain.
    QStringList lines = run.texts[0].split(u'\n');
    QCOMPARE(lines.takeFirst(), kUnreadableHead);
    QCOMPARE(lines.takeLast(), kUnreadableTail);
    QStringList expected;
    for (const QString &u : unreadable)
        expected << base + u;
    // More than five folders: which five are named depends on the walk's order. The test checks
    // five distinct lines, each from the expected list. With seven folders the count line reports
    // 7 - 5 = 2.
    if (expected.size() > 5) {
        // The first five met are named, in the order the walk met them.
        QCOMPARE(lines.takeLast(), QStringLiteral("และอีก %1 โฟลเดอร์").arg(expected.size() - 5));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), 5);
        for (const QString &line : lines)
            QVERIFY2(expected.contains(line), qPrintable(line));
    } else {
        // Both lists are sorted, because the walk may meet folders in any order.
        lines.sort();
        expected.sort();
        QCOMPARE(lines, expected);
    }
}

void TestDocumentScan::progressCountsFolders()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Nine folders in all, including empty G and H, which are still entered and counted.
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    build(wwwroot, {QStringLiteral("A/B/C/x.pdf"), QStringLiteral("A/B/D/y.pdf"), QStringLiteral("E/F/G/"),
                    QStringLiteral("E/H/")});

    // Several threads report one at a time, counting up.
    for (int threads : {1, 4}) {
        QList<int> told;
        DocumentScan scan(wwwroot, QStringLiteral("PND91"));
        scan.setThreads(threads);
        // The callback gets the running count of folders walked.
        scan.setProgress([&](int walked) { told << walked; });
        QCOMPARE(scan.run(), DocumentScan::Result::NotFound);
        // wwwroot, A, B, C, D, E, F, G, H
        QCOMPARE(scan.foldersWalked(), 9);
        // Even with four threads, the reports arrive one at a time and strictly in order from 1 to
        // 9.
        QCOMPARE(told, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

void TestDocumentScan::cancelFromTheProgress()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    build(wwwroot, {QStringLiteral("A/B/C/x.pdf"), QStringLiteral("D/E/F/PND91.pdf")});

    DocumentScan scan(wwwroot, QStringLiteral("PND91"));
    // Cancelling inside the second report stops the walk, with that folder counted and no further
    // folder entered.
    scan.setProgress([&](int walked) {
        if (walked == 2)
            scan.cancel();
    });
    QCOMPARE(scan.run(), DocumentScan::Result::Cancelled);
    QCOMPARE(scan.foldersWalked(), 2);

    ScriptedDialogs dialogs; // nothing queued: a cancelled scan asks nothing
    // After a cancelled scan, agreedToDeleteAfterScan returns false without asking anything.
    QCOMPARE(agreedToDeleteAfterScan(scan, dialogs), false);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDocumentScan::cancelFromAnotherThread()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString wwwroot = tmp.path() + QStringLiteral("/wwwroot/");
    build(wwwroot, {QStringLiteral("A/B/C/x.pdf"), QStringLiteral("D/E/F/PND91.pdf")});

    // The scan waits in its first progress report until this thread has
    // cancelled it.
    QSemaphore entered, cancelled;
    DocumentScan scan(wwwroot, QStringLiteral("PND91"));
    scan.setProgress([&](int walked) {
        if (walked == 1) {
            entered.release();
            cancelled.acquire();
        }
    });
    // Starts as NotFound, so only a run that really returns Cancelled can pass.
    DocumentScan::Result result = DocumentScan::Result::NotFound;
    // run() is called on a separate thread, so cancel() comes from a thread other than the one
    // scanning.
    std::thread worker([&] { result = scan.run(); });
    entered.acquire();
    scan.cancel();
    cancelled.release();
    worker.join();
    QCOMPARE(result, DocumentScan::Result::Cancelled);
    // result() still holds the last run's outcome after run has returned.
    QCOMPARE(scan.result(), DocumentScan::Result::Cancelled);
    // The cancel, made during the first report, stops the walk before a second folder.
    QCOMPARE(scan.foldersWalked(), 1);
}

void TestDocumentScan::cancelBeforeRun()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    build(tmp.path() + u'/', {QStringLiteral("A/B/C/PND91.pdf")});
    // A cancel made before run() is not cleared by run(): nothing is walked, and the result is
    // Cancelled.
    DocumentScan scan(tmp.path(), QStringLiteral("PND91"));
    scan.cancel();
    QCOMPARE(scan.run(), DocumentScan::Result::Cancelled);
    QCOMPARE(scan.foldersWalked(), 0);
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
    // Expected in the result: a.pdf, B.PDF, c.Pdf, the Thai name and link.pdf, a link to a file.
    // Left out: other endings, the hidden file, the folder folder.pdf, the dangling link and the
    // link to a folder.
    build(base, {QStringLiteral("d/a.pdf"), QStringLiteral("d/B.PDF"), QStringLiteral("d/c.Pdf"),
                 QStringLiteral("d/ภงด91.pdf"), QStringLiteral("d/d.txt"), QStringLiteral("d/pdf"),
                 QStringLiteral("d/e.pdfx"), QStringLiteral("d/.hidden.pdf"), QStringLiteral("d/folder.pdf/"),
                 QStringLiteral("d/folder.pdf/inner.pdf"), QStringLiteral("target.pdf"),
                 QStringLiteral("d/link.pdf -> target.pdf"), QStringLiteral("d/dangling.pdf -> gone.pdf"),
                 QStringLiteral("d/linkdir.pdf -> d/folder.pdf")});

    QStringList names{QStringLiteral("kept")};
    // Called with and without a trailing separator; both must list the same entries.
    listPdfFiles(base + QStringLiteral("d") + suffix, names);

    QCOMPARE(names.first(), QStringLiteral("kept"));
    QStringList added = names.mid(1);
    // Only the added names are sorted, since the reader's order is not fixed.
    added.sort();
    QCOMPARE(added, (QStringList{QStringLiteral("B.PDF"), QStringLiteral("a.pdf"), QStringLiteral("c.Pdf"),
                                 QStringLiteral("link.pdf"), QStringLiteral("ภงด91.pdf")}));
}

void TestDocumentScan::pdfListOrderAndMissingFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QStringList entries;
    // 13 and 40 share no factor, so (i * 13) % 40 visits every number from 0 to 39 once, out of
    // order: i = 1, 2, 3, 4 create f13, f26, f39 and f12.
    for (int i = 0; i < 40; ++i)
        entries << QStringLiteral("d/f%1.pdf").arg((i * 13) % 40);
    build(tmp.path() + u'/', entries);

    QStringList names;
    listPdfFiles(tmp.path() + QStringLiteral("/d/"), names);
    // QDir's unsorted listing is the directory's own order as well.
    QCOMPARE(names, QDir(tmp.path() + QStringLiteral("/d")).entryList(QDir::Files, QDir::Unsorted));

    QStringList untouched{QStringLiteral("x")};
    // A missing folder, and a file path given as a folder, leave the list unchanged.
    listPdfFiles(tmp.path() + QStringLiteral("/missing/"), untouched);
    listPdfFiles(tmp.path() + QStringLiteral("/d/f1.pdf/"), untouched);
    QCOMPARE(untouched, QStringList{QStringLiteral("x")});
}

// The tests use no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestDocumentScan)
#include "tst_documentscan.moc"
