#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <optional>

namespace velmic {

// VLMCTYPEDOC, the document types: its fields, and every statement on its
// rows and on what keeps them unique. Its readers and writers (the list, the
// seeding of the standard types, check, export and import) go through here.
//
// Rows are read whole, keys and sequences as int, texts as QString, NULL as
// an invalid QVariant. Rows are written inside the caller's transaction,
// each change only over the row as it was read: an update sets only the fields that
// differ, where the row still holds the values read in them; a delete takes
// the row only as it was read. A row another administrator or program
// changed or removed meanwhile, a sequence or prefix taken meanwhile, and the
// engine's own lock conflicts raise SaveConflict naming the type, the field
// and its value now; the caller then rolls the whole save back. Statements
// are prepared once per kind (and per set of changed fields).
class DocTypeTable {
public:
    enum Field { VTD_KEY = 0, VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME, FieldCount };
    using Values = std::array<QVariant, FieldCount>;
    static QString fieldName(int field);
    // Widths of the text columns in characters (Unicode code points, as
    // Firebird's VARCHAR(n) in UTF8 counts them); 0 for the integer ones.
    static int fieldSize(int field);

    explicit DocTypeTable(QSqlDatabase db) : m_db(std::move(db)) {}

    // Every row, in the order of VTD_SEQ (empty ones first), then VTD_KEY.
    QList<Values> readAll();
    bool isEmpty();
    // Sequences and prefixes (of any letter case) that more than one row
    // holds, in words; empty when none.
    QStringList duplicates();
    // The unique indexes on sequences and prefixes: name, statement.
    static const std::array<std::pair<const char *, const char *>, 2> &uniqueIndexes();

    // Inserts a new row; returns its VTD_KEY.
    int insert(const Values &row);
    // Changes asRead (VTD_KEY names the row) into after; false when nothing
    // differs, and nothing is written then.
    bool update(const Values &asRead, const Values &after);
    void remove(const Values &asRead);

    // The field as the document-type tab labels it.
    static QString fieldCaption(int field);

private:
    [[noreturn]] void refuseStatement(const QSqlError &e, const Values &row);
    [[noreturn]] void refuseChanged(const Values &asRead);
    QSqlQuery &prepared(std::optional<QSqlQuery> &slot, const QString &sql);

    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_insert, m_delete, m_find;
    std::map<unsigned, std::optional<QSqlQuery>> m_updates; // by the set of fields changed
};

} // namespace velmic
