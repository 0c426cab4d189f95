#pragma once
#include <QString>

namespace velmic {

// Where the tool finds its files. Production takes the executable's folder and
// the built-in path of the connection definitions file; tests pass their own.
struct AppContext {
    QString programDir;   // always ends with "/"
    QString connDefsPath; // the shared connection definitions file

    QString path(const QString &relative) const { return programDir + relative; }
    static AppContext forProgramDir(const QString &dir, const QString &connDefsPath);
};

} // namespace velmic
