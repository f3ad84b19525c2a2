#pragma once

// The page views of the page view module, the only code of the program that uses Qt WebEngine.

#include "window/PageView.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

namespace window {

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

// An embedded HTML view for local pages; made by MakeHtmlView.
class HtmlView : public QWebEngineView, public PageView {
    Q_OBJECT
  public:
    QWidget* Widget() override { return this; }
    void LoadLocalFile(const QString& path) override;

  private:
    friend HtmlView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);
    HtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);

    LocalPage* page_;
};

// Makes the view for one of the window's pages, as PageViewFactory::MakeHtmlView promises; its
// profile's filter is a PageResourceFilter.
HtmlView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent);

}  // namespace window
