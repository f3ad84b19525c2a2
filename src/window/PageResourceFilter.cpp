#include "window/PageResourceFilter.h"

#include "base/PageAddress.h"
#include "base/Paths.h"

#include <exception>
#include <string>

namespace window {

void PageResourceFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    std::string workDir;
    try {
        workDir = base::GetWorkDir();
    } catch (const std::exception&) {
        // No work directory: no local file may load, web addresses still may.
    }
    const QByteArray address = info.requestUrl().toEncoded();
    if (!base::PageMayLoad(std::string_view(address.constData(), address.size()), workDir)) {
        info.block(true);
    }
}

}  // namespace window
