/*
 * Draws the program's mark into a box, and renders that mark onto a fresh square image with alpha.
 * Every length in the mark is a fraction of the box width s, so one drawing serves any size. The
 * painter's state is saved and restored around the drawing, so the caller's pen and brush are left
 * unchanged.
 */
#include "Icon.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "Marks.h"
#include "Palette.h"

namespace draw {

void DrawIconMark(QPainter& painter, const QRectF& box, bool crisp) {
    painter.save();
    const double s = box.width();
    double inset = s * 0.02;
    double edge = s * 0.012;
    // Worked example for s = 48: edge 0.576 rounds up to 1, and inset 0.96 rounds to 1 and gains
    // 0.5. A one-pixel line centred at 1.5 then covers exactly pixel column 1. An even edge width
    // gets a whole-number inset.
    if (crisp) {
        // A one-pixel edge lies sharp when its centre is half a pixel in.
        edge = std::max(1.0, std::round(edge));
        inset = std::round(inset) + std::fmod(edge, 2.0) / 2.0;
    }
    const QRectF tile = box.adjusted(inset, inset, -inset, -inset);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomLeft());
    tileFill.setColorAt(0.0, QColor(0x3C, 0x68, 0x96));
    tileFill.setColorAt(1.0, kCard);
    painter.setPen(QPen(QColor(0x6C, 0x94, 0xBE), edge));
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, s * 0.22, s * 0.22);

    const QPointF lens(box.left() + s * 0.41, box.top() + s * 0.40);
    const double radius = s * 0.235;
    const MagnifierStyle style{kGold, QColor(0xFF, 0xF6, 0xE0, 235), kGoldDeep, s * 0.07};
    DrawMagnifier(painter, lens, radius, style);
    // The heart's square is 1.05 times the lens radius. It is centred on the lens and moved down
    // by one hundredth of s.
    const double heart = radius * 1.05;
    DrawCreditMark(painter,
                   QRectF(lens.x() - heart / 2, lens.y() - heart / 2 + s * 0.01, heart, heart),
                   CreditMark::Heart);
    painter.restore();
}

QImage DrawIcon(int size) {
    QImage image = NewImage({size, size}, true);
    QPainter painter(&image);
    Smooth(painter);
    DrawIconMark(painter, QRectF(0, 0, size, size), true);
    return image;
}

}  // namespace draw
