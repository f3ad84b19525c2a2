#include "window/PageViewModule.h"

#include "base/Paths.h"

#include <QPluginLoader>

#include <exception>
#include <utility>

namespace window {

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
