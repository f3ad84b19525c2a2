// The page view module's entry, found by QPluginLoader.

#include "window/HtmlView.h"
#include "window/PageView.h"

#include <QObject>

#include <utility>

namespace window {
namespace {

// The object QPluginLoader makes; PageViewModule's qobject_cast to PageViewFactory succeeds only
// when the module declares the same interface identifier as the program.
class PageViewPlugin : public QObject, public PageViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QORVANE_PAGE_VIEW_FACTORY_IID)
    Q_INTERFACES(window::PageViewFactory)
  public:
    PageView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent) override {
        // Hands the call on to the module's own maker, moving the hook in.
        return window::MakeHtmlView(role, std::move(openInBrowser), parent);
    }
};

}  // namespace
}  // namespace window

#include "PageViewPlugin.moc"
