#include "app/tabswitchkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

namespace velmic {

TabSwitchKeys::TabSwitchKeys(QTabWidget *tabs) : QObject(tabs), m_tabs(tabs)
{
    // Ahead of every widget of the window, the focused one included.
    qApp->installEventFilter(this);
}

bool TabSwitchKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int step = 0;
    if (mods == Qt::ControlModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_PageDown))
        step = 1;
    else if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab))
             || (mods == Qt::ControlModifier && key->key() == Qt::Key_PageUp))
        step = -1;
    // Only in the tabs' own window: a message box or dialog over it keeps
    // its keys.
    const auto *widget = static_cast<QWidget *>(watched);
    if (!step || widget->window() != m_tabs->window() || !m_tabs->isEnabled() || m_tabs->count() < 2)
        return false;
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + m_tabs->count()) % m_tabs->count());
    return true;
}

} // namespace velmic
