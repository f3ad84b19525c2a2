// The page views come from their module, loaded only when a page is first to be shown or a search
// starts: until then the process maps no Qt WebEngine library and has no view. A module that
// cannot be loaded is told of in the error box, and the search panel goes on working.
//
// This program does not link Qt WebEngine, so that whatever of it is mapped, the module mapped.
// Its tests run in the order declared: once a module has been loaded, it stays.

#include "support/WindowTestSupport.h"

#include "base/Paths.h"
#include "support/TempDir.h"
#include "window/LinkLabel.h"
#include "window/Panel.h"
#include "window/PictureButton.h"
#include "window/Program.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using support::PanelOnShow;
using support::RaiseFromSearchThread;
using support::Text;

namespace {

bool AnyWebEngineView(const QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* widget) { return widget->inherits("QWebEngineView"); });
}

// The texts of the message boxes that act opens, each answered as it shows.
QStringList BoxesDuring(const std::function<void()>& act) {
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->windowTitle() + QStringLiteral(": ") + box->text());
            box->accept();
        }
    });
    closer.start(10);
    act();
    return boxes;
}

// Waits for the view's page to have loaded, and tells whether it loaded.
bool PageLoaded(window::PageView* view) {
    QSignalSpy loaded(view->Widget(), SIGNAL(loadFinished(bool)));
    return loaded.wait(30000) && loaded.at(0).at(0).toBool();
}

}  // namespace

class PageViewModuleTest : public QObject {
    Q_OBJECT
  public:
    static void initMain() { window::PrepareProcess(); }

  private slots:
    void initTestCase() { window::ConfigureApplication(); }
    void init();
    void cleanup();

    void moduleThatCannotLoadIsToldOfAndSearchesGoOn_data();
    void moduleThatCannotLoadIsToldOfAndSearchesGoOn();
    void viewsAreMadeOnlyWhenAPageIsToBeShown();

  private:
    std::unique_ptr<window::TLumiskSearch> MakeWindow(const QString& module);
    void Search(const QString& keyword);

    std::optional<support::TempDir> dir_;
    std::optional<support::ScopedCwd> cwd_;
    support::StartRecorder recorder_;
    std::unique_ptr<window::TLumiskSearch> window_;
};

void PageViewModuleTest::init() {
    dir_.emplace();
    cwd_.emplace(dir_->path());
    recorder_.starts.clear();
}

void PageViewModuleTest::cleanup() {
    window_.reset();
    recorder_.starts.clear();
    cwd_.reset();
    dir_.reset();
}

std::unique_ptr<window::TLumiskSearch> PageViewModuleTest::MakeWindow(const QString& module) {
    window::SearchWindowSeams seams;
    seams.startEngine = recorder_.Starter();
    seams.openInBrowser = [](const QUrl&) { return true; };
    seams.pageViewModule = module;
    auto window =
        std::make_unique<window::TLumiskSearch>("http://127.0.0.1:9/sip/rest", std::move(seams));
    window->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    return window;
}

void PageViewModuleTest::Search(const QString& keyword) {
    window_->editKey->setText(keyword);
    QTest::mouseClick(window_->btnSearch, Qt::LeftButton);
}

void PageViewModuleTest::moduleThatCannotLoadIsToldOfAndSearchesGoOn_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("named");
    // A module of that name in the work directory is not the one beside the program file.
    const QString beside = Text(base::GetAppPath() + window::kPageViewModuleFile);
    QTest::newRow("missing beside the program") << QString() << beside;
    const QString planted = QString::fromUtf8(window::kPageViewModuleFile);
    QTest::newRow("not a module") << planted << planted;
}

void PageViewModuleTest::moduleThatCannotLoadIsToldOfAndSearchesGoOn() {
    QFETCH(QString, module);
    QFETCH(QString, named);
    dir_->Write(window::kPageViewModuleFile, "not a module\n");
    if (!module.isEmpty()) {
        module = Text(dir_->dir()) + module;
        named = Text(dir_->dir()) + named;
    }
    window_ = MakeWindow(module);
    window::TLumiskSearch& window = *window_;

    // The help: the box with the loader's reason, and the criteria stay.
    QStringList boxes = BoxesDuring([&] { QTest::mouseClick(window.labHelp, Qt::LeftButton); });
    QCOMPARE(boxes.size(), qsizetype(1));
    QVERIFY2(boxes[0].startsWith(QStringLiteral("Qorvane: 无法显示页面：")), qPrintable(boxes[0]));
    QVERIFY2(boxes[0].contains(named), qPrintable(boxes[0]));
    QCOMPARE(PanelOnShow(window), window.panSearch);

    // A search starts without a word of it, and its end tells again, back on the criteria.
    boxes = BoxesDuring([&] { Search(QStringLiteral("手机")); });
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    QCOMPARE(recorder_.starts.size(), size_t{1});
    QCOMPARE(PanelOnShow(window), window.panSearching);
    boxes = BoxesDuring(
        [&] { RaiseFromSearchThread(&window, [&] { recorder_.starts[0].engine->OnFinished(); }); });
    QCOMPARE(boxes.size(), qsizetype(1));
    QVERIFY2(boxes[0].contains(named), qPrintable(boxes[0]));
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.wbCommendList == nullptr && window.wbHelp == nullptr);

    QTest::keyClick(window.editKey, Qt::Key_Return);
    QCOMPARE(recorder_.starts.size(), size_t{2});
    QCOMPARE(recorder_.starts[1].keyword, std::string("手机"));
    QVERIFY(!support::MapsWebEngine());
}

void PageViewModuleTest::viewsAreMadeOnlyWhenAPageIsToBeShown() {
    dir_->Write("Help.html", "<html><body>help</body></html>");
    dir_->Write("Commend.html", "<html><body>page</body></html>");
    window_ = MakeWindow(QStringLiteral(QORVANE_PAGE_VIEW_MODULE));
    window::TLumiskSearch& window = *window_;

    // Idle, and through every panel change that shows no page.
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    QVERIFY(window.labNeedKey->isVisible());
    QVERIFY(window.wbCommendList == nullptr && window.wbHelp == nullptr);
    QVERIFY(!AnyWebEngineView(window));
    QVERIFY(!support::MapsWebEngine());

    QTest::mouseClick(window.labHelp, Qt::LeftButton);
    QCOMPARE(PanelOnShow(window), window.panHelp);
    QVERIFY(window.wbHelp != nullptr);
    QVERIFY(window.wbHelp->Widget()->isVisible());
    QVERIFY(PageLoaded(window.wbHelp));
    QCOMPARE(support::PageUrl(window.wbHelp), QUrl::fromLocalFile(Text(dir_->dir() + "Help.html")));
    QVERIFY(support::MapsWebEngine());
    QVERIFY(window.wbCommendList == nullptr);
    QTest::mouseClick(window.btnIKnow, Qt::LeftButton);

    // The result view is made as the search starts, so that it is ready when the search ends.
    Search(QStringLiteral("保温杯"));
    QVERIFY(window.wbCommendList != nullptr);
    QCOMPARE(window.wbCommendList->Widget()->parentWidget(), window.panCommendList);
    QCOMPARE(support::PageUrl(window.wbCommendList), QUrl());
    RaiseFromSearchThread(&window, [&] { recorder_.starts[0].engine->OnFinished(); });
    QCOMPARE(PanelOnShow(window), window.panCommendList);
    QVERIFY(window.wbCommendList->Widget()->isVisible());
    QVERIFY(PageLoaded(window.wbCommendList));
    QCOMPARE(support::PageUrl(window.wbCommendList),
             QUrl::fromLocalFile(Text(dir_->dir() + "Commend.html")));
}

QTEST_MAIN(PageViewModuleTest)
#include "PageViewModuleTest.moc"
