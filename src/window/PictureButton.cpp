/*
 * Draws a button from pixmaps chosen in SetFaces, picking the pressed, hovered or resting one at
 * each paint; entering and leaving repaint to switch faces.
 */
#include "window/PictureButton.h"

#include "window/FocusOutline.h"

#include <QKeyEvent>
#include <QPainter>

namespace window {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetFaces(const QString& faces) {
    // A face that fails to load stays null, and paintEvent draws the resting face in its place.
    normal_ = QPixmap(faces + ".png");
    hover_ = QPixmap(faces + "Hover.png");
    down_ = QPixmap(faces + "Down.png");
    // The size hint follows the resting picture, so the layout is told.
    updateGeometry();
    update();
}

QSize PictureButton::sizeHint() const {
    // A 178×52 picture with device pixel ratio 2 asks for 89×26.
    return normal_.isNull() ? QSize(89, 26) : normal_.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*) {
    // Pressed wins over hover while the button is held under the mouse.
    const QPixmap& face = isDown() ? down_ : underMouse() ? hover_ : normal_;
    QPainter painter(this);
    painter.drawPixmap(rect(), face.isNull() ? normal_ : face);
    if (hasFocus()) {
        DrawFocusOutline(painter, rect());
    }
}

void PictureButton::enterEvent(QEnterEvent* event) {
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

// QAbstractButton presses on Space; Enter presses as well, as it does a link.
void PictureButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace window
