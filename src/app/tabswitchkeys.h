#pragma once
#include <QObject>

class QTabWidget;

namespace velmic {

// Ctrl+Tab and Ctrl+PgDown show the next tab of a window, Ctrl+Shift+Tab and
// Ctrl+PgUp the one before, wherever the focus is in the window: a grid or a
// field that takes those keys for itself (a grid moves a cell on Ctrl+Tab)
// never keeps a keyboard user in its tab.
class TabSwitchKeys : public QObject {
public:
    // Lives as long as the tabs.
    explicit TabSwitchKeys(QTabWidget *tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *m_tabs;
};

} // namespace velmic
