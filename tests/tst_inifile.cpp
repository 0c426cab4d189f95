/*
 * Exercises IniFile, an INI reader and writer that keeps changes staged in memory until save
 * writes them, through Qt Test data-driven slots. Each test writes raw bytes into a QTemporaryDir
 * with TempProgramDir::writeFile, opens an IniFile on them, reads values or stages changes, saves,
 * and compares the bytes on disk with the expected bytes, often rereading through a fresh IniFile
 * too. The anonymous-namespace helpers fill table rows, turn an operation string into an IniFile
 * call, and inspect the folder and mode bits after a save. The groups cover parsing rules, writes
 * that keep the file's layout, encoding and line breaks, refused input raising velmic::Error
 * naming the path, permissions, and section operations that save checks again against the file as
 * it reads at that moment.
 */
#include "core/errors.h"
#include "settings/inifile.h"
#include "support/iniencoding.h"
#include "support/progdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using velmic::Error;
using velmic::IniFile;

namespace {

// The folder's entries but the version a save keeps beside the file (tested
// on its own): what a replacement left behind.
QStringList leftBeside(const QString &dir)
{
    // Hidden entries are listed too, so a dot-named temporary file left by a failed or finished
    // replacement would still show up; only . and .. are left out.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // With the kept version dropped, a clean save leaves exactly the ini file's own name, which is
    // what the callers compare against.
    names.removeIf([](const QString &n) { return n.endsWith(QStringLiteral(".previous")); });
    return names;
}

// A default no file in these tests holds, so a found empty value and a
// missing key stay apart.
const QString kDefault = QStringLiteral("<default>");

// Permissions as the mode bits hold them; QFileInfo adds the *User flags for
// whoever runs the test.
QFileDevice::Permissions modeOf(const QString &path)
{
    // Run by the file's owner, a file set to ReadOwner|WriteOwner also reports ReadUser|WriteUser;
    // masking the *User bits off leaves only Owner, Group and Other, so the result can be compared
    // with the permissions that were set.
    return QFileInfo(path).permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Fills one row of read_data; expected is kDefault when the lookup must find nothing.
void readRow(const char *name, const QByteArray &file, const QString &section, const QString &key,
             const QString &expected)
{
    // The stream order must match the addColumn order in read_data: file, section, key, expected.
    QTest::newRow(name) << file << section << key << expected;
}

// writes holds (section, key, value) triples, applied in order.
void writeRow(const char *name, const QByteArray &before, const QStringList &writes, const QByteArray &after)
{
    // Streams into write_data's columns before, writes, after; write checks that the writes list
    // holds a multiple of three strings.
    QTest::newRow(name) << before << writes << after;
}

// Stages one operation written as "kind|arguments...": set|s|k|v,
// removeKey|s|k, removeSection|s, rename|from|to, add|s, require|s.
void stageOperation(IniFile &ini, const QString &op)
{
    // There is no escaping, so an argument can hold line breaks or blanks but never '|';
    // "rename|s|n" gives {"rename", "s", "n"}, and "rename| |y" passes a one-blank name unchanged.
    const QStringList a = op.split(u'|');
    const QString &kind = a.at(0);
    // Each kind maps to one IniFile call; an unknown kind records a failure and stages nothing, so
    // a typo in a table row cannot pass silently.
    if (kind == QLatin1String("set"))
        ini.setValue(a.at(1), a.at(2), a.at(3));
    else if (kind == QLatin1String("removeKey"))
        ini.removeKey(a.at(1), a.at(2));
    else if (kind == QLatin1String("removeSection"))
        ini.removeSection(a.at(1));
    else if (kind == QLatin1String("rename"))
        ini.renameSection(a.at(1), a.at(2));
    else if (kind == QLatin1String("add"))
        ini.addSection(a.at(1));
    else if (kind == QLatin1String("require"))
        ini.requireSection(a.at(1));
    else
        QTest::qFail(qPrintable(QStringLiteral("unknown operation ") + op), __FILE__, __LINE__);
}

} // namespace

// Each private slot is a test; a slot ending in _data fills the table for the slot of the same
// name, which QTest then runs once per row.
class IniFileTest : public QObject {
    Q_OBJECT

private slots:
    // Reading: parsing rules, UTF-16 code units, section order and a missing file.
    void read_data();
    void read();
    void utf16LeCodeUnits();
    void sectionsInFileOrder();
    void missingFile();

    // Writing: layout kept around replaced values, encodings, line breaks and quoting that
    // round-trips.
    void write_data();
    void write();
    void byteOrderMarkInsideTheFileIsACharacter();
    void encodingAndLineBreaksKept_data();
    void encodingAndLineBreaksKept();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();

    // Failures and the file system: refused input, a missing folder, an unreadable file,
    // permissions, and staged writes cleared by a save.
    void refusedWriteChangesNothing_data();
    void refusedWriteChangesNothing();
    void missingFolderFailsAndKeepsStagedWrites();
    void unreadableFileIsNotReplaced();
    void newFile_data();
    void newFile();
    void existingFileKeepsPermissions();
    void savedWritesAreNotWrittenAgain();

    // Section operations, their refusal at staging time and again at save time.
    void operations_data();
    void operations();
    void refusedOperationsChangeNothing_data();
    void refusedOperationsChangeNothing();
    void operationsThatNoLongerApplyWriteNothing_data();
    void operationsThatNoLongerApplyWriteNothing();
    void operationsKeepEncodingAndLineBreaks_data();
    void operationsKeepEncodingAndLineBreaks();
};

// Each row is a file's bytes and one lookup; kDefault as expected means the lookup must fail.
void IniFileTest::read_data()
{
    // Column order must match the order readRow streams in.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Line breaks.
    readRow("CRLF", "[s]\r\nk=v\r\n", "s", "k", "v");
    readRow("LF", "[s]\nk=v\n", "s", "k", "v");
    readRow("CR", "[s]\rk=v\r", "s", "k", "v");
    // A lone CR breaks the line even in a CRLF file, so "w=x" is a key of its own rather than part
    // of k's value.
    readRow("CR alone ends the value", "[s]\r\nk=v\rw=x", "s", "k", "v");
    readRow("CR alone ends the line before a key", "[s]\r\nk=v\rw=x", "s", "w", "x");
    readRow("mixed breaks", "[s]\rk=1\nm=2\r\nn=3", "s", "n", "3");
    readRow("last line without break", "[s]\r\nk=v", "s", "k", "v");
    // A line holding only spaces, tabs and vertical tabs counts as blank.
    readRow("blank lines ignored", "\r\n\r\n[s]\r\n\r\n \t\v\r\nk=v\r\n", "s", "k", "v");

    // Blanks, keys and values.
    readRow("blanks around key and value", "[s]\r\n \t\vk \t\v= \t\vv  w \t\v\r\n", "s", "k", "v  w");
    readRow("blanks before [", " \t\v[s]\r\nk=v", "s", "k", "v");
    readRow("blanks around the section name", "[ \ts\v ]\r\nk=v", "s", "k", "v");
    // Form feed is not trimmed, so the key is "\fk" and "k" is not found.
    readRow("form feed is no blank", "[s]\r\n\fk=v\r\n", "s", "k", kDefault);
    readRow("empty value", "[s]\r\nk=\r\n", "s", "k", "");
    readRow("blank value", "[s]\r\nk= \t \r\n", "s", "k", "");
    readRow("key ends at the first =", "[s]\r\nk=a=b\r\n", "s", "k", "a=b");
    // The line splits at the first '='; trimming the rest leaves "= b".
    readRow("value may start with =", "[s]\r\nk = = b\r\n", "s", "k", "= b");
    readRow("line without = holds no key", "[s]\r\nk\r\n", "s", "k", kDefault);
    // A line without '=' is skipped but keeps the current section open.
    readRow("line without = does not end the section", "[s]\r\njunk\r\nk=v", "s", "k", "v");

    // Quotes.
    readRow("double quotes removed", "[s]\r\nk=\"v\"\r\n", "s", "k", "v");
    readRow("single quotes removed", "[s]\r\nk='v'\r\n", "s", "k", "v");
    // Blanks are trimmed before the quotes are removed, so blanks inside the quotes survive.
    readRow("quotes keep edge blanks", "[s]\r\nk= \" v \" \r\n", "s", "k", " v ");
    // Only the outer pair goes: ""v"" reads as "v" with its quotes.
    readRow("one pair only", "[s]\r\nk=\"\"v\"\"\r\n", "s", "k", "\"v\"");
    readRow("empty quotes", "[s]\r\nk=\"\"\r\n", "s", "k", "");
    readRow("unmatched quotes kept", "[s]\r\nk=\"v'\r\n", "s", "k", "\"v'");
    // A single quote character is not a pair, so it is the value.
    readRow("lone quote kept", "[s]\r\nk=\"\r\n", "s", "k", "\"");
    readRow("inner quotes kept", "[s]\r\nk=a \"b\" c\r\n", "s", "k", "a \"b\" c");
    // The closing quote must be the value's last character for the pair to count.
    readRow("quote not at the end", "[s]\r\nk=\"v\" x\r\n", "s", "k", "\"v\" x");

    // Comments.
    readRow("comment line invisible", "[s]\r\n;k=1\r\nk=2", "s", "k", "2");
    readRow("indented comment", "[s]\r\n \t;k=1\r\n", "s", "k", kDefault);
    readRow("# is ordinary", "[s]\r\n#k=1\r\n", "s", "#k", "1");
    // There are no trailing comments; everything after '=' is value.
    readRow("no comment after a value", "[s]\r\nk=v ;note\r\n", "s", "k", "v ;note");
    readRow("comment does not end the section", "[s]\r\n; [t]\r\nk=v", "s", "k", "v");

    // Section headers.
    readRow("text after ] ignored", "[s] x\r\nk=v", "s", "k", "v");
    readRow("header holds no key", "[s]x=1\r\n", "s", "x", kDefault);
    // Without ']' the rest of the line is the name.
    readRow("header without ]", "[s\r\nk=v", "s", "k", "v");
    readRow("name ends at the first ]", "[s]t]\r\nk=v", "s", "k", "v");
    readRow("header may hold =", "[a=b]\r\nk=v", "a=b", "k", "v");
    // Keys above the first header belong to no section, neither to "s" nor to the empty name.
    readRow("keys above the first header are in no section", "k=v\r\n[s]\r\n", "s", "k", kDefault);
    readRow("keys above the first header are not the empty section", "k=v\r\n[s]", "", "k", kDefault);
    readRow("section ends at the next header", "[s]\r\n[t]\r\nk=v", "s", "k", kDefault);

    // Name matching.
    readRow("ASCII case ignored", "[SeCtIoN]\r\nKeY=v", "section", "kEy", "v");
    // Letters outside ASCII are not case-folded, so the file's capital letter does not match the
    // caller's small one.
    readRow("other section letters keep case", "[\xC3\x84]\r\nk=v", QStringLiteral("\u00E4"), "k", kDefault);
    readRow("other key letters keep case", "[s]\r\n\xC3\x89=v", "s", QStringLiteral("\u00E9"), kDefault);
    // '@' and '`' differ only in the bit that separates ASCII cases, yet only letters are folded.
    readRow("only letters are folded", "[s]\r\n@=v", "s", "`", kDefault);
    // The caller's names are trimmed of the same blanks as the file's.
    readRow("caller names are trimmed", "[s]\r\nk=v", " s\t", "\vk ", "v");
    // Of several sections whose names match, only the first is searched, and within it the first
    // matching key wins.
    readRow("only the first matching section is searched", "[s]\r\na=1\r\n[S]\r\nb=2", "s", "b", kDefault);
    readRow("the first matching section", "[s]\r\na=1\r\n[S]\r\na=2", "S", "a", "1");
    readRow("first matching key wins", "[s]\r\nk=1\r\nK=2", "s", "k", "1");

    // Missing names and encodings.
    readRow("missing section", "[s]\r\nk=v", "t", "k", kDefault);
    readRow("missing key", "[s]\r\nk=v", "s", "x", kDefault);
    readRow("empty file", "", "s", "k", kDefault);
    readRow("UTF-8", QStringLiteral("[ส่วน]\r\nคีย์=ค่า").toUtf8(), QStringLiteral("ส่วน"),
            QStringLiteral("คีย์"), QStringLiteral("ค่า"));
    // A UTF-8 byte-order mark at the file's start is not part of the first header.
    readRow("UTF-8 BOM before the first header", "\xEF\xBB\xBF[s]\r\nk=v", "s", "k", "v");
}

void IniFileTest::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TempProgramDir::writeFile(path, file);

    // The constructor reads the file; a const instance is enough for lookups.
    const IniFile ini(path);
    QVERIFY(ini.exists());
    QCOMPARE(ini.value(section, key, kDefault), expected);
    // contains must agree with whether the default came back, which rests on no row's file holding
    // kDefault as a value.
    QCOMPARE(ini.contains(section, key), expected != kDefault);
}

void IniFileTest::utf16LeCodeUnits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // Bytes 0x0A and 0x0D inside a code unit (U+0A0D, U+0D0A) break no line;
    // a stray odd byte at the end stays at the end.
    const QString text = QStringLiteral("[s]\r\nk=\u0A0Dก\u0D0A\r\nn=2");
    // The appended 'A' is one byte after UTF-16LE text, an odd byte that forms no whole code unit.
    TempProgramDir::writeFile(path, encodedIni(text, QStringLiteral("utf16le")) + 'A');

    IniFile ini(path);
    // Splitting lines on bytes would cut this value; reading by code units keeps it whole.
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("\u0A0Dก\u0D0A"));
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("n")), QStringLiteral("2"));
    ini.setValue(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("y"));
    ini.save();
    // The new key lands after n=2, the missing break before it is added, and the odd byte stays
    // last.
    QCOMPARE(TempProgramDir::readFile(path), encodedIni(text + QStringLiteral("\r\nx=y\r\n"), QStringLiteral("utf16le")) + 'A');
}

void IniFileTest::sectionsInFileOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // Traced: "k=0" is in no section, "  [ A ] x" gives A, ";[c]" is a comment, [B] is listed
    // apart from b, "[]" adds nothing, "[d" gives d and "key=[e]" is a key line.
    TempProgramDir::writeFile(path, "k=0\r\n[b]\r\n  [ A ] x\r\n;[c]\r\n[B]\r\n[]\r\n[d\r\nkey=[e]\r\n");

    IniFile ini(path);
    QCOMPARE(ini.sections(), (QStringList{"b", "A", "B", "d"}));
    // A staged write into a new section shows at the end of sections() before any save.
    ini.setValue(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(ini.sections(), (QStringList{"b", "A", "B", "d", "new"}));
}

void IniFileTest::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.ini"));

    IniFile ini(path);
    QVERIFY(!ini.exists());
    QVERIFY(ini.sections().isEmpty());
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("k"), kDefault), kDefault);
    // With nothing staged, save creates no file.
    ini.save();
    QVERIFY(!QFileInfo::exists(path));
}

void IniFileTest::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QByteArray>("after");

    // An existing key.
    writeRow("replace the value", "[s]\r\nk=old\r\nz=1\r\n", {"s", "k", "new"}, "[s]\r\nk=new\r\nz=1\r\n");
    // Only the value text between the blanks is replaced; the key keeps its file spelling and
    // indentation, and the blanks around the value stay.
    writeRow("replace keeps the key's spelling and the layout", "[Sec]\r\n\t Key \t=  old  \r\n",
             {"SEC", "KEY", "new"}, "[Sec]\r\n\t Key \t=  new  \r\n");
    // The old value's quotes go when the new value needs none.
    writeRow("replace a quoted value", "[s]\r\nk=\"old\"\r\n", {"s", "k", "new"}, "[s]\r\nk=new\r\n");
    writeRow("replace an empty value", "[s]\r\nk=\r\n", {"s", "k", "new"}, "[s]\r\nk=new\r\n");
    // A blank old value gets the new value after its blanks.
    writeRow("replace a blank value", "[s]\r\nk =  \r\n", {"s", "k", "new"}, "[s]\r\nk =  new\r\n");
    // A leading blank would be trimmed on reading, so the value is written in double quotes.
    writeRow("replace with a quoted value", "[s]\r\nk = old\r\n", {"s", "k", " new"}, "[s]\r\nk = \" new\"\r\n");
    // An equal value leaves the line byte for byte, quotes and trailing blank included.
    writeRow("same value keeps the line", "[s]\r\nk = \"v\" \r\n", {"s", "k", "v"}, "[s]\r\nk = \"v\" \r\n");
    writeRow("first key of the first section only", "[s]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\n", {"s", "k", "X"},
             "[s]\r\nk=X\r\nk=2\r\n[s]\r\nk=3\r\n");
    writeRow("last line without break", "[s]\r\nk=1", {"s", "k", "2"}, "[s]\r\nk=2");
    // Lines that are not rewritten keep their bytes even when they are not valid UTF-8.
    writeRow("invalid UTF-8 of other lines kept", "[s]\r\nold=caf\xE9\r\nk=1\r\n", {"s", "k", "2"},
             "[s]\r\nold=caf\xE9\r\nk=2\r\n");

    // A new key in an existing section.
    writeRow("after the last key line", "[s]\r\na=1\r\n; note\r\n\r\n[t]\r\nb=2\r\n", {"s", "n", "v"},
             "[s]\r\na=1\r\nn=v\r\n; note\r\n\r\n[t]\r\nb=2\r\n");
    // With no key line in the section, the new key follows the header directly.
    writeRow("right after the header of a section without keys", "[s]\r\n;k=1\r\n\r\n[t]\r\n", {"s", "k", "2"},
             "[s]\r\nk=2\r\n;k=1\r\n\r\n[t]\r\n");
    // A line without '=' counts as a section line for placement; the blank line does not.
    writeRow("below a line without =", "[s]\r\njunk\r\n\r\n", {"s", "n", "v"}, "[s]\r\njunk\r\nn=v\r\n\r\n");
    writeRow("into the first of two matching sections", "[s]\r\na=1\r\n[S]\r\nb=2\r\n", {"s", "c", "3"},
             "[s]\r\na=1\r\nc=3\r\n[S]\r\nb=2\r\n");
    // The first header, not the top of the file, opens the target section.
    writeRow("not into the keys above the first header", "k=1\r\n[s]\r\n", {"s", "k", "2"},
             "k=1\r\n[s]\r\nk=2\r\n");
    writeRow("after a last line without break", "[s]\r\na=1", {"s", "n", "v"}, "[s]\r\na=1\r\nn=v\r\n");
    writeRow("after a header without break", "[s]", {"s", "n", "v"}, "[s]\r\nn=v\r\n");
    // The new line is put before the unbroken comment, which stays last and still unbroken.
    writeRow("a closing comment without break stays last", "[s]\r\na=1\r\n;c", {"s", "n", "v"},
             "[s]\r\na=1\r\nn=v\r\n;c");
    writeRow("text after ] kept", "[s] ; all\r\n", {"s", "n", "v"}, "[s] ; all\r\nn=v\r\n");
    // A new key keeps the caller's spelling while the matched header keeps the file's.
    writeRow("caller's key spelling, file's section spelling", "[Sec]\r\n", {"SEC", "MyKey", "v"},
             "[Sec]\r\nMyKey=v\r\n");

    // A new section.
    writeRow("new section at the end", "[s]\r\na=1\r\n", {"t", "k", "v"}, "[s]\r\na=1\r\n[t]\r\nk=v\r\n");
    writeRow("new section after a last line without break", "[s]\r\na=1", {"t", "k", "v"},
             "[s]\r\na=1\r\n[t]\r\nk=v\r\n");
    writeRow("new section after blank lines", "[s]\r\n\r\n", {"t", "k", "v"}, "[s]\r\n\r\n[t]\r\nk=v\r\n");
    // A file with no line break at all gets CRLF for its new lines.
    writeRow("new section in an empty file", "", {"t", "k", "v"}, "[t]\r\nk=v\r\n");
    writeRow("new section in a file without breaks", "k=1", {"s", "k", "2"}, "k=1\r\n[s]\r\nk=2\r\n");
    writeRow("names written trimmed", "", {" s\t", "\vk ", "v"}, "[s]\r\nk=v\r\n");

    // Line breaks of new lines.
    writeRow("LF file", "[s]\na=1\n", {"s", "n", "v", "t", "k", "v"}, "[s]\na=1\nn=v\n[t]\nk=v\n");
    writeRow("CR file", "[s]\ra=1\r", {"s", "n", "v", "t", "k", "v"}, "[s]\ra=1\rn=v\r[t]\rk=v\r");
    // The file's first break is used for every added line, even where later lines use another.
    writeRow("the first break decides", "[s]\na=1\r\n", {"s", "n", "v"}, "[s]\na=1\r\nn=v\n");

    // Several writes and quoting.
    writeRow("several writes", "", {"s", "a", "1", "s", "b", "2", "t", "c", "3", "s", "a", "4"},
             "[s]\r\na=4\r\nb=2\r\n[t]\r\nc=3\r\n");
    // Quotes are added when trimming or quote removal would change the value; the result is
    // wrapped in double quotes with no escaping, so reading strips exactly one pair back.
    writeRow("values that need quotes",
             "", {"s", "a", " x", "s", "b", "x\t", "s", "c", "\"x\"", "s", "d", "'x'", "s", "e", "\v"},
             "[s]\r\na=\" x\"\r\nb=\"x\t\"\r\nc=\"\"x\"\"\r\nd=\"'x'\"\r\ne=\"\v\"\r\n");
    // Values that read back unchanged as they are stay unquoted: a lone leading quote, a trailing
    // single quote, an empty value and inner quotes.
    writeRow("values that need no quotes", "", {"s", "a", "\"x", "s", "b", "x'", "s", "c", "", "s", "d", "a \"b\" c"},
             "[s]\r\na=\"x\r\nb=x'\r\nc=\r\nd=a \"b\" c\r\n");
}

void IniFileTest::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    // Guards the table: each write is a section, key, value triple.
    QCOMPARE(writes.size() % 3, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TempProgramDir::writeFile(path, before);

    IniFile ini(path);
    // Triples apply in order, so a later one for the same key overrides an earlier one.
    for (qsizetype i = 0; i < writes.size(); i += 3)
        ini.setValue(writes[i], writes[i + 1], writes[i + 2]);
    ini.save();
    // The whole file is compared, so any change to untouched bytes shows.
    QCOMPARE(TempProgramDir::readFile(path), after);
    // The temporary file of the replacement is gone.
    QCOMPARE(leftBeside(dir.path()),
             QStringList{"t.ini"});

    // The last write of each key is what the instance and the file read.
    const IniFile reread(path);
    // Walks the triples from last to first, checking each section/key pair once, at its last
    // write.
    for (qsizetype i = writes.size() - 3; i >= 0; i -= 3) {
        bool later = false;
        for (qsizetype j = i + 3; j < writes.size(); j += 3)
            later = later || (writes[j] == writes[i] && writes[j + 1] == writes[i + 1]);
        if (later)
            continue;
        // The instance that saved still answers with the written values after save.
        QCOMPARE(ini.value(writes[i], writes[i + 1], kDefault), writes[i + 2]);
        // A fresh instance reading the saved bytes must agree.
        QCOMPARE(reread.value(writes[i], writes[i + 1], kDefault), writes[i + 2]);
    }
}

void IniFileTest::byteOrderMarkInsideTheFileIsACharacter()
{
    // Only the file's first bytes can be its byte-order mark; a line that
    // begins with U+FEFF holds a key whose name begins with it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // The first mark leads the file; the second begins a key line.
    const QByteArray before = "\xEF\xBB\xBF[s]\r\n\xEF\xBB\xBFk=1\r\nk=2\r\n";
    TempProgramDir::writeFile(path, before);
    // This key name is U+FEFF followed by "k", distinct from "k".
    const QString marked = QChar(0xFEFF) + QStringLiteral("k");
    IniFile ini(path);
    QCOMPARE(ini.value(QStringLiteral("s"), marked), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("2"));
    // Two passes with fresh instances: the second writes a value already there and must leave the
    // bytes alone.
    for (int i = 0; i < 2; ++i) {
        IniFile again(path);
        again.setValue(QStringLiteral("s"), marked, QStringLiteral("3"));
        again.save();
    }
    // Only the marked key's value changed; both marks stay where they were.
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("\xEF\xBB\xBF[s]\r\n\xEF\xBB\xBFk=3\r\nk=2\r\n"));
}

void IniFileTest::encodingAndLineBreaksKept_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("lineBreak");

    // Three encodings times three breaks give nine rows named like "utf8bom CRLF".
    for (const char *encoding : {"utf8", "utf8bom", "utf16le"}) {
        for (const char *lineBreak : {"\r\n", "\n", "\r"}) {
            const QString br = QString::fromLatin1(lineBreak);
            const QString shown = br == QLatin1String("\r\n") ? QStringLiteral("CRLF")
                : br == QLatin1String("\n")                   ? QStringLiteral("LF")
                                                              : QStringLiteral("CR");
            // The row name shows the break by name, since the raw characters would print as line
            // breaks.
            QTest::addRow("%s %s", encoding, qPrintable(shown)) << QString::fromLatin1(encoding) << br;
        }
    }
}

void IniFileTest::encodingAndLineBreaksKept()
{
    QFETCH(QString, encoding);
    QFETCH(QString, lineBreak);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // The closing empty element makes the joined text end with a break.
    const QStringList before{"[ส่วน]", "k=ก", ";ข", ""};
    TempProgramDir::writeFile(path, encodedIni(before.join(lineBreak), encoding));

    IniFile ini(path);
    QCOMPARE(ini.value(QStringLiteral("ส่วน"), QStringLiteral("k")), QStringLiteral("ก"));
    ini.setValue(QStringLiteral("ส่วน"), QStringLiteral("k"), QStringLiteral("ค"));
    ini.setValue(QStringLiteral("ส่วน"), QStringLiteral("n"), QStringLiteral("ง"));
    ini.setValue(QStringLiteral("ใหม่"), QStringLiteral("x"), QStringLiteral("y"));
    ini.save();

    // The new key follows k before the comment, the new section goes last, and encoding and break
    // match the original.
    const QStringList after{"[ส่วน]", "k=ค", "n=ง", ";ข", "[ใหม่]", "x=y", ""};
    QCOMPARE(TempProgramDir::readFile(path), encodedIni(after.join(lineBreak), encoding));
    QCOMPARE(IniFile(path).value(QStringLiteral("ใหม่"), QStringLiteral("x")), QStringLiteral("y"));
}

void IniFileTest::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("value");

    // Values that look like syntax (quotes, '=', ';', '[', '#') or carry blanks or control
    // characters, each of which must survive a write and a read.
    const QStringList values{" lead", "trail ", "\tboth\v", "   ", "\"dq\"", "'sq'", "\"\"", "\"", "'",
                             "\"mixed'", "'x\"", "a \"q\" b", "", "=", "k=v", "; not a comment",
                             "[not a section]", "#hash", "\f", "\x01x\x01", QStringLiteral(" ก ข ")};
    // The index in the row name keeps rows apart whose values print alike.
    for (qsizetype i = 0; i < values.size(); ++i)
        QTest::addRow("%lld: %s", qlonglong(i), qPrintable(values[i])) << values[i];
}

void IniFileTest::valuesReadBackExactly()
{
    QFETCH(QString, value);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // The old value is quoted and padded, so the replacement path for a quoted value is covered.
    TempProgramDir::writeFile(path, "[s]\r\nold = \"x\" \r\n");

    IniFile ini(path);
    // Replacing an existing value and adding a new key take different paths; both must round-trip.
    ini.setValue(QStringLiteral("s"), QStringLiteral("old"), value);
    ini.setValue(QStringLiteral("s"), QStringLiteral("new"), value);
    ini.save();

    const IniFile reread(path);
    QCOMPARE(reread.value(QStringLiteral("s"), QStringLiteral("old"), kDefault), value);
    QCOMPARE(reread.value(QStringLiteral("s"), QStringLiteral("new"), kDefault), value);
    // No value may come back as a header, so "[not a section]" must not add a section.
    QCOMPARE(reread.sections(), QStringList{"s"});
}

void IniFileTest::refusedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // A line break inside a value would put extra lines into the file, such as a new header, so
    // every break kind is refused.
    QTest::newRow("CRLF in value") << "s" << "k" << "a\r\n[evil]\r\nx=y";
    QTest::newRow("LF in value") << "s" << "k" << "a\nx=y";
    QTest::newRow("CR in value") << "s" << "k" << "a\rx=y";
    QTest::newRow("CR in value of a new key") << "s" << "n" << "a\rx=y";
    QTest::newRow("LF in key") << "s" << "n\nx" << "v";
    QTest::newRow("CR in key") << "s" << "n\rx" << "v";
    // Keys are refused that could not be read back as that key: containing '=', starting with ';'
    // or '[' after trimming, or empty after trimming.
    QTest::newRow("= in key") << "s" << "k=x" << "v";
    QTest::newRow("key beginning with ;") << "s" << ";n" << "v";
    QTest::newRow("key beginning with [") << "s" << " [n" << "v";
    QTest::newRow("empty key") << "s" << "" << "v";
    QTest::newRow("blank key") << "s" << " \t" << "v";
    // Section names are refused when they hold a break or ']', or are empty after trimming.
    QTest::newRow("LF in section") << "t\nx" << "k" << "v";
    QTest::newRow("CR in section") << "t\rx" << "k" << "v";
    QTest::newRow("] in section") << "s]x" << "k" << "v";
    QTest::newRow("empty section") << "" << "k" << "v";
    QTest::newRow("blank section") << "\v " << "k" << "v";
}

void IniFileTest::refusedWriteChangesNothing()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    const QByteArray before = "[s]\r\nk=1\r\n";
    TempProgramDir::writeFile(path, before);

    IniFile ini(path);
    // setValue itself throws, before anything is staged.
    try {
        ini.setValue(section, key, value);
        QFAIL("the write was not refused");
    } catch (const Error &e) {
        // The message must name the file in native form with native separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // The refused write left the staged state as it was.
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("1"));
    QCOMPARE(ini.sections(), QStringList{"s"});
    ini.save();
    // Saving afterwards writes nothing, so the bytes are unchanged.
    QCOMPARE(TempProgramDir::readFile(path), before);
}

void IniFileTest::missingFolderFailsAndKeepsStagedWrites()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("missing"));
    const QString path = folder + QStringLiteral("/t.ini");

    // The folder does not exist; the constructor does not fail for that.
    IniFile ini(path);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    try {
        ini.save();
        QFAIL("the save did not fail");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // save does not create the missing folder.
    QVERIFY(!QFileInfo::exists(folder));

    // The staged write survives the failure, so a retry can succeed.
    QVERIFY(QDir().mkpath(folder));
    ini.save();
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=v\r\n"));
}

void IniFileTest::unreadableFileIsNotReplaced()
{
#ifdef Q_OS_UNIX
    // Permission bits do not stop root from reading, so the case cannot occur.
    if (geteuid() == 0)
        QSKIP("root reads every file");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    const QByteArray before = "[s]\r\nkeep=me\r\n";
    TempProgramDir::writeFile(path, before);
    // Write-only for the owner, so the file exists but cannot be read.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    IniFile ini(path);
    QVERIFY(ini.exists());
    // The contents could not be read, so the lookup falls back to the default.
    QCOMPARE(ini.value(QStringLiteral("s"), QStringLiteral("keep"), kDefault), kDefault);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    // save must refuse rather than replace the contents it never read.
    try {
        ini.save();
        QFAIL("an unreadable file was replaced");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // Read permission is restored only so the bytes can be compared.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(TempProgramDir::readFile(path), before);
}

void IniFileTest::newFile_data()
{
    QTest::addColumn<QFileDevice::Permissions>("permissions");

    QTest::newRow("rw-------") << (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTest::newRow("rw-r-----") << (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // Wider than the usual umask lets through.
    QTest::newRow("rw-rw-rw-") << (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                   | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

void IniFileTest::newFile()
{
    QFETCH(QFileDevice::Permissions, permissions);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    IniFile ini(path);
    // Set before save; it applies to a file that save creates.
    ini.setNewFilePermissions(permissions);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("ก"));
    ini.setValue(QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("v"));
    // Staged writes alone do not create the file.
    QVERIFY(!ini.exists());
    ini.save();

    QVERIFY(ini.exists());
    // A new file is written as UTF-8 without a byte-order mark, with CRLF breaks.
    QCOMPARE(TempProgramDir::readFile(path), QStringLiteral("[s]\r\nk=ก\r\nn=v\r\n").toUtf8());
    QCOMPARE(modeOf(path), permissions);
}

void IniFileTest::existingFileKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TempProgramDir::writeFile(path, "[s]\r\nk=1\r\n");
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, own));

    IniFile ini(path);
    // A narrower new-file mode is ignored when the file already exists.
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    ini.save();

    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=2\r\n"));
    // The replacement keeps the original mode, ReadOther included.
    QCOMPARE(modeOf(path), own);
}

void IniFileTest::savedWritesAreNotWrittenAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));

    IniFile ini(path);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    ini.save();
    // The file is removed after the first save succeeded.
    QVERIFY(QFile::remove(path));
    // The first save cleared what it wrote, so this save has nothing to write and recreates no
    // file.
    ini.save();
    QVERIFY(!QFileInfo::exists(path));
}

void IniFileTest::operations_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QByteArray>("after");

    // Same columns as write_data, with operation strings for stageOperation in place of triples.
    auto row = [](const char *name, const QByteArray &before, const QStringList &ops, const QByteArray &after) {
        QTest::newRow(name) << before << ops << after;
    };

    // Removing a key.
    row("remove a key", "[s]\r\na=1\r\nk=2\r\nz=3\r\n", {"removeKey|s|K"}, "[s]\r\na=1\r\nz=3\r\n");
    // Every line of the key in the section goes, indented ones too; the comment and the next
    // section's key stay.
    row("remove every line of the key, not the next section's", "[s]\r\nk=1\r\n;k=c\r\n k = 2\r\n[t]\r\nk=3\r\n",
        {"removeKey|s|k"}, "[s]\r\n;k=c\r\n[t]\r\nk=3\r\n");
    // removeKey works only in the first section of the name, unlike removeSection.
    row("only in the first section of the name", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", {"removeKey|s|k"},
        "[s]\r\n[S]\r\nk=2\r\n");
    row("not the keys above the first header", "k=0\r\n[s]\r\nk=1\r\n", {"removeKey|s|k"}, "k=0\r\n[s]\r\n");
    // The line before the removed last key keeps its break.
    row("a last key without break", "[s]\r\na=1\r\nk=2", {"removeKey|s|k"}, "[s]\r\na=1\r\n");
    // Nothing matched, so the bytes, including the missing last break, stay as they were.
    row("missing key", "[s]\r\na=1", {"removeKey|s|k"}, "[s]\r\na=1");
    row("missing section", "[s]\r\nk=1\r\n", {"removeKey|t|k"}, "[s]\r\nk=1\r\n");
    // Once removed, the key is new again and goes after the section's last key line.
    row("removed, then set again at the section's end", "[s]\r\nk=1\r\na=2\r\n", {"removeKey|s|k", "set|s|k|3"},
        "[s]\r\na=2\r\nk=3\r\n");

    // Removing a section.
    row("middle section and the blank line after it", "[a]\r\nx=1\r\n\r\n[s]\r\nk=1\r\n\r\n[b]\r\ny=2\r\n",
        {"removeSection|S"}, "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    // Comment lines directly above the next header stay with it, while the blank line and the
    // earlier comment go with the removed section.
    row("a comment right above the next header stays with it",
        "[s]\r\nk=1\r\n; old k=0\r\n\r\n; branch 2\r\n;  its payroll\r\n[b]\r\ny=2\r\n", {"removeSection|s"},
        "; branch 2\r\n;  its payroll\r\n[b]\r\ny=2\r\n");
    // A line above a header belongs to the section above it: the profile
    // functions keep it.
    row("a comment right above the header stays", "[a]\r\nx=1\r\n\r\n; about s\r\n[s]\r\nk=1\r\n[b]\r\n",
        {"removeSection|s"}, "[a]\r\nx=1\r\n\r\n; about s\r\n[b]\r\n");
    // A comment separated from the header by a blank line belongs to what lies above and stays.
    row("a comment after a blank line stays", "; the file\r\n\r\n[s]\r\nk=1\r\n[b]\r\n", {"removeSection|s"},
        "; the file\r\n\r\n[b]\r\n");
    // Lines after the last section's keys go with it, up to the end of the file.
    row("the last section, comments and all", "[a]\r\nx=1\r\n[s]\r\nk=1\r\n; end\r\n", {"removeSection|s"},
        "[a]\r\nx=1\r\n");
    row("the last section without a last break", "[a]\r\nx=1\r\n[s]\r\nk=1", {"removeSection|s"}, "[a]\r\nx=1\r\n");
    // Removing the only section leaves an empty file.
    row("the only section", "[s]\r\nk=1\r\n", {"removeSection|s"}, "");
    // Every section whose name matches goes, "[ S ]" included.
    row("every section of the name", "[s]\r\nk=1\r\n[t]\r\nx=2\r\n[ S ]\r\nk=3\r\n", {"removeSection|s"},
        "[t]\r\nx=2\r\n");
    row("the keys above the first header stay", "k=0\r\n[s]\r\nk=1\r\n", {"removeSection|s"}, "k=0\r\n");
    row("text lines of the section go", "[s]\r\njunk\r\nk=1\r\n[t]\r\n", {"removeSection|s"}, "[t]\r\n");
    row("missing section", "[s]\r\nk=1", {"removeSection|t"}, "[s]\r\nk=1");
    // After removal, a write under the same name starts a new section at the end.
    row("removed, then written anew at the end", "[s]\r\nk=1\r\n[t]\r\n", {"removeSection|s", "set|s|k|2"},
        "[t]\r\n[s]\r\nk=2\r\n");

    // Renaming a section.
    row("rename keeps the place and the keys", "[a]\r\n[s]\r\nk=1\r\n[b]\r\n", {"rename|S|new"},
        "[a]\r\n[new]\r\nk=1\r\n[b]\r\n");
    // Indentation, blanks inside the brackets and the text after ] are all kept.
    row("rename keeps indentation and the text after ]", " \t[ s ] ; note\r\nk=1\r\n", {"rename|s|ชื่อใหม่"},
        QStringLiteral(" \t[ ชื่อใหม่ ] ; note\r\nk=1\r\n").toUtf8());
    row("a change of case only", "[pay]\r\nk=1\r\n", {"rename|pay|PAY"}, "[PAY]\r\nk=1\r\n");
    // Renaming to the same name leaves the line untouched, trailing blank included.
    row("the same name keeps the line", "[s] \r\nk=1\r\n", {"rename|s|s"}, "[s] \r\nk=1\r\n");
    row("a header without ]", "[s\r\nk=1", {"rename|s|t"}, "[t\r\nk=1");
    // One left behind would come to light under the old name.
    row("every section of the name", "[s]\r\na=1\r\n[S]\r\nb=2\r\n", {"rename|s|t"},
        "[t]\r\na=1\r\n[t]\r\nb=2\r\n");
    row("a change of case of a name that occurs twice", "[s]\r\n[S]\r\n", {"rename|s|S"}, "[S]\r\n[S]\r\n");
    // The write finds the renamed section, and removing a missing key there changes nothing.
    row("renamed, then written under the new name", "[s]\r\nk=1\r\n", {"rename|s|t", "set|t|k|2", "removeKey|t|x"},
        "[t]\r\nk=2\r\n");
    // Renames apply in staged order, so a third name lets two names swap.
    row("two names swapped through a third", "[a]\r\n[b]\r\n", {"rename|a|tmp", "rename|b|a", "rename|tmp|b"},
        "[b]\r\n[a]\r\n");

    // A new section, and a condition.
    row("add a section", "[s]\r\nk=1", {"add|t", "set|t|x|y"}, "[s]\r\nk=1\r\n[t]\r\nx=y\r\n");
    // An added section with no keys is written as its bare header.
    row("add to an empty file", "", {"add|t"}, "[t]\r\n");
    // require changes nothing itself; it passes because "S" matches [s] without regard to case.
    row("a required section that is there", "[s]\r\nk=1\r\n", {"require|S", "set|s|k|2"}, "[s]\r\nk=2\r\n");
}

void IniFileTest::operations()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, ops);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TempProgramDir::writeFile(path, before);

    IniFile ini(path);
    // Operations are staged in table order.
    for (const QString &op : ops)
        stageOperation(ini, op);
    // The object shows its staged changes at once, as the file will read.
    const QStringList staged = ini.sections();
    ini.save();
    QCOMPARE(TempProgramDir::readFile(path), after);
    QCOMPARE(IniFile(path).sections(), staged);
    QCOMPARE(ini.sections(), staged);
    QCOMPARE(leftBeside(dir.path()),
             QStringList{"t.ini"});
}

// reason is text the error message must contain, besides the path.
void IniFileTest::refusedOperationsChangeNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("reason");

    QTest::newRow("rename a missing section") << "rename|x|y" << "ไม่มีส่วน 'x'";
    // "T" collides with [t] without regard to case.
    QTest::newRow("rename onto another section") << "rename|s|T" << "มีส่วน 'T' อยู่แล้ว";
    // Renaming t to s collides with [s] and [S] both.
    QTest::newRow("rename onto a later one of the same name") << "rename|t|s" << "มีส่วน 's' อยู่แล้ว";
    QTest::newRow("rename to a name with ]") << "rename|s|a]b" << "มีเครื่องหมาย \"]\"";
    QTest::newRow("rename to a name with a line break") << "rename|s|a\nb" << "การขึ้นบรรทัดใหม่";
    QTest::newRow("rename to a blank name") << "rename|s| \t" << "ชื่อส่วนว่างเปล่า";
    // A blank source name is refused for being blank, not reported as missing.
    QTest::newRow("rename from a blank name") << "rename| |y" << "ชื่อส่วนว่างเปล่า";
    QTest::newRow("add an existing section") << "add|T" << "มีส่วน 'T' อยู่แล้ว";
    QTest::newRow("add a section with ]") << "add|a]" << "มีเครื่องหมาย \"]\"";
    QTest::newRow("require a missing section") << "require|x" << "ไม่มีส่วน 'x'";
}

void IniFileTest::refusedOperationsChangeNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    const QByteArray before = "[s]\r\nk=1\r\n[t]\r\n[S]\r\n";
    TempProgramDir::writeFile(path, before);

    IniFile ini(path);
    // Staged before the refused operation, so the refusal is seen not to undo earlier changes.
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    try {
        stageOperation(ini, op);
        QFAIL("the operation was not refused");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // The refused operation left the section list as the file has it.
    QCOMPARE(ini.sections(), (QStringList{"s", "t", "S"}));
    // What was staged before stays staged; the refused operation is not.
    ini.save();
    // The earlier write is saved; the refused operation left no trace.
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=2\r\n[t]\r\n[S]\r\n"));
}

void IniFileTest::operationsThatNoLongerApplyWriteNothing_data()
{
    // theirs is saved by a second instance between mine being staged and mine being saved.
    QTest::addColumn<QString>("theirs"); // what another writer saved meanwhile
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("reason");

    QTest::newRow("renamed section removed meanwhile") << "removeSection|s" << "rename|s|n" << "ไม่มีส่วน 's'";
    QTest::newRow("renamed section renamed meanwhile") << "rename|s|x" << "rename|s|n" << "ไม่มีส่วน 's'";
    QTest::newRow("new name taken meanwhile") << "add|N" << "rename|s|n" << "มีส่วน 'n' อยู่แล้ว";
    QTest::newRow("new section added meanwhile") << "add|n" << "add|N" << "มีส่วน 'N' อยู่แล้ว";
    QTest::newRow("required section removed meanwhile") << "removeSection|s" << "require|s" << "ไม่มีส่วน 's'";
}

void IniFileTest::operationsThatNoLongerApplyWriteNothing()
{
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TempProgramDir::writeFile(path, "[s]\r\nk=1\r\n[t]\r\nx=2\r\n");

    IniFile ini(path);
    // A plain write in an unrelated section, staged before the operation that will no longer
    // apply.
    ini.setValue(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("mine"));
    stageOperation(ini, mine);
    // Section n exists only through a rename or add staged by mine.
    ini.setValue(QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("mine"));

    IniFile other(path);
    stageOperation(other, theirs);
    other.save();
    // The file as the other writer left it, which must survive the refused save.
    const QByteArray between = TempProgramDir::readFile(path);

    try {
        // save checks the staged operations against the file as it now reads and refuses them all.
        ini.save();
        QFAIL("the save was not refused");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        // The message also carries the fixed phrase stating that nothing was written.
        QVERIFY2(e.message().contains(QStringLiteral("จึงไม่ได้เขียนสิ่งใดลงไฟล์")), qPrintable(e.message()));
    }
    // Not even the unrelated write to t reached the file.
    QCOMPARE(TempProgramDir::readFile(path), between);
    QCOMPARE(leftBeside(dir.path()),
             QStringList{"t.ini"});
}

void IniFileTest::operationsKeepEncodingAndLineBreaks_data()
{
    // The same nine encoding and line-break rows.
    encodingAndLineBreaksKept_data();
}

void IniFileTest::operationsKeepEncodingAndLineBreaks()
{
    QFETCH(QString, encoding);
    QFETCH(QString, lineBreak);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // The file ends without a break after "y=2".
    const QStringList before{"[ก]", "k=1", "", "[ส่วน]", "ลบ=x", "k=ข", ";ค", "[ง]", "y=2"};
    TempProgramDir::writeFile(path, encodedIni(before.join(lineBreak), encoding));

    IniFile ini(path);
    ini.removeSection(QStringLiteral("ก"));
    ini.removeKey(QStringLiteral("ส่วน"), QStringLiteral("ลบ"));
    ini.renameSection(QStringLiteral("ส่วน"), QStringLiteral("ชื่อใหม่"));
    ini.addSection(QStringLiteral("จ"));
    ini.save();

    // [ก] and its following blank line are gone, ลบ is gone, the renamed header keeps its place,
    // and a break was added after "y=2" before the new header.
    const QStringList after{"[ชื่อใหม่]", "k=ข", ";ค", "[ง]", "y=2", "[จ]", ""};
    QCOMPARE(TempProgramDir::readFile(path), encodedIni(after.join(lineBreak), encoding));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
