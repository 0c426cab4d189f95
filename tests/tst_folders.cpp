/*
 * Exercises listSubfolders and forceFolder against real folders built inside a fresh QTemporaryDir
 * for each test. The helpers in the anonymous namespace create folders and files, and take a
 * sorted snapshot of everything below a root. A test can then compare the whole tree before and
 * after a call. The listSubfolders tests check which names are appended to a caller's list, in
 * what order and under which mask. The forceFolder tests check that exactly the requested path and
 * its missing parents appear, and that links, a file in the way, relative paths and the empty path
 * behave as expected.
 */
#include "util/folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmic;

namespace {

// Creates each relative path below root with mkpath, so a nested entry such as Alpha/inner also
// creates its parent. On failure QVERIFY2 records the failure with the path as its message and
// returns from this helper only, so the calling test carries on.
void makeDirs(const QString &root, const QStringList &relDirs)
{
    for (const QString &d : relDirs)
        QVERIFY2(QDir(root).mkpath(d), qPrintable(d));
}

// Writes a single byte so the entry is a non-empty regular file. The QFile closes when it goes out
// of scope at the end of the helper.
void makeFile(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("x");
}

// Every path below root, so that a test can tell exactly what was created.
QStringList treeBelow(const QString &root)
{
    QStringList all;
    // Hidden and System are included so that dot-entries and links, dangling ones among them, are
    // also counted, and the snapshot misses nothing a call might leave behind.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    // Sorting removes any dependence on iteration order, so two snapshots compare equal whenever
    // they hold the same relative paths.
    all.sort();
    return all;
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

private slots:
    void listSubfoldersVisibleFoldersOnly_data();
    void listSubfoldersVisibleFoldersOnly();
    void listSubfoldersKeepsFileSystemOrder();
    void listSubfoldersAddsNothing_data();
    void listSubfoldersAddsNothing();
    void listSubfoldersMask_data();
    void listSubfoldersMask();


    void forceFolderCreatesMissingLevels_data();
    void forceFolderCreatesMissingLevels();
    void forceFolderOnExistingFolderCreatesNothing();
    void forceFolderFollowsLinkedFolder();
    void forceFolderBlockedByFile();
    void forceFolderRelativePathTakenFromRoot();
    void forceFolderEmptyPath();
};

// Each row of this test is expected to give the same result, whether or not the folder path ends
// in a separator.
void TestFolders::listSubfoldersVisibleFoldersOnly_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("without trailing separator") << QString();
    QTest::newRow("with trailing separator") << QStringLiteral("/");
}

void TestFolders::listSubfoldersVisibleFoldersOnly()
{
    QFETCH(QString, suffix);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path() + QStringLiteral("/docs");
    // The tree mixes plain folders, a dotted name, a hidden folder, a non-ASCII name and a nested
    // folder. Only the direct, visible subfolders are expected back, so Alpha/inner and .hidden
    // must not appear.
    makeDirs(dir, {QStringLiteral("Alpha"), QStringLiteral("beta.old"), QStringLiteral(".hidden"),
                   QStringLiteral("เอกสาร"), QStringLiteral("Alpha/inner")});
    // Two files, one of them hidden, sit beside the folders. Neither may be listed, because only
    // folders count.
    makeFile(dir + QStringLiteral("/file.txt"));
    makeFile(dir + QStringLiteral("/.hiddenfile"));
    makeDirs(tmp.path(), {QStringLiteral("elsewhere")});
    // Links count as what they point to.
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/elsewhere"), dir + QStringLiteral("/linkToDir")));
    // A link to a file and a dangling link resolve to no folder, so both are left out. .hiddenLink
    // points at a folder but is still left out, because its own name is hidden.
    QVERIFY(QFile::link(dir + QStringLiteral("/file.txt"), dir + QStringLiteral("/linkToFile")));
    QVERIFY(QFile::link(dir + QStringLiteral("/nothing"), dir + QStringLiteral("/danglingLink")));
    QVERIFY(QFile::link(dir + QStringLiteral("/.hidden"), dir + QStringLiteral("/.hiddenLink")));

    // The list is pre-filled, including a duplicate of Alpha, to show that listSubfolders only
    // appends: it removes nothing and does not skip names already present.
    QStringList list{QStringLiteral("kept"), QStringLiteral("Alpha")};
    listSubfolders(dir + suffix, list, QStringLiteral("*"));

    // The first two entries must come through untouched and still in front.
    QCOMPARE(list.mid(0, 2), (QStringList{QStringLiteral("kept"), QStringLiteral("Alpha")}));
    QStringList added = list.mid(2);
    // The order of the appended names is not under test here, so they are sorted before being
    // compared with the four expected names.
    added.sort();
    QCOMPARE(added, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta.old"),
                                 QStringLiteral("linkToDir"), QStringLiteral("เอกสาร")}));
}

void TestFolders::listSubfoldersKeepsFileSystemOrder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QStringList made;
    // (i * 17) % 40 visits each number from 0 to 39 once, because 17 and 40 share no factor. For
    // example, i = 1, 2, 3 give d17, d34, d11, so creation order differs from name order.
    for (int i = 0; i < 40; ++i)
        made << QStringLiteral("d%1").arg((i * 17) % 40);
    makeDirs(tmp.path(), made);

    // QDir's unsorted listing is the directory's own order as well.
    const QStringList expected = QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList list;
    listSubfolders(tmp.path(), list, QStringLiteral("*"));
    // Compared without sorting: the appended names must follow QDir's unsorted listing exactly, so
    // listSubfolders must not reorder them.
    QCOMPARE(list, expected);
}

void TestFolders::listSubfoldersAddsNothing_data()
{
    QTest::addColumn<QString>("relFolder");
    // Every row must leave the list as it was: a missing path, a folder holding only files, a
    // folder holding only hidden folders, and a path naming a file.
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("no subfolders") << QStringLiteral("filesOnly");
    QTest::newRow("only hidden subfolders") << QStringLiteral("hiddenOnly");
    QTest::newRow("a file, not a folder") << QStringLiteral("filesOnly/a.txt");
}

void TestFolders::listSubfoldersAddsNothing()
{
    QFETCH(QString, relFolder);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    makeDirs(tmp.path(), {QStringLiteral("filesOnly"), QStringLiteral("hiddenOnly/.a"), QStringLiteral("hiddenOnly/.b")});
    makeFile(tmp.path() + QStringLiteral("/filesOnly/a.txt"));
    makeFile(tmp.path() + QStringLiteral("/hiddenOnly/b.txt"));

    // Pre-filled with x, so the check also shows that nothing is removed or cleared.
    QStringList list{QStringLiteral("x")};
    listSubfolders(tmp.path() + u'/' + relFolder, list, QStringLiteral("*"));
    QCOMPARE(list, QStringList{QStringLiteral("x")});
}

void TestFolders::listSubfoldersMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("star") << QStringLiteral("*")
                          << QStringList{QStringLiteral("Docs"), QStringLiteral("Docs.2564"), QStringLiteral("docs"), QStringLiteral("Pics")};
    // D* leaves out lowercase docs, so the mask is matched case-sensitively here, while the star
    // row keeps Docs and docs as separate folders.
    QTest::newRow("prefix star") << QStringLiteral("D*") << QStringList{QStringLiteral("Docs"), QStringLiteral("Docs.2564")};
    // The name, and the name with any extension, as the Windows search reads it.
    QTest::newRow("plain name") << QStringLiteral("Docs") << QStringList{QStringLiteral("Docs"), QStringLiteral("Docs.2564")};
    // ? stands for exactly one character, so only the four-letter Pics matches.
    QTest::newRow("question mark") << QStringLiteral("?ics") << QStringList{QStringLiteral("Pics")};
    QTest::newRow("no match") << QStringLiteral("X*") << QStringList{};
}

void TestFolders::listSubfoldersMask()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    makeDirs(tmp.path(), {QStringLiteral("Docs"), QStringLiteral("Docs.2564"), QStringLiteral("docs"), QStringLiteral("Pics")});
    // Docsfile matches D* but is a file, so it must never be listed under any mask.
    makeFile(tmp.path() + QStringLiteral("/Docsfile"));

    QStringList list;
    listSubfolders(tmp.path(), list, mask);
    // Both sides are sorted, because this test pins down only which names match, not their order.
    list.sort();
    expected.sort();
    QCOMPARE(list, expected);
}

void TestFolders::forceFolderCreatesMissingLevels_data()
{
    QTest::addColumn<QString>("rel");
    QTest::newRow("three missing levels") << QStringLiteral("app/wwwroot/Docs/Sub");
    // A trailing separator must create the same folders as the same path without one.
    QTest::newRow("trailing separator") << QStringLiteral("app/wwwroot/Docs/Sub/");
    QTest::newRow("one missing level") << QStringLiteral("app/Sub");
    QTest::newRow("Thai and spaces") << QStringLiteral("app/เอกสาร ปี 2564/งวด 1");
}

void TestFolders::forceFolderCreatesMissingLevels()
{
    QFETCH(QString, rel);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Only app exists beforehand, so each row leaves one to three levels below it missing.
    makeDirs(tmp.path(), {QStringLiteral("app")});

    forceFolder(tmp.path() + u'/' + rel);

    QVERIFY(QFileInfo(tmp.path() + u'/' + rel).isDir());
    // Nothing besides the path and its parents.
    QStringList expected;
    QString cur;
    // Builds every prefix of rel. For app/wwwroot/Docs/Sub this gives app, app/wwwroot,
    // app/wwwroot/Docs and app/wwwroot/Docs/Sub. SkipEmptyParts drops the empty piece after a
    // trailing separator, so that row expects the same four paths.
    for (const QString &part : rel.split(u'/', Qt::SkipEmptyParts)) {
        cur = cur.isEmpty() ? part : cur + u'/' + part;
        expected << cur;
    }
    expected.sort();
    // Comparing the whole tree catches any extra folder or file created beside the path.
    QCOMPARE(treeBelow(tmp.path()), expected);
}

void TestFolders::forceFolderOnExistingFolderCreatesNothing()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    makeDirs(tmp.path(), {QStringLiteral("app/wwwroot/Docs")});
    // Snapshot taken after setup, so any later difference comes from forceFolder.
    const QStringList before = treeBelow(tmp.path());

    // The exact path, the same path with a separator and an existing ancestor are each already
    // present, so none of the three calls may add anything.
    forceFolder(tmp.path() + QStringLiteral("/app/wwwroot/Docs"));
    forceFolder(tmp.path() + QStringLiteral("/app/wwwroot/Docs/"));
    forceFolder(tmp.path() + QStringLiteral("/app/wwwroot"));

    QCOMPARE(treeBelow(tmp.path()), before);
}

void TestFolders::forceFolderFollowsLinkedFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    makeDirs(tmp.path(), {QStringLiteral("target")});
    // link is a symbolic link to the real folder target.
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/target"), tmp.path() + QStringLiteral("/link")));

    // The first level of this path is the link, so the new folders must be made through it.
    forceFolder(tmp.path() + QStringLiteral("/link/new/deeper"));

    // The folders appear inside the link's target, and the link itself is still a link, not
    // replaced by a real folder.
    QVERIFY(QFileInfo(tmp.path() + QStringLiteral("/target/new/deeper")).isDir());
    QVERIFY(QFileInfo(tmp.path() + QStringLiteral("/link")).isSymLink());
}

void TestFolders::forceFolderBlockedByFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A regular file stands where a folder is asked for, both as the whole path and as a parent of
    // a deeper one.
    makeFile(tmp.path() + QStringLiteral("/plain"));
    const QStringList before = treeBelow(tmp.path());

    // Cannot succeed; must neither raise nor hang, and must not disturb the file.
    forceFolder(tmp.path() + QStringLiteral("/plain"));
    forceFolder(tmp.path() + QStringLiteral("/plain/sub/deeper"));

    // The tree is compared before the file check, so any stray folder made beside plain also fails
    // the test.
    QCOMPARE(treeBelow(tmp.path()), before);
    QVERIFY(QFileInfo(tmp.path() + QStringLiteral("/plain")).isFile());
}

void TestFolders::forceFolderRelativePathTakenFromRoot()
{
    QTemporaryDir tmp;
    QTemporaryDir work;
    QVERIFY(tmp.isValid() && work.isValid());
    // canonicalPath resolves any links in the temporary path, so absTarget is the real location
    // that the later isDir check looks at.
    const QString absTarget = QDir(tmp.path()).canonicalPath() + QStringLiteral("/a/b");
    QVERIFY(absTarget.startsWith(u'/'));
    // Dropping the leading slash turns the absolute path into a relative one; for example,
    // /tmp/x/a/b becomes tmp/x/a/b.
    const QString relative = absTarget.mid(1);

    // Run from another folder to see that the working folder plays no part.
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    // The old working folder is restored right after the call, before any check that could return
    // early leaves it changed.
    forceFolder(relative);
    QDir::setCurrent(oldCwd);

    QVERIFY(QFileInfo(absTarget).isDir());
    // Nothing may appear under the working folder, which shows the relative path was not resolved
    // against it.
    QCOMPARE(treeBelow(work.path()), QStringList{});
}

void TestFolders::forceFolderEmptyPath()
{
    // Taken as the root, which exists: nothing to do and nothing raised.
    forceFolder(QString());
    // The only checks are that the call returned and that the root is still a folder.
    QVERIFY(QFileInfo(QStringLiteral("/")).isDir());
}

// A GUI-less main is enough, since these tests use only the file system and no widgets.
QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
