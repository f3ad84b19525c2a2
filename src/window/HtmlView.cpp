#include "window/HtmlView.h"

#include "window/PageResourceFilter.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <iostream>
#include <utility>

namespace window {
namespace {

// The page as written floats each item's score block to the right of the item's text, but the
// block is wider than the room left there, so by the float rules it drops below the item and into
// the next one. A negative margin as wide as the item lets it count as fitting, and a block no
// wider than the item always fits; it stays right-aligned where it was.
constexpr char kScoresBesideTheItem[] = R"(
(function () {
  var rule = document.createElement('style');
  rule.textContent = '#CommendInfo{margin-left:-100%;max-width:100%}';
  var root = document.head || document.documentElement;
  if (root) {
    root.appendChild(rule);
  }
})();
)";

// Addresses longer than this are cut short on stderr (a data: address may be megabytes long).
constexpr qsizetype kMostLoggedCharacters = 200;

void HandToBrowser(const BrowserHook& openInBrowser, const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        std::cerr << "Qorvane: only http and https addresses go to the browser, not "
                  << url.toEncoded().left(kMostLoggedCharacters).toStdString() << std::endl;
        return;
    }
    if (openInBrowser) {
        openInBrowser(url);
    }
}

// Stands for the new window of a target="_blank" link: it hands the first address it is asked
// to show to the browser hook and goes.
class PopupPage : public QWebEnginePage {
  public:
    PopupPage(QWebEngineProfile* profile, BrowserHook openInBrowser, QObject* parent)
        : QWebEnginePage(profile, parent), openInBrowser_(std::move(openInBrowser)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && !handed_) {
            handed_ = true;
            HandToBrowser(openInBrowser_, url);
            deleteLater();
        }
        return false;
    }

  private:
    BrowserHook openInBrowser_;
    bool handed_ = false;
};

bool SameDocument(const QUrl& a, const QUrl& b) {
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

QWebEngineScript ScoresBesideTheItem() {
    QWebEngineScript script;
    script.setName(QStringLiteral("ScoresBesideTheItem"));
    // Runs while the page's own JavaScript stays off.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(kScoresBesideTheItem));
    return script;
}

}  // namespace

LocalPage::LocalPage(QWebEngineProfile* profile, BrowserHook openInBrowser, QObject* parent)
    : QWebEnginePage(profile, parent), openInBrowser_(std::move(openInBrowser)) {
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The result page is a local file that shows the items' pictures from the marketplace.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    if (!localFile_.isEmpty() && SameDocument(url, localFile_)) {
        return true;
    }
    if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) {
        HandToBrowser(openInBrowser_, url);
    }
    return false;
}

QWebEnginePage* LocalPage::createWindow(WebWindowType) {
    return new PopupPage(profile(), openInBrowser_, this);
}

HtmlView::HtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent)
    : QWebEngineView(parent) {
    // Off the record: nothing of the pages is kept on disk. Made without a parent and adopted
    // after the page, so that the view deletes the page first: a profile must outlive its pages.
    auto* profile = new QWebEngineProfile();
    profile->setUrlRequestInterceptor(new PageResourceFilter(profile));
    page_ = new LocalPage(profile, std::move(openInBrowser), this);
    profile->setParent(this);
    if (role == PageRole::Result) {
        page_->scripts().insert(ScoresBesideTheItem());
    }
    setPage(page_);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAccessibleName(role == PageRole::Result ? QStringLiteral("推荐结果")
                                               : QStringLiteral("关键字选择经验"));
}

void HtmlView::LoadLocalFile(const QString& path) {
    const QUrl file = QUrl::fromLocalFile(path);
    page_->AllowLocalFile(file);
    load(file);
}

HtmlView* MakeHtmlView(PageRole role, BrowserHook openInBrowser, QWidget* parent) {
    return new HtmlView(role, std::move(openInBrowser), parent);
}

}  // namespace window
