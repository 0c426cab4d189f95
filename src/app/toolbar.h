#pragma once
#include <QFrame>
#include <QIcon>
#include <QToolButton>

namespace velmic {

enum class Glyph { Save, Add, Remove };

// A tool bar across the top of a tab: a framed strip 25 high whose children
// stand from the left, after a 12-pixel spacer.
QFrame *makeToolBar(QWidget *page, const QString &objectName);

// A flat tool-bar button, 65 x 23, picture left of the caption; it takes no
// keyboard focus, so pressing it leaves the focus where the administrator was.
QToolButton *addToolButton(QFrame *bar, const QString &objectName, const QString &caption, Glyph glyph);

// The program's icon: a white "V" on the tool bar's slate blue.
QIcon applicationIcon();

} // namespace velmic
