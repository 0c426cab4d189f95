/*
 * Checks ProgramSettingsFile, which reads and writes the program's INI settings under a [program]
 * section. Reading creates no file and falls back to defaults for missing or unparsable values.
 * Port and DBCount are parsed by the static readInt, which takes decimal or 0x-prefixed 32-bit
 * hex, while CountLogin comes back as stored text. Writing turns each value into plain decimal,
 * keeps every other line of an existing file and puts the constructor's second path into the
 * Fileconfig key. On a bad value or a failed write it throws Error and leaves the old file and its
 * folder as they were; each test works in its own QTemporaryDir.
 */
#include "core/errors.h"
#include "settings/programsettings.h"
#include "support/progdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace velmic;

namespace {

// Connection-definitions path passed to every ProgramSettingsFile here; the tests only compare it
// with the Fileconfig value that write stores.
const QString kConnDefs = QStringLiteral("/var/lib/ZVX/Share/FDConnectionDefs.ini");

// Makes a folder refuse new files. Root ignores permissions, so there the
// immutable attribute does it, where the file system and capabilities allow.
bool lockFolder(const QString &dir)
{
    // For an ordinary user, dropping the owner's write bit on the folder stops files from being
    // created in it; the result tells the caller whether the change took.
    if (::geteuid() != 0)
        return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // chattr exits nonzero when the tool, the file system or the process's capabilities don't
    // allow +i, and the caller then skips the test.
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir}) == 0;
}

// Reverses lockFolder with the same user test, restoring write access or clearing the immutable
// bit so the temporary folder can be deleted; the result is ignored because this runs from a scope
// guard.
void unlockFolder(const QString &dir)
{
    if (::geteuid() != 0)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    else
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
}

} // namespace

// Each slot ending in _data fills a QTest table; QTest then runs the slot of the same name once
// per row, and QFETCH reads that row's columns.
class TestProgramSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithoutFile();
    void read_data();
    void read();
    void readInt_data();
    void readInt();

    void newFileHasFourKeysInOrder();
    void storedAsDecimal_data();
    void storedAsDecimal();
    void saveKeepsTheRestAndRewritesFileconfig();
    void failedConversionChangesNothing_data();
    void failedConversionChangesNothing();
    void failedWriteChangesNothing();
    void missingFolderIsAnErrorNamingTheFile();
};

void TestProgramSettings::defaultsWithoutFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    ProgramSettingsFile file(ini, kConnDefs);

    // read must accept a path whose file does not exist and return the defaults rather than throw.
    const ProgramSettings s = file.read();
    QCOMPARE(s.port, 0);
    QCOMPARE(s.slotCount, 0);
    QCOMPARE(s.countLogin, QStringLiteral("5"));
    QCOMPARE(file.readSlotCount(), 0);
    QVERIFY(!QFile::exists(ini)); // reading creates nothing
}

void TestProgramSettings::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QString>("countLogin");

    // Rows use CRLF line ends except the case row below, which uses bare LF, so both endings are
    // read.
    QTest::newRow("plain values") << QByteArray("[program]\r\nport=8080\r\nDBCount=3\r\nCountLogin=7\r\n") << 8080 << 3 << "7";
    // CountLogin is handed back verbatim even when it is not a number; port and DBCount are absent
    // here and default to 0.
    QTest::newRow("CountLogin shown as stored") << QByteArray("[program]\r\nCountLogin=abc\r\n") << 0 << 0 << "abc";
    // "05" stays "05" on read, while write normalises the same text to "5".
    QTest::newRow("CountLogin unconverted") << QByteArray("[program]\r\nCountLogin=05\r\n") << 0 << 0 << "05";
    // 0x50 is 80 and 0X0A is 10: the prefix is accepted in either case.
    QTest::newRow("hexadecimal port") << QByteArray("[program]\r\nport=0x50\r\nDBCount=0X0A\r\n") << 80 << 10 << "5";
    // "80abc" gives 0, not 80: the whole value must be a number, and a numeric prefix is not
    // taken.
    QTest::newRow("trailing letters give the default") << QByteArray("[program]\r\nport=80abc\r\nDBCount=2x\r\n") << 0 << 0 << "5";
    // A present but empty CountLogin reads as "", unlike a missing one, which reads as "5".
    QTest::newRow("empty values") << QByteArray("[program]\r\nport=\r\nDBCount=\r\nCountLogin=\r\n") << 0 << 0 << "";
    // Section and key names match whatever their case.
    QTest::newRow("names in any case") << QByteArray("[PROGRAM]\nPORT=81\ndbcount=4\ncountlogin=9\n") << 81 << 4 << "9";
    // The same keys under another section are ignored, so every default applies.
    QTest::newRow("keys of another section") << QByteArray("[other]\r\nport=81\r\nDBCount=4\r\nCountLogin=9\r\n") << 0 << 0 << "5";
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << "5";
}

void TestProgramSettings::read()
{
    QFETCH(QByteArray, content);
    QFETCH(int, port);
    QFETCH(int, slotCount);
    QFETCH(QString, countLogin);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    TempProgramDir::writeFile(ini, content);
    ProgramSettingsFile file(ini, kConnDefs);

    const ProgramSettings s = file.read();
    QCOMPARE(s.port, port);
    QCOMPARE(s.slotCount, slotCount);
    QCOMPARE(s.countLogin, countLogin);
    // readSlotCount must agree with read().slotCount in every row, defaults included.
    QCOMPARE(file.readSlotCount(), slotCount);
}

void TestProgramSettings::readInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    constexpr int d = 4242; // the caller's default, to tell it from a stored 0

    QTest::newRow("decimal") << "80" << 80;
    QTest::newRow("leading zeros") << "0080" << 80;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-12" << -12;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in int
    // before the minus is applied.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    // One past INT_MAX returns the default rather than wrapping round to a negative number.
    QTest::newRow("too large") << "2147483648" << d;
    QTest::newRow("too small") << "-2147483649" << d;
    QTest::newRow("far too large") << "99999999999999999999" << d;
    QTest::newRow("hex lower x") << "0x50" << 80;
    QTest::newRow("hex upper X, mixed digits") << "0XfF" << 255;
    QTest::newRow("hex with leading zeros") << "0x0000000050" << 80;
    QTest::newRow("hex largest positive") << "0x7FFFFFFF" << 2147483647;
    // Hex is taken as a 32-bit pattern, so 0x7FFFFFFF is INT_MAX and 0xFFFFFFFF, with the top bit
    // set, is -1.
    QTest::newRow("hex top bit is the sign") << "0xFFFFFFFF" << -1;
    // The limit is on the value, not the digit count: 0x0000000050 passes with ten digits,
    // 0x100000000 fails with nine.
    QTest::newRow("hex beyond 32 bits") << "0x100000000" << d;
    QTest::newRow("hex without digits") << "0x" << d;
    QTest::newRow("hex with a bad digit") << "0x5G" << d;
    // A sign is allowed only before a decimal number.
    QTest::newRow("minus before hex") << "-0x50" << d;
    QTest::newRow("trailing letters") << "80abc" << d;
    QTest::newRow("empty") << "" << d;
    QTest::newRow("minus alone") << "-" << d;
    // A plus sign is refused here, although write accepts "+7" and stores "7".
    QTest::newRow("plus sign") << "+80" << d;
    QTest::newRow("inner blank") << "8 0" << d;
    QTest::newRow("exponent") << "1e3" << d;
    // Only ASCII digits count; digits of other scripts give the default.
    QTest::newRow("Thai digits") << "๘๐" << d;
}

void TestProgramSettings::readInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // readInt is static, so no file is needed; 4242 is the default that every refused row expects.
    QCOMPARE(ProgramSettingsFile::readInt(text, 4242), expected);
}

void TestProgramSettings::newFileHasFourKeysInOrder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    ProgramSettingsFile file(ini, kConnDefs);

    // Writing to a path with no file creates it, with the [program] section followed by
    // Fileconfig, port, DBCount and CountLogin in that order.
    file.write(QStringLiteral("8080"), QStringLiteral("2"), QStringLiteral("5"));

    // Splitting on CRLF also proves no bare LF ends are written; SkipEmptyParts drops the empty
    // piece after the final CRLF.
    const QStringList lines = QString::fromUtf8(TempProgramDir::readFile(ini)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral("[program]"), "Fileconfig=" + kConnDefs, QStringLiteral("port=8080"),
                                 QStringLiteral("DBCount=2"), QStringLiteral("CountLogin=5")}));
    const ProgramSettings s = file.read();
    QCOMPARE(s.port, 8080);
    QCOMPARE(s.slotCount, 2);
    QCOMPARE(s.countLogin, QStringLiteral("5"));
}

void TestProgramSettings::storedAsDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // Write stores each value as plain decimal, so a leading zero goes.
    QTest::newRow("leading zero") << "05" << "5";
    // A plus sign is accepted and dropped on write, though readInt refuses it.
    QTest::newRow("plus sign") << "+7" << "7";
    QTest::newRow("minus zero") << "-0" << "0";
    QTest::newRow("negative") << "-3" << "-3";
    QTest::newRow("largest") << "2147483647" << "2147483647";
}

void TestProgramSettings::storedAsDecimal()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    ProgramSettingsFile file(ini, kConnDefs);

    // The same text goes into all three keys, so each is checked for the same normalisation.
    file.write(text, text, text);

    const QString content = QString::fromUtf8(TempProgramDir::readFile(ini));
    // The "\r\n" after the value keeps "5" from matching a longer stored number such as "50"; the
    // file text is shown on failure.
    for (const char *key : {"port=", "DBCount=", "CountLogin="})
        QVERIFY2(content.contains(QLatin1String(key) + stored + QStringLiteral("\r\n")), qPrintable(content));
    // CountLogin, read back as text, shows the normalised form rather than what was passed.
    QCOMPARE(file.read().countLogin, stored);
}

void TestProgramSettings::saveKeepsTheRestAndRewritesFileconfig()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    // Section and key names use other cases, the keys sit in an unusual order beside an extra key,
    // a comment and a blank line, and another section also has port.
    TempProgramDir::writeFile(ini, "; kept comment\r\n"
                  "[Program]\r\n"
                  "CountLogin=abc\r\n"
                  "port=0x50\r\n"
                  "FileConfig=C:\\old\\place.ini\r\n"
                  "Extra=keep me\r\n"
                  "\r\n"
                  "[other]\r\n"
                  "port=1\r\n");

    ProgramSettingsFile(ini, kConnDefs).write(QStringLiteral("81"), QStringLiteral("3"), QStringLiteral("6"));
    // Each existing key is rewritten on its own line with its own spelling, hex 0x50 becomes
    // decimal, and the missing DBCount is appended at the end of its section before the blank
    // line. The comment, Extra and the [other] section stay byte for byte.
    QCOMPARE(TempProgramDir::readFile(ini), QByteArray("; kept comment\r\n"
                                      "[Program]\r\n"
                                      "CountLogin=6\r\n"
                                      "port=81\r\n"
                                      "FileConfig=" + kConnDefs.toUtf8() + "\r\n"
                                      "Extra=keep me\r\n"
                                      "DBCount=3\r\n"
                                      "\r\n"
                                      "[other]\r\n"
                                      "port=1\r\n"));

    // Whatever the file holds, the next save puts this platform's path back.
    const QString otherDefs = tmp.path() + QStringLiteral("/share/FDConnectionDefs.ini");
    // Same values, another path: only FileConfig changes, taking the new path in place of the one
    // the first write stored.
    ProgramSettingsFile(ini, otherDefs).write(QStringLiteral("81"), QStringLiteral("3"), QStringLiteral("6"));
    QVERIFY(TempProgramDir::readFile(ini).contains("FileConfig=" + otherDefs.toUtf8() + "\r\n"));
}

void TestProgramSettings::failedConversionChangesNothing_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("slotCount");
    QTest::addColumn<QString>("countLogin");
    QTest::addColumn<QString>("bad");
    // "8o" ends with the letter o, not a zero. The last column is the text the error message must
    // contain.
    QTest::newRow("port") << "8o" << "2" << "5" << "8o";
    // An empty slot count must appear in the message as two single quotes.
    QTest::newRow("slot count empty") << "80" << "" << "5" << "''";
    QTest::newRow("failed-login limit") << "80" << "2" << "abc" << "abc";
    // One past INT_MAX is refused for CountLogin too, even though read hands CountLogin back as
    // text.
    QTest::newRow("failed-login limit beyond 32 bits") << "80" << "2" << "2147483648" << "2147483648";
    // Write accepts decimal only, although readInt accepts 0x values.
    QTest::newRow("hexadecimal is not accepted") << "0x50" << "2" << "5" << "0x50";
    // A leading blank is refused rather than trimmed.
    QTest::newRow("blank around the number") << "80" << " 2" << "5" << " 2";
}

void TestProgramSettings::failedConversionChangesNothing()
{
    QFETCH(QString, port);
    QFETCH(QString, slotCount);
    QFETCH(QString, countLogin);
    QFETCH(QString, bad);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/velmic.ini");
    // An LF-only file with every key already set, so any change to it would show.
    const QByteArray before("[program]\nFileconfig=C:\\old.ini\nport=1\nDBCount=1\nCountLogin=1\n");
    TempProgramDir::writeFile(ini, before);
    // A target in an existing folder where no file exists yet.
    const QString missing = tmp.path() + QStringLiteral("/new/velmic.ini");
    QDir().mkpath(tmp.path() + QStringLiteral("/new"));

    // Both the existing file and the absent one must refuse the same bad input.
    for (const QString &path : {ini, missing}) {
        try {
            ProgramSettingsFile(path, kConnDefs).write(port, slotCount, countLogin);
            QFAIL("no error raised");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(bad), qPrintable(e.message()));
        }
    }
    // The old file is unchanged byte for byte, and the new one never appears.
    QCOMPARE(TempProgramDir::readFile(ini), before);
    QVERIFY(!QFile::exists(missing));
    // No leftovers sit in the temporary folder: velmic.ini is its only file, and the new folder is
    // not listed because it is no file.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("velmic.ini")});
}

// The folder is locked, not velmic.ini, so the write is expected to fail because it needs to
// create a file beside the old one. It must throw an Error naming the file, keep the old bytes and
// leave nothing behind.
void TestProgramSettings::failedWriteChangesNothing()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path() + QStringLiteral("/prog");
    QVERIFY(QDir().mkpath(dir));
    const QString ini = dir + QStringLiteral("/velmic.ini");
    const QByteArray before("[program]\r\nport=1\r\n");
    TempProgramDir::writeFile(ini, before);
    // Skips where neither permissions nor chattr can lock the folder.
    if (!lockFolder(dir))
        QSKIP("cannot make a folder refuse new files here");
    // The guard runs on every way out, including QFAIL and failed checks that return early;
    // without it the locked folder could not be removed.
    const auto unlock = qScopeGuard([&] { unlockFolder(dir); });

    try {
        ProgramSettingsFile(ini, kConnDefs).write(QStringLiteral("80"), QStringLiteral("2"), QStringLiteral("5"));
        QFAIL("no error raised");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("velmic.ini")), qPrintable(e.message()));
    }
    QCOMPARE(TempProgramDir::readFile(ini), before);
    // Hidden entries are listed too, so a dot-named temporary file left by the write would be
    // caught.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("velmic.ini")});
}

void TestProgramSettings::missingFolderIsAnErrorNamingTheFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ini = tmp.path() + QStringLiteral("/nowhere/velmic.ini");
    try {
        ProgramSettingsFile(ini, kConnDefs).write(QStringLiteral("80"), QStringLiteral("2"), QStringLiteral("5"));
        QFAIL("no error raised");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("velmic.ini")), qPrintable(e.message()));
    }
    // Write must not create missing folders on its way.
    QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/nowhere")));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProgramSettings)
#include "tst_programsettings.moc"
