#pragma once
#include "core/appcontext.h"
#include <QString>
#include <QTemporaryDir>

// A program folder in a temporary folder, laid out as the build lays out the
// real one: script/, Structure/ with the template, data/, wwwroot/. The
// connection definitions file lives in its own folder "share/".
class TempProgramDir {
public:
    TempProgramDir();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString programDir() const { return root() + QStringLiteral("prog/"); }
    QString connDefsPath() const { return root() + QStringLiteral("share/FDConnectionDefs.ini"); }
    QString configDbPath() const { return programDir() + QStringLiteral("data/VLMCWEB.fdb"); }
    velmic::AppContext context() const { return velmic::AppContext::forProgramDir(programDir(), connDefsPath()); }

    // Copies the tool's executable into the program folder as "ConfigVelmic";
    // it reads the definitions file at connDefsPath(). Returns its path.
    QString installExecutable() const;

    // Writes a file (creating its folder), UTF-8.
    static void writeFile(const QString &path, const QByteArray &content);
    static QByteArray readFile(const QString &path);
    // Copies the built template to path: an empty Firebird database.
    static void makeEmptyDatabase(const QString &path);

private:
    QTemporaryDir m_dir;
};
