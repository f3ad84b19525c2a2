#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;

namespace window {

// Opens an address outside the program, in the system's browser; true when that worked.
using BrowserHook = std::function<bool(const QUrl&)>;

// The system's default handler for an address (QDesktopServices::openUrl).
bool OpenInSystemBrowser(const QUrl& url);

// The page of an HtmlView: it shows the one local file the program loads into it and sends
// every other navigation that a click asks for (a link, a form) to the browser hook instead of
// following it. Links that open a new window (target="_blank") go to the hook as well. Only
// http and https addresses reach the hook; any other is refused with a line on stderr.
class LocalPage : public QWebEnginePage {
    Q_OBJECT
  public:
    LocalPage(QWebEngineProfile* profile, BrowserHook openInBrowser, QObject* parent);

    // The file this page may show; set before loading it.
    void AllowLocalFile(const QUrl& file) { localFile_ = file; }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    BrowserHook openInBrowser_;
    QUrl localFile_;
};

// Which of the window's two pages a view shows.
enum class PageRole { Result, Help };

// An embedded HTML view for local pages; made by MakeHtmlView.
class HtmlView : public QWebEngineView {
    Q_OBJECT
  public:
    // Loads the file afresh, also when it is shown already; a missing file gets the view's own
    // error page.
    void LoadLocalFile(const QString& path);

  private:
    friend HtmlView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);
    HtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);

    LocalPage* page_;
};

// Makes the view for one of the window's pages, with everything it needs: a profile of its own
// that keeps nothing on disk and lets pages load only what base::PageMayLoad allows (a
// PageResourceFilter), JavaScript off, no context menu (its entries would navigate the view),
// navigations away from the local file handed to openInBrowser, and its accessible name. The
// result view also adds one style rule of its own to the page it shows, so that each item's
// scores sit inside the item however wide they are. Owned by parent, or by the caller without.
HtmlView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);

}  // namespace window
