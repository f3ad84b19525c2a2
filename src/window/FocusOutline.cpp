#include "window/FocusOutline.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>

namespace window {

void DrawFocusOutline(QPainter& painter, const QRect& rect) {
    constexpr int kWidth = 2;
    const QPen pen(QColor(0xFF, 0x9F, 0x1C), kWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(rect).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    painter.restore();
}

}  // namespace window
