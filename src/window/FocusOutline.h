#pragma once

#include <QProxyStyle>

class QPainter;
class QRect;

namespace window {

// Marks the control with the keyboard focus: an outline along the inside of rect, a bright band
// with a dark line inside it, so that it stands out on the window's dark background, on its light
// entry area and on the buttons' own colours alike.
void DrawFocusOutline(QPainter& painter, const QRect& rect);

// The windows' style: Qt's Fusion, with the focus of check boxes and sliders marked by
// DrawFocusOutline, since Fusion's own mark hardly shows on the dark background.
class FocusOutlineStyle : public QProxyStyle {
    Q_OBJECT
  public:
    FocusOutlineStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};

}  // namespace window
