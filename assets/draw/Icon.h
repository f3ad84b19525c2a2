#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace draw {

// The program's mark, a gold magnifier over a heart on a navy tile, filling `box`. `crisp`: the
// tile's edge on the pixel grid and no line thinner than a pixel, for a mark that stands alone
// as an icon.
void DrawIconMark(QPainter& painter, const QRectF& box, bool crisp = false);

// The program's icon, `size` × `size` with alpha, drawn for that size: the window icon is 256,
// the desktop's icon theme takes 48, 64, 128 and 256.
QImage DrawIcon(int size);

}  // namespace draw
