#pragma once

#include "window/PageView.h"

#include <QString>

#include <memory>

class QPluginLoader;

namespace window {

// The page view module's file, installed beside the program file.
inline constexpr char kPageViewModuleFile[] = "libqorvane-pageviews.so";

// The module that makes the page views, loaded with Qt WebEngine on the first call that needs
// it and kept for the life of the process (WebEngine cannot be unloaded).
class PageViewModule {
  public:
    // file: the module's path; empty for kPageViewModuleFile in the directory of the running
    // program file, wherever the current directory is.
    explicit PageViewModule(QString file = {});
    ~PageViewModule();
    PageViewModule(const PageViewModule&) = delete;
    PageViewModule& operator=(const PageViewModule&) = delete;

    // The module's factory, loading the module first; nullptr when it cannot be loaded (a broken
    // installation), and error() tells why. A later call tries again. Blocks while the module
    // and its libraries load.
    PageViewFactory* Factory();
    // Why the last load failed, in the loader's own words, with the file's name; empty before.
    const QString& error() const { return error_; }

  private:
    QString file_;
    std::unique_ptr<QPluginLoader> loader_;
    PageViewFactory* factory_ = nullptr;
    QString error_;
};

}  // namespace window
