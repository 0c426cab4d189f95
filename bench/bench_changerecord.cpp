// Times what removing one definition from a large definitions file costs:
// working out the changes that the system log records (IniFile::changesBetween),
// and the whole removal (open, removeSection, save, which works them out again
// and records them), for files of 10,000 and 50,000 sections. Prints the
// median of a few runs of each; a run that takes long is not repeated much.

#include "settings/inifile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray definition(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "[PAY" + n + "]\r\nDriverID=MSSQL\r\nServer=10.0.0." + QByteArray::number(i % 250) + "\r\nDatabase=PAYROLL"
        + n + "\r\nUser_Name=sa\r\nPassword=secret" + n + "\r\n\r\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Up to five runs, fewer once they have taken 20 s together.
double medianMs(const std::function<void()> &run)
{
    std::vector<double> ms;
    double total = 0;
    while (ms.size() < 5 && total < 20000) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
        total += ms.back();
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The saves' records go to a socket nobody listens on, not the machine's log.
    qputenv("VELMIC_SYSLOG_SOCKET", QFile::encodeName(dir.filePath(QStringLiteral("no-log"))));
    for (const int sections : {10000, 50000}) {
        const int removed = sections / 2;
        QByteArray before, after;
        for (int i = 0; i < sections; ++i) {
            const QByteArray d = definition(i);
            before += d;
            if (i != removed)
                after += d;
        }

        qsizetype found = 0;
        const double between = medianMs([&] {
            found = velmic::IniFile::changesBetween(QStringLiteral("FDConnectionDefs.ini"), before, after).size();
        });
        std::printf("changesBetween, %d sections, one removed (%lld changes): median %.1f ms\n", sections,
                    qlonglong(found), between);

        const QString path = dir.filePath(QStringLiteral("FDConnectionDefs-%1.ini").arg(sections));
        bool ok = true;
        const double removal = medianMs([&] {
            ok = ok && writeFile(path, before);
            velmic::IniFile defs(path);
            defs.removeSection(QStringLiteral("PAY%1").arg(removed));
            defs.save();
        });
        QFile f(path);
        ok = ok && f.open(QIODevice::ReadOnly) && f.readAll() == after;
        std::printf("open + removeSection + save, %d sections: median %.1f ms%s\n", sections, removal,
                    ok ? "" : " (WRONG RESULT)");
        if (!ok)
            return 1;
    }
    return 0;
}
