#pragma once
#include <Qt>

class QTableView;

namespace velmic {

// A cell whose model answers true for this role cannot be edited (a row of
// the program's own): a screen reader hears it read-only.
constexpr int ReadOnlyCellRole = Qt::UserRole + 0x100;

// Has a screen reader meet the table view as a grid of cells it can read:
// each cell offers its text (the Text interface), read-only or editable as
// it is, and no action it does not have (Qt's cells offer a "Toggle" that
// does nothing and report every cell editable); the headers read their
// accessible text. The children keep Qt's order (the corner, the column
// headers, then each row's header and cells), which the view's own focus
// events count on.
void giveGridAccessible(QTableView *view);

} // namespace velmic
