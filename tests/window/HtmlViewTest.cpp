// The page views on a real X server: a real search's result page loads, its Chinese text is drawn
// with real glyphs and its links go to the system's browser, never into the view; each item's
// scores sit inside the item; pages load only web addresses and files of the work directory.

#include "support/WindowTestSupport.h"

#include "base/DateTime.h"
#include "sandbox/Sandbox.h"
#include "search/CommendPage.h"
#include "support/TempDir.h"
#include "window/LinkLabel.h"
#include "window/PageViewModule.h"
#include "window/Panel.h"
#include "window/PictureButton.h"
#include "window/Program.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

using support::Text;

namespace {

// The result page's item titles: #336666 on white, anti-aliased.
bool IsTitleInk(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    return g - r >= 30 && std::abs(g - b) <= 20 && g <= 170;
}

// The glyphs of one line of title ink: the columns with ink, split where a column has none.
struct Glyph {
    QRect box;
    QImage ink;  // 1 where a pixel is ink, cut to the box
};

struct InkLine {
    QRect box;
    std::vector<Glyph> glyphs;
};

// The first line of title ink from the top of the picture.
std::optional<InkLine> FirstInkLine(const QImage& picture) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x) {
            ink = IsTitleInk(picture.pixel(x, y));
        }
        if (ink && top < 0) {
            top = y;
        }
        if (!ink && top >= 0) {
            bottom = y - 1;
            break;
        }
    }
    if (top < 0) {
        return std::nullopt;
    }
    if (bottom < 0) {
        bottom = picture.height() - 1;
    }
    InkLine line;
    int start = -1;
    for (int x = 0; x <= picture.width(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && x < picture.width() && !ink; ++y) {
            ink = IsTitleInk(picture.pixel(x, y));
        }
        if (ink && start < 0) {
            start = x;
        }
        if (!ink && start >= 0) {
            Glyph glyph;
            glyph.box = QRect(QPoint(start, top), QPoint(x - 1, bottom));
            glyph.ink = QImage(glyph.box.size(), QImage::Format_Grayscale8);
            for (int gy = 0; gy < glyph.box.height(); ++gy) {
                for (int gx = 0; gx < glyph.box.width(); ++gx) {
                    const bool on = IsTitleInk(picture.pixel(start + gx, top + gy));
                    glyph.ink.setPixel(gx, gy, on ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                }
            }
            line.glyphs.push_back(glyph);
            line.box |= glyph.box;
            start = -1;
        }
    }
    return line;
}

QImage GrabView(QWidget* view) {
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The module's views, made as the window makes them: through the module's one function.
window::PageViewFactory& Views() {
    static window::PageViewModule module(QStringLiteral(QORVANE_PAGE_VIEW_MODULE));
    window::PageViewFactory* factory = module.Factory();
    if (factory == nullptr) {
        qFatal("%s", qPrintable(module.error()));
    }
    return *factory;
}

QWebEngineView* WebView(window::PageView* view) {
    return qobject_cast<QWebEngineView*>(view->Widget());
}

// A view made by the module's function, owned here.
class OwnView {
  public:
    explicit OwnView(window::PageView* view) : view_(view) {}
    QWebEngineView* get() const { return WebView(view_.get()); }
    QWebEngineView* operator->() const { return get(); }
    void LoadLocalFile(const QString& path) const { view_->LoadLocalFile(path); }

  private:
    std::unique_ptr<window::PageView> view_;
};

// How well the glyph fits the line's ink with its top-left corner at (x, y): the share of the
// pixels that are ink in either which are ink in both.
double Overlap(const QImage& line, const QImage& glyph, int x, int y) {
    int both = 0;
    int either = 0;
    for (int gy = 0; gy < glyph.height(); ++gy) {
        for (int gx = 0; gx < glyph.width(); ++gx) {
            const int ly = y + gy;
            const bool inLine = ly >= 0 && ly < line.height() && qGray(line.pixel(x + gx, ly)) > 0;
            const bool inGlyph = qGray(glyph.pixel(gx, gy)) > 0;
            both += inLine && inGlyph ? 1 : 0;
            either += inLine || inGlyph ? 1 : 0;
        }
    }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

// The best fit of the glyph anywhere along the line, a few pixels up or down included.
double BestOverlap(const QImage& line, const QImage& glyph) {
    double best = 0;
    for (int x = 0; x + glyph.width() <= line.width(); ++x) {
        for (int dy = -2; dy <= 2; ++dy) {
            best = std::max(best, Overlap(line, glyph, x, dy));
        }
    }
    return best;
}

// The line's ink as one picture, 1 for ink.
QImage LineInk(const InkLine& line) {
    QImage ink(line.box.size(), QImage::Format_Grayscale8);
    ink.fill(0);
    for (const Glyph& glyph : line.glyphs) {
        for (int y = 0; y < glyph.ink.height(); ++y) {
            for (int x = 0; x < glyph.ink.width(); ++x) {
                ink.setPixel(glyph.box.x() - line.box.x() + x, glyph.box.y() - line.box.y() + y,
                             glyph.ink.pixel(x, y));
            }
        }
    }
    return ink;
}

// Glyphs as wide as a Chinese character whose shapes differ from each other.
int DistinctWideGlyphs(const InkLine& line) {
    std::vector<const Glyph*> distinct;
    for (const Glyph& glyph : line.glyphs) {
        if (glyph.box.width() < 9) {
            continue;
        }
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Glyph* other) {
            return other->ink.size() == glyph.ink.size() &&
                   Overlap(other->ink, glyph.ink, 0, 0) > 0.8;
        });
        if (!seen) {
            distinct.push_back(&glyph);
        }
    }
    return static_cast<int>(distinct.size());
}

// Loads a local page into a view of its own and returns its first line of title-coloured ink.
InkLine RenderAlone(const support::TempDir& dir, const std::string& name, const std::string& body) {
    dir.Write(name,
              "<html><head><meta charset=\"utf-8\"><style>body {font-family: Verdana, System, "
              "\"Times New Roman\", \"宋体\"; font-size: 12px;} span {color: #336666;}</style>"
              "</head><body><span>" +
                  body + "</span></body></html>");
    const OwnView view(Views().MakeHtmlView(window::PageRole::Help, {}, nullptr));
    view->resize(400, 100);
    view->show();
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view.LoadLocalFile(Text(dir.dir() + name));
    [&] { QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000); }();
    std::optional<InkLine> line;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((line = FirstInkLine(GrabView(view.get()))), 30000); }();
    return line ? *line : InkLine{};
}

// Where the tests read the pages: a world of their own, apart from the view's own scripts.
constexpr quint32 kTestWorld = QWebEngineScript::UserWorld + 1;

// A view as the window makes it, as large as the window shows it, with the file loaded.
OwnView ShowPage(window::PageRole role, const std::string& file,
                 window::BrowserHook openInBrowser = {}) {
    OwnView view(Views().MakeHtmlView(role, std::move(openInBrowser), nullptr));
    view->resize(721, role == window::PageRole::Result ? 409 : 385);
    view->show();
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view.LoadLocalFile(Text(file));
    [&] {
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
    }();
    return view;
}

// What the script's last expression gives, a JSON text, read in the test world.
QJsonValue ReadPage(QWebEnginePage* page, const QString& script) {
    std::optional<QString> json;
    page->runJavaScript(script, kTestWorld,
                        [&json](const QVariant& result) { json = result.toString(); });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(json.has_value(), 30000); }();
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringLiteral("[%1]").arg(json.value_or("null")).toUtf8());
    return document.array().at(0);
}

QRectF Box(const QJsonValue& box) {
    const QJsonArray edges = box.toArray();
    return QRectF(QPointF(edges.at(0).toDouble(), edges.at(1).toDouble()),
                  QPointF(edges.at(2).toDouble(), edges.at(3).toDouble()));
}

search::TAssayItemR ExtremeItem(int index, double totalScore) {
    search::TAssayItemR item;
    item.iid = std::to_string(1000 + index);
    item.title = "超长标题超长标题超长标题超长标题超长标题超长标题超长标题超长标";  // 31 characters
    item.nick = "十个字的掌柜昵称啊啊";
    item.pic_path = "img/0.jpg";
    item.price = 123456.78f;
    item.seller_level = 20;
    item.price_score = totalScore < 0 ? totalScore : 50;
    item.credit_score = totalScore < 0 ? 0 : totalScore - 50;
    item.total_score = totalScore;
    return item;
}

// Swaps std::cerr for a string while it lives.
class CapturedStderr {
  public:
    CapturedStderr() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(previous_); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

}  // namespace

class HtmlViewTest : public QObject {
    Q_OBJECT
  public:
    static void initMain() { window::PrepareProcess(); }

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void resultPageShowsChineseAndSendsItemLinksToTheBrowser();
    void linksOfTheHelpPageGoToTheBrowser();
    void browserGetsOnlyWebAddresses();
    void scoresSitInsideTheirOwnItem();
    void pagesLoadOnlyWebAddressesAndFilesOfTheWorkDirectory();
    void pagesLoadThroughTheLinksOfAPackagedWorkDirectory();

  private:
    std::unique_ptr<window::TLumiskSearch> MakeWindow();

    std::optional<sandbox::Sandbox> sandbox_;
    std::optional<support::TempDir> dir_;
    std::optional<support::ScopedCwd> cwd_;
    std::jthread run_;
    QList<QUrl> opened_;
};

void HtmlViewTest::initTestCase() {
    window::ConfigureApplication();
    sandbox_.emplace(sandbox::Options{});
    dir_.emplace();
    cwd_.emplace(dir_->path());
    dir_->Write("Config.ini", "[UpGrade]\nServer=" + sandbox_->host() + "\n");
    std::filesystem::copy(std::filesystem::path(QORVANE_ASSETS_DIR) / "img", dir_->path() / "img");
}

void HtmlViewTest::cleanupTestCase() {
    if (run_.joinable()) {
        run_.join();
    }
    cwd_.reset();
    dir_.reset();
    sandbox_.reset();
}

std::unique_ptr<window::TLumiskSearch> HtmlViewTest::MakeWindow() {
    opened_.clear();
    window::SearchWindowSeams seams;
    seams.startEngine = [this](std::unique_ptr<search::TSearchEngine> engine, std::string keyword,
                               std::string startPrice, std::string endPrice, int32_t minLevel,
                               bool force) {
        // Kept here and joined at the end, so that no search outlives the test.
        run_ = search::TSearchEngine::Start(std::move(engine), keyword, startPrice, endPrice,
                                            minLevel, force);
        return std::jthread();
    };
    seams.openInBrowser = [this](const QUrl& url) {
        opened_.push_back(url);
        return true;
    };
    seams.pageViewModule = QStringLiteral(QORVANE_PAGE_VIEW_MODULE);
    auto window =
        std::make_unique<window::TLumiskSearch>(sandbox_->url("/sip/rest"), std::move(seams));
    window->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    return window;
}

void HtmlViewTest::resultPageShowsChineseAndSendsItemLinksToTheBrowser() {
    const std::unique_ptr<window::TLumiskSearch> window = MakeWindow();
    window->editKey->setText(QStringLiteral("保温杯"));
    QTest::mouseClick(window->btnSearch, Qt::LeftButton);
    // Made as the search starts; the page loads when it ends.
    QVERIFY(window->wbCommendList != nullptr);
    QWebEngineView* const result = WebView(window->wbCommendList);
    QSignalSpy loaded(result, &QWebEngineView::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), 120000);
    QCOMPARE(support::PanelOnShow(*window), window->panCommendList);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
    QCOMPARE(loaded.at(0).at(0).toBool(), true);
    const QUrl page = QUrl::fromLocalFile(Text(dir_->dir() + "Commend.html"));
    QCOMPARE(result->url(), page);

    // The first item's title, in the title colour at the top of the page.
    std::optional<InkLine> title;
    QTRY_VERIFY_WITH_TIMEOUT((title = FirstInkLine(GrabView(result))), 30000);

    // A character no font has is drawn as the box glyph; a title whose Chinese had no font
    // would show that box over and over.
    const InkLine missing = RenderAlone(*dir_, "Missing.html", "&#xF0000;");
    QCOMPARE(missing.glyphs.size(), size_t{1});
    const QImage box = missing.glyphs[0].ink;
    const InkLine boxes = RenderAlone(*dir_, "Boxes.html", "保温杯&#xF0000;保温杯");
    QVERIFY2(BestOverlap(LineInk(boxes), box) > 0.9, "the box glyph is not found where it is");
    const double closest = BestOverlap(LineInk(*title), box);
    QVERIFY2(closest < 0.8, qPrintable(QStringLiteral("a title glyph looks like the box glyph "
                                                      "(overlap %1)")
                                           .arg(closest)));
    const int distinct = DistinctWideGlyphs(*title);
    QVERIFY2(distinct >= 6, qPrintable(QStringLiteral("only %1 distinct Chinese-wide glyphs in "
                                                      "the title")
                                           .arg(distinct)));

    // A click on the title: the link goes to the browser, the view keeps the page.
    const auto windowsOnShow = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.begin(), windows.end(),
                             [](const QWidget* widget) { return widget->isVisible(); });
    };
    const auto windowsBefore = windowsOnShow();
    QTest::mouseClick(result->focusProxy(), Qt::LeftButton, {}, title->glyphs.front().box.center());
    QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 1, 10000);
    const QString link = opened_.front().toString();
    QVERIFY2(
        link.startsWith("http://item.taobao.com/auction/item_detail--") && link.endsWith(".jhtml"),
        qPrintable(link));
    QCOMPARE(result->url(), page);
    QCOMPARE(windowsOnShow(), windowsBefore);
}

void HtmlViewTest::linksOfTheHelpPageGoToTheBrowser() {
    dir_->Write("Help.html",
                "<html><head><style>body {margin: 0;} a {display: block; position: absolute; "
                "left: 0; width: 300px; height: 80px; background: #336699;}</style></head><body>"
                "<a href=\"http://plain.example/page\" style=\"top: 0\">plain</a>"
                "<a href=\"http://blank.example/page\" target=\"_blank\" style=\"top: 100px\">"
                "new window</a></body></html>");
    const std::unique_ptr<window::TLumiskSearch> window = MakeWindow();
    QTest::mouseClick(window->labHelp, Qt::LeftButton);
    QCOMPARE(support::PanelOnShow(*window), window->panHelp);
    QWebEngineView* const helpView = WebView(window->wbHelp);
    QSignalSpy loaded(helpView, &QWebEngineView::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 30000);
    const QUrl help = QUrl::fromLocalFile(Text(dir_->dir() + "Help.html"));
    QCOMPARE(helpView->url(), help);
    // Painted, so that clicks reach the links.
    QTRY_COMPARE_WITH_TIMEOUT(GrabView(helpView).pixel(250, 140), qRgb(0x33, 0x66, 0x99), 30000);

    QTest::mouseClick(helpView->focusProxy(), Qt::LeftButton, {}, QPoint(150, 40));
    QTRY_COMPARE_WITH_TIMEOUT(opened_, QList<QUrl>{QUrl("http://plain.example/page")}, 10000);
    QTest::mouseClick(helpView->focusProxy(), Qt::LeftButton, {}, QPoint(150, 140));
    QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 2, 10000);
    QCOMPARE(opened_.back(), QUrl("http://blank.example/page"));
    QCOMPARE(helpView->url(), help);
}

void HtmlViewTest::browserGetsOnlyWebAddresses() {
    // A planted help page: every link a block of its own, 40 pixels high.
    const QStringList links = {
        QStringLiteral("http://plain.example/a"),     QStringLiteral("https://secure.example/b"),
        Text("file://" + dir_->dir() + "Help.html"),  QStringLiteral("file:///etc/passwd"),
        QStringLiteral("smb://server/share/run.exe"), QStringLiteral("data:text/html,<b>x</b>"),
        QStringLiteral("vexmoor-update://install"),
    };
    std::string help =
        "<html><head><style>body {margin: 0;}"
        " a {display: block; height: 40px; background: #336699;}</style></head>"
        "<body>";
    for (const QString& link : links) {
        help += "<a href=\"" + link.toHtmlEscaped().toStdString() + "\">x</a>";
    }
    // A new window for a refused address is refused as well.
    help += "<a href=\"file:///etc/passwd\" target=\"_blank\">x</a></body></html>";
    dir_->Write("Help.html", help);

    opened_.clear();
    const OwnView view =
        ShowPage(window::PageRole::Help, dir_->dir() + "Help.html", [this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    if (QTest::currentTestFailed()) {
        return;
    }
    // Painted, so that clicks reach the links.
    QTRY_COMPARE_WITH_TIMEOUT(GrabView(view.get()).pixel(20, 20 + 40 * links.size()),
                              qRgb(0x33, 0x66, 0x99), 30000);
    const CapturedStderr stderrText;
    for (int i = 0; i <= links.size(); ++i) {
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20 + 40 * i));
    }
    // The refusals leave their lines, the new window's too; only the two web addresses reach
    // the browser, in the order clicked.
    const auto refused = [&stderrText](const char* address) {
        return QString::fromStdString(stderrText.text()).count(QString::fromUtf8(address));
    };
    QTRY_COMPARE_WITH_TIMEOUT(refused("file:///etc/passwd"), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(refused("smb://server/share/run.exe"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(refused("vexmoor-update://install"), 1, 10000);
    QCOMPARE(opened_, (QList<QUrl>{QUrl(links[0]), QUrl(links[1])}));
    QCOMPARE(view->url(), QUrl::fromLocalFile(Text(dir_->dir() + "Help.html")));
}

void HtmlViewTest::scoresSitInsideTheirOwnItem() {
    // Scores as wide as they come: the largest, a small and a large negative one, and one whose
    // block is wider than the item itself.
    const double scores[] = {100.00, -2.50, -150.00, -1234.56, -123456.78, -1e36};
    search::TAssayItemRA items;
    for (const double score : scores) {
        items.push_back(ExtremeItem(static_cast<int>(items.size()), score));
    }
    const base::TDateTime now = base::EncodeDateTime({2009, 3, 3, 8, 0, 0, 0});
    dir_->Write("Commend.html", search::CommendPageBytes({"保温杯", "", "", 100, 0}, items, now));
    const OwnView view = ShowPage(window::PageRole::Result, dir_->dir() + "Commend.html");
    if (QTest::currentTestFailed()) {
        return;
    }

    const QJsonArray panels = ReadPage(view->page(), QStringLiteral(R"(
        JSON.stringify([...document.querySelectorAll('[id=CommendPanel]')].map(panel => {
            const box = (id) => {
                const r = panel.querySelector('[id=' + id + ']').getBoundingClientRect();
                return [r.left, r.top, r.right, r.bottom];
            };
            const r = panel.getBoundingClientRect();
            return {panel: [r.left, r.top, r.right, r.bottom], GoodsInfo: box('GoodsInfo'),
                    CommendInfo: box('CommendInfo'), CommendScore: box('CommendScore'),
                    PriceScore: box('PriceScore'), CreditScore: box('CreditScore'),
                    CommendIndex: box('CommendIndex')};
        })))"))
                                  .toArray();
    QCOMPARE(panels.size(), qsizetype(std::size(scores)));
    for (qsizetype i = 0; i < panels.size(); ++i) {
        const QJsonObject item = panels.at(i).toObject();
        const QRectF panel = Box(item["panel"]);
        const QString which = QStringLiteral("item %1, score %2").arg(i + 1).arg(scores[i]);
        QVERIFY2(qFuzzyCompare(Box(item["CommendInfo"]).top(), Box(item["GoodsInfo"]).top()),
                 qPrintable(which));
        if (scores[i] < -1e9) {
            continue;  // its text overflows its block; the block stays in its place
        }
        for (const char* part : {"CommendScore", "PriceScore", "CreditScore", "CommendIndex"}) {
            const QRectF box = Box(item[part]);
            QVERIFY2(panel.contains(box), qPrintable(which + QStringLiteral(": %1 at %2,%3 %4x%5 "
                                                                            "outside %6,%7 %8x%9")
                                                                 .arg(part)
                                                                 .arg(box.x())
                                                                 .arg(box.y())
                                                                 .arg(box.width())
                                                                 .arg(box.height())
                                                                 .arg(panel.x())
                                                                 .arg(panel.y())
                                                                 .arg(panel.width())
                                                                 .arg(panel.height())));
        }
    }
}

void HtmlViewTest::pagesLoadOnlyWebAddressesAndFilesOfTheWorkDirectory() {
    const support::TempDir outside;
    support::WritePicture(outside.path() / "outside.jpg", QSize(30, 20));
    std::filesystem::create_symlink(outside.path() / "outside.jpg", dir_->path() / "linked.jpg");
    // Read, it would hold its picture back for ever: nothing ever writes into it.
    QVERIFY(mkfifo((outside.path() / "fifo").c_str(), 0600) == 0);
    const struct {
        std::string address;
        bool loads;
    } pictures[] = {
        {"img/3.jpg", true},
        {"file://" + dir_->dir() + "img/4.jpg", true},
        {sandbox_->url("/pic/7.svg"), true},
        // Linked into the work directory, as the package links its data files.
        {"linked.jpg", true},
        {"/dev/zero", false},
        {(outside.path() / "fifo").string(), false},
        {(outside.path() / "outside.jpg").string(), false},
        {"../" + outside.path().filename().string() + "/outside.jpg", false},
        {"file://" + dir_->dir() + "img/%2e%2e/%2e%2e/" + outside.path().filename().string() +
             "/outside.jpg",
         false},
    };
    std::string page = "<html><body>";
    for (const auto& picture : pictures) {
        page += "<img src=\"" + picture.address + "\" />";
    }
    dir_->Write("Pictures.html", page + "</body></html>");

    for (const window::PageRole role : {window::PageRole::Result, window::PageRole::Help}) {
        const OwnView view = ShowPage(role, dir_->dir() + "Pictures.html");
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString read = QStringLiteral(
            "JSON.stringify([...document.images].map(i => i.complete ? i.naturalWidth : -1))");
        QJsonArray widths;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(widths = ReadPage(view->page(), read).toArray()).contains(QJsonValue(-1)), 30000);
        QCOMPARE(widths.size(), qsizetype(std::size(pictures)));
        for (qsizetype i = 0; i < widths.size(); ++i) {
            QVERIFY2((widths.at(i).toInt() > 0) == pictures[i].loads, pictures[i].address.c_str());
        }
    }
}

void HtmlViewTest::pagesLoadThroughTheLinksOfAPackagedWorkDirectory() {
    // The work directory as the package's launcher makes it: links to the packaged files.
    const support::TempDir work;
    const std::filesystem::path assets = QORVANE_ASSETS_DIR;
    std::filesystem::create_symlink(assets / "Help.html", work.path() / "Help.html");
    std::filesystem::create_symlink(assets / "img", work.path() / "img");
    work.Write("Config.ini", "[UpGrade]\nServer=" + sandbox_->host() + "\n");
    const support::ScopedCwd inWork(work.path());
    const std::unique_ptr<window::TLumiskSearch> window = MakeWindow();

    QTest::mouseClick(window->labHelp, Qt::LeftButton);
    QWebEngineView* const help = WebView(window->wbHelp);
    QSignalSpy helpLoaded(help, &QWebEngineView::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(helpLoaded.size(), 1, 30000);
    QCOMPARE(helpLoaded.at(0).at(0).toBool(), true);
    QCOMPARE(help->title(), QStringLiteral("关键字选择经验"));

    QTest::mouseClick(window->btnIKnow, Qt::LeftButton);
    window->editKey->setText(QStringLiteral("保温杯"));
    QTest::mouseClick(window->btnSearch, Qt::LeftButton);
    QWebEngineView* const result = WebView(window->wbCommendList);
    QSignalSpy resultLoaded(result, &QWebEngineView::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Searching(), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(resultLoaded.size(), 1, 30000);
    QCOMPARE(resultLoaded.at(0).at(0).toBool(), true);

    // [level pictures on the page, of them loaded]
    const auto levelPictures = [&] {
        return ReadPage(result->page(),
                        QStringLiteral("(() => { const levels = [...document.images]"
                                       ".filter(i => i.getAttribute('src').startsWith('img/'));"
                                       " return JSON.stringify([levels.length, levels.filter("
                                       "i => i.complete && i.naturalWidth > 0).length]); })()"))
            .toArray();
    };
    const int total = levelPictures().at(0).toInt();
    QVERIFY2(total > 0, "no level picture on the page");
    QTRY_COMPARE_WITH_TIMEOUT(levelPictures().at(1).toInt(), total, 10000);
}

QTEST_MAIN(HtmlViewTest)
#include "HtmlViewTest.moc"
