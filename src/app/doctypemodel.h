#pragma once
#include "configdb/doctypedataset.h"
#include "core/dialogs.h"
#include <QAbstractTableModel>

namespace velmic {

// The grid's view of the document-type list: one row per list row, the
// sequence and the three texts; VTD_KEY is not shown.
class DocTypeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DocTypeModel(DocTypeDataset &list, Dialogs &dialogs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes a cell into the list's current row; a refusal is reported here
    // and leaves writeRefused() set until the next write.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Esc on an unchanged cell editor: the row's edit or insert is cancelled.
    void revert() override;

    static int fieldOfColumn(int column) { return column + DocTypeDataset::VTD_SEQ; }
    bool writeRefused() const { return m_writeRefused; }
    void clearWriteRefused() { m_writeRefused = false; }

private:
    DocTypeDataset &m_list;
    Dialogs &m_dialogs;
    bool m_writeRefused = false;
    bool m_writing = false;
    // The row whose header showed the indicator when it was last told.
    int m_indicatorRow = -1;
};

} // namespace velmic
