// Times the list of connection definitions that the definitions dialog shows
// (each name once, in file order) for definitions files of 10,000 and 50,000
// sections, a tenth of them repeated; prints the median of each.

#include "settings/conndefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const int sections : {10000, 50000}) {
        const QString path = dir.filePath(QStringLiteral("defs-%1.ini").arg(sections));
        QByteArray text;
        for (int i = 0; i < sections; ++i) {
            // Every tenth section repeats an earlier name in other letter case.
            const QByteArray name = i % 10 == 9 ? "pay" + QByteArray::number(i - 9) : "PAY" + QByteArray::number(i);
            text += "[" + name + "]\r\nDriverID=MSSQL\r\nServer=10.0.0.1\r\nDatabase=P" + QByteArray::number(i) + "\r\n";
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
        f.close();
        const velmic::ConnectionDefinitions defs(path);
        std::vector<double> ms;
        qsizetype listed = 0;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer t;
            t.start();
            listed = defs.names().size();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("definitions list, %d sections (%lld names): median %.1f ms\n", sections, qlonglong(listed),
                    ms[ms.size() / 2]);
    }
    return 0;
}
