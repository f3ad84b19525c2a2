#pragma once

// What the window knows of its page views without Qt WebEngine: the views are made by a module
// of their own (PageViewModule), so that the program maps WebEngine only once a page is to be
// shown.

#include <QUrl>
#include <QtPlugin>

#include <functional>

class QString;
class QWidget;

namespace window {

// Opens an address outside the program, in the system's browser; true when that worked.
using BrowserHook = std::function<bool(const QUrl&)>;

// The system's default handler for an address (QDesktopServices::openUrl).
bool OpenInSystemBrowser(const QUrl& url);

// Which of the window's two pages a view shows.
enum class PageRole { Result, Help };

// An embedded HTML view for local pages. The object is the widget itself, owned by its parent.
class PageView {
  public:
    virtual ~PageView() = default;

    virtual QWidget* Widget() = 0;
    // Loads the file afresh, also when it is shown already; a missing file gets the view's own
    // error page.
    virtual void LoadLocalFile(const QString& path) = 0;
};

// The page view module's one entry.
class PageViewFactory {
  public:
    virtual ~PageViewFactory() = default;

    // Makes the view for one of the window's pages, with everything it needs: a profile of its
    // own that keeps nothing on disk and lets pages load only what base::PageMayLoad allows,
    // JavaScript off, no context menu (its entries would navigate the view), navigations away
    // from the local file handed to openInBrowser (http and https addresses only; any other is
    // refused with a line on stderr), and its accessible name. The result view also adds one
    // style rule of its own to the page it shows, so that each item's scores sit inside the item
    // however wide they are. Owned by parent, or by the caller without. The first view starts
    // Qt WebEngine and its helper processes.
    virtual PageView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent) = 0;
};

}  // namespace window

// Names the interface and its version: a module built for another one is refused when loaded.
#define QORVANE_PAGE_VIEW_FACTORY_IID "example.vexmoor.Qorvane.PageViewFactory/1"
Q_DECLARE_INTERFACE(window::PageViewFactory, QORVANE_PAGE_VIEW_FACTORY_IID)
