/*
 * Lets window tests drive the search window without a real engine. The starter records what the
 * window passes and hands back an already finished thread whose stop source the test can still
 * inspect. Events raised on another thread reach the window only once its queued meta-calls are
 * delivered here.
 */
#include "support/WindowTestSupport.h"

#include "window/Panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QVariant>
#include <QWidget>

#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace support {

window::EngineStarter StartRecorder::Starter() {
    return [this](std::unique_ptr<search::TSearchEngine> engine, std::string keyword,
                  std::string startPrice, std::string endPrice, int32_t minLevel, bool force) {
        // The body ignores its token and returns at once, but the stop state is shared, so a later
        // stop request by the window shows in the kept stop source.
        std::jthread run([](std::stop_token) {});
        starts.push_back({std::move(engine), std::move(keyword), std::move(startPrice),
                          std::move(endPrice), minLevel, force, run.get_stop_source()});
        return run;
    };
}

void RaiseFromSearchThread(QObject* window, const std::function<void()>& raise) {
    std::thread(raise).join();
    // Joining first makes sure every event has been posted before the window's queued meta-calls
    // are delivered on this thread.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
}

QWidget* PanelOnShow(const window::TLumiskSearch& window) {
    QWidget* shown = nullptr;
    for (window::Panel* panel :
         {window.panSearch, window.panSearching, window.panCommendList, window.panHelp}) {
        if (panel->isVisible()) {
            if (shown != nullptr) {
                return nullptr;
            }
            shown = panel;
        }
    }
    return shown;
}

QUrl PageUrl(window::PageView* view) {
    // Read as a property, so that the tests need not link Qt WebEngine.
    return view != nullptr ? view->Widget()->property("url").toUrl() : QUrl();
}

bool MapsWebEngine(const std::string& process) {
    // A process whose maps file cannot be opened gives false, since the loop then reads no line.
    std::ifstream maps("/proc/" + process + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libQt6WebEngine") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void WritePicture(const std::filesystem::path& file, QSize size) {
    std::filesystem::create_directories(file.parent_path());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    if (!picture.save(QString::fromStdString(file.string()), "JPG")) {
        throw std::runtime_error("cannot write the picture " + file.string());
    }
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace support
