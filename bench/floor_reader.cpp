// The floor the commands' start is measured against: a program on QtCore and
// QtSql alone that attaches the configuration database (embedded) through
// QIBASE and reads its two tables, as check does at the least.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setUserName(QStringLiteral("SYSDBA"));
        if (!db.open())
            return 1;
        for (const char *sql : {"select * from VELMICCONFIG", "select * from VLMCTYPEDOC"}) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(sql)))
                return 1;
            while (q.next())
                ++rows;
        }
    }
    std::printf("%d\n", rows);
    return 0;
}
