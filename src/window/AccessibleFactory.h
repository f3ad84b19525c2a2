#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace window {

// A factory for QAccessible::installFactory that gives the objects of class Widget, and of the
// classes derived from it, the accessible interface Interface, made from the object.
template <typename Widget, typename Interface>
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(Widget::staticMetaObject.className())) {
        return new Interface(static_cast<Widget*>(object));
    }
    return nullptr;
}

// Gives the objects of class Widget their Interface; installing it again changes nothing.
template <typename Widget, typename Interface>
void InstallAccessibleFactory() {
    QAccessible::installFactory(&AccessibleFactory<Widget, Interface>);
}

}  // namespace window
