#pragma once

class QPainter;
class QRect;

namespace window {

// Marks the control with the keyboard focus: an outline along the inside of rect, in a colour
// that stands out on the window's dark background and on its light entry area alike.
void DrawFocusOutline(QPainter& painter, const QRect& rect);

}  // namespace window
