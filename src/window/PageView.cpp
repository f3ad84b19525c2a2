/*
 * Gives BrowserHook its default handler and reports whether opening worked.
 */
#include "window/PageView.h"

#include <QDesktopServices>

namespace window {

bool OpenInSystemBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace window
