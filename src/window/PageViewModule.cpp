#include "window/PageViewModule.h"

#include "base/Paths.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>

#include <exception>
#include <utility>

// Qt's own, exported for Qt WebEngine and Qt Quick: the context every other one shares with.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace window {
namespace {

// What Qt::AA_ShareOpenGLContexts makes when the application object is made, made now instead:
// Qt WebEngine shows its pages through a context shared with this one, and without it draws
// them without the graphics processor. Kept for the life of the application; a context that
// cannot be made is kept all the same, as Qt keeps it (WebEngine then draws without it).
void ShareOpenGLContexts() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qt_gl_global_share_context() != nullptr) {
        return;
    }
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

}  // namespace

PageViewModule::PageViewModule(QString file) : file_(std::move(file)) {}

PageViewModule::~PageViewModule() = default;

PageViewFactory* PageViewModule::Factory() {
    if (factory_ != nullptr) {
        return factory_;
    }
    QString file = file_;
    if (file.isEmpty()) {
        try {
            file = QString::fromStdString(base::GetAppPath() + kPageViewModuleFile);
        } catch (const std::exception& e) {
            error_ = QString::fromStdString(e.what());
            return nullptr;
        }
    }
    ShareOpenGLContexts();
    // An absolute name: the loader searches no library path and not the current directory.
    auto loader = std::make_unique<QPluginLoader>(file);
    QObject* instance = loader->instance();
    if (instance == nullptr) {
        // Some of the loader's reasons name the file, others do not.
        const QString reason = loader->errorString();
        error_ = reason.contains(file) ? reason : QStringLiteral("%1: %2").arg(file, reason);
        return nullptr;
    }
    auto* factory = qobject_cast<PageViewFactory*>(instance);
    if (factory == nullptr) {
        error_ = QStringLiteral("%1 is not the page view module of this version of the program")
                     .arg(file);
        return nullptr;
    }
    loader_ = std::move(loader);
    factory_ = factory;
    error_.clear();
    return factory_;
}

}  // namespace window
