#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace window {

// Lets a view's pages load only what base::PageMayLoad allows, judged against the work
// directory of the moment; every other request is blocked and its resource stays missing. A page
// writes addresses that come from outside (an item's picture), and a local path there such as
// /dev/zero or a FIFO would otherwise be read by the view.
class PageResourceFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    explicit PageResourceFilter(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace window
