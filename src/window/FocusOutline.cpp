/*
 * Draws the keyboard-focus mark as a bright band with a dark line inside it. It places that mark
 * into a Fusion-based proxy style, both for generic focus rectangles and, after normal painting,
 * for focused sliders.
 */
#include "window/FocusOutline.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QStyleFactory>
#include <QStyleOption>

namespace window {

void DrawFocusOutline(QPainter& painter, const QRect& rect) {
    // For rect (0,0,100,20), the 2-pixel pen centred on x=1 fills columns 0 and 1. The dark
    // 1-pixel pen centred on 2.5 fills column 2.
    const QRectF outer = QRectF(rect).adjusted(1, 1, -1, -1);
    // Saved and restored so the caller's pen, brush and antialiasing setting are unchanged
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xFF, 0x9F, 0x1C), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(outer);
    painter.setPen(QPen(QColor(0x10, 0x24, 0x3A), 1));
    painter.drawRect(QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5));
    painter.restore();
}

FocusOutlineStyle::FocusOutlineStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FocusOutlineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        // Widened by 2 pixels sideways and 1 up and down beyond the rect the style gives.
        DrawFocusOutline(*painter, option->rect.adjusted(-2, -1, 2, 1));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusOutlineStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Drawn after the base slider, so the outline lies on top of it.
    if (control == CC_Slider && (option->state & State_HasFocus) != 0) {
        DrawFocusOutline(*painter, option->rect);
    }
}

}  // namespace window
