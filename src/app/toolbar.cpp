/*
 * Builds the tool bars of the settings pages and every picture on them in code, with no image
 * files: small icons are white strokes on a rounded dark square. makeToolBar makes a raised panel
 * whose layout holds a 12-pixel gap and then a trailing stretch; addToolButton relies on that
 * shape and must be given a bar made by it. Each button it adds goes just before the stretch, so
 * buttons line up left to right in call order.
 */
#include "app/toolbar.h"
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace velmic {

namespace {

QIcon glyphIcon(Glyph g)
{
    // 22 pixels, matching the icon size addToolButton sets, so the picture is drawn unscaled.
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x48, 0x3D, 0x8B)); // dark slate blue
    p.drawRoundedRect(QRectF(1, 1, 20, 20), 3, 3);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (g) {
    case Glyph::Save:
        p.drawLine(QPointF(11, 4.5), QPointF(11, 13));
        p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(11, 13.5), QPointF(15, 9.5)}));
        p.drawLine(QPointF(6, 17), QPointF(16, 17));
        break;
    case Glyph::Add:
        p.drawLine(QPointF(11, 5.5), QPointF(11, 16.5));
        p.drawLine(QPointF(5.5, 11), QPointF(16.5, 11));
        break;
    case Glyph::Remove:
        p.drawLine(QPointF(5.5, 11), QPointF(16.5, 11));
        break;
    }
    return QIcon(pm);
}

// The styles put a tool button's picture and caption at its left edge; these
// buttons are wider than both, and show them centred together.
class CentredToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        // The panel is drawn with no text or icon, so the style's left-aligned label never shows
        // under the centred one.
        QStyleOptionToolButton panel = opt;
        panel.text.clear();
        panel.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, panel);

        const int spacing = 4;
        const int textWidth = opt.fontMetrics.horizontalAdvance(opt.text);
        // Example: a 65-wide button, a 22 icon, spacing 4 and a 30-wide caption give 56, placed
        // (65 - 56) / 2 = 4 pixels in; a wider caption is capped at the button's width.
        const int content = std::min(opt.rect.width(), opt.iconSize.width() + spacing + textWidth);
        QStyleOptionToolButton label = opt;
        label.rect = QRect(opt.rect.x() + (opt.rect.width() - content) / 2, opt.rect.y(), content + 1,
                           opt.rect.height());
        p.drawControl(QStyle::CE_ToolButtonLabel, label);
    }
};

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x48, 0x3D, 0x8B));
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        // Strokes are designed on a 16-unit grid; at size 32, s is 2, so the V runs from (8,8)
        // through (16,24) to (24,8) with a 3.6-pixel pen.
        const qreal s = size / 16.0;
        p.setPen(QPen(Qt::white, 1.8 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4 * s, 4 * s), QPointF(8 * s, 12 * s), QPointF(12 * s, 4 * s)}));
        icon.addPixmap(pm);
    }
    return icon;
}

QFrame *makeToolBar(QWidget *page, const QString &objectName)
{
    auto *bar = new QFrame(page);
    bar->setObjectName(objectName);
    // A panel as the platform's style draws one.
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    bar->setFixedHeight(25);
    auto *lay = new QHBoxLayout(bar);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    // A fixed gap before the first button.
    auto *spacer = new QLabel(QStringLiteral("   "), bar);
    spacer->setFixedWidth(12);
    lay->addWidget(spacer);
    lay->addStretch(1);
    return bar;
}

QToolButton *addToolButton(QFrame *bar, const QString &objectName, const QString &caption, Glyph glyph)
{
    auto *b = new CentredToolButton(bar);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setIcon(glyphIcon(glyph));
    b->setIconSize(QSize(22, 22));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(65, 23);
    b->setAccessibleName(caption);
    auto *lay = static_cast<QHBoxLayout *>(bar->layout());
    // count() - 1 is the stretch's index, so the first button lands at index 1, right after the
    // gap.
    lay->insertWidget(lay->count() - 1, b); // before the trailing stretch
    return b;
}

} // namespace velmic
