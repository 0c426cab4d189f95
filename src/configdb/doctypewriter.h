#pragma once
#include "configdb/doctypedataset.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>
#include <optional>

namespace velmic {

// Writes rows of VLMCTYPEDOC inside the caller's transaction, each change
// only over the row as it was read: an update sets only the fields that
// differ, where the row still holds the values read in them; a delete takes
// the row only as it was read. A row another administrator or program
// changed or removed meanwhile, a sequence or prefix taken meanwhile, and the
// engine's own lock conflicts raise SaveConflict naming the type, the field
// and its value now; the caller then rolls the whole save back. Statements
// are prepared once per kind (and per set of changed fields).
class DocTypeWriter {
public:
    using Values = DocTypeDataset::Values;
    explicit DocTypeWriter(QSqlDatabase db) : m_db(std::move(db)) {}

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
