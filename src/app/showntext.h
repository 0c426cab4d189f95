#pragma once
#include <QAccessibleTextInterface>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace velmic {

// The text a control shows, offered to a screen reader as text to read (the
// Text interface): a read-only field's value, a closed list's entry, a grid
// cell's text. Nothing in it can be selected or edited.
class ShownText : public QAccessibleTextInterface {
public:
    virtual QString shownText() const = 0;

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString t = shownText();
        if (endOffset < 0 || endOffset > t.size())
            endOffset = int(t.size());
        startOffset = qBound(0, startOffset, endOffset);
        return t.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
};

} // namespace velmic
