/*
 * Builds a temporary program folder laid out as the tool expects: a prog tree with data, wwwroot,
 * script and Structure, plus share. It copies in the built SQL scripts and the empty database
 * template. The executable and window library under test are copied in on demand. Copy or write
 * failures become test failures through QTest::qFail.
 */
#include "support/progdir.h"
#include "support/testlog.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

static const QString kBuilt = QStringLiteral(VELMIC_BUILT_PROGDIR) + QLatin1Char('/');

TempProgramDir::TempProgramDir()
{
    useTestSystemLog();
    QDir d(m_dir.path());
    for (const char *sub : {"prog/data", "prog/wwwroot", "prog/script", "prog/Structure", "share"})
        d.mkpath(QString::fromLatin1(sub));
    // Copies get owner read/write and group read.
    for (const char *f : {"script/vlmcconfig.sql", "script/VLMCTYPEDOC.sql", "Structure/Emptyv30Utf8.fdb"}) {
        const QString rel = QString::fromLatin1(f);
        if (!QFile::copy(kBuilt + rel, programDir() + rel))
            QTest::qFail(qPrintable(QStringLiteral("cannot copy ") + kBuilt + rel), __FILE__, __LINE__);
        QFile::setPermissions(programDir() + rel, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
}

QString TempProgramDir::installExecutable() const
{
    const QString exe = programDir() + QStringLiteral("ConfigVelmic");
    const QString window = programDir() + QFileInfo(QStringLiteral(VELMIC_WINDOW_LIBRARY_UNDER_TEST)).fileName();
    // Copies only what is missing, so repeated calls keep the first copy.
    if ((!QFile::exists(exe) && !QFile::copy(QStringLiteral(VELMIC_EXECUTABLE_UNDER_TEST), exe))
        || (!QFile::exists(window) && !QFile::copy(QStringLiteral(VELMIC_WINDOW_LIBRARY_UNDER_TEST), window)))
        QTest::qFail("cannot copy the executable", __FILE__, __LINE__);
    return exe;
}

void TempProgramDir::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    f.write(content);
}

QByteArray TempProgramDir::readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TempProgramDir::makeEmptyDatabase(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The old file is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::copy(kBuilt + QStringLiteral("Structure/Emptyv30Utf8.fdb"), path))
        QTest::qFail("cannot copy template", __FILE__, __LINE__);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}
