// The search window's logic on the offscreen platform: criteria, events, panels, hints.

#include "support/WindowTestSupport.h"

#include "support/BytesRead.h"
#include "support/TempDir.h"
#include "window/HintLabel.h"
#include "window/LinkLabel.h"
#include "window/MsgWindow.h"
#include "window/NumberBox.h"
#include "window/Panel.h"
#include "window/PictureButton.h"
#include "window/Program.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <thread>

// Lets std::optional<QString> be a column type in Qt Test rows, which
// startSearchWithoutKeywordAsksForOne uses to tell a box left as it is (no value) from a box set
// to an empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

using support::PanelOnShow;
using support::RaiseFromSearchThread;
using support::Text;

// Qt Test runs each private slot below as a test in the order declared, with init before and
// cleanup after each one; a slot ending in _data fills the rows that the slot of the same name
// then runs once each. Every test starts from a shown, active window over empty temporary
// directories, its searches handed to a recorder instead of being run.
class SearchWindowTest : public QObject {
    Q_OBJECT
  public:
    // Qt Test calls initMain before it makes the QApplication, so the process is prepared before
    // any Qt object exists.
    static void initMain() { window::PrepareProcess(); }

  private slots:
    // Runs once, after the application exists and before the first test.
    void initTestCase() { window::ConfigureApplication(); }
    void init();
    void cleanup();

    void windowHasItsIdentityAndOutline();
    void versionLabelShowsTheSetting_data();
    void versionLabelShowsTheSetting();
    void startSearchHandsPreparedCriteriaToTheEngine_data();
    void startSearchHandsPreparedCriteriaToTheEngine();
    void startSearchPreparesTheEngineAndTheProgressPanel();
    void startSearchWithoutKeywordAsksForOne_data();
    void startSearchWithoutKeywordAsksForOne();
    void wantedCountIsTheBoxValueOrItsMinimum();
    void progressIsAPercentOfTheLastItemCount_data();
    void progressIsAPercentOfTheLastItemCount();
    void averagePriceIsShownInTheGeneralFormat_data();
    void averagePriceIsShownInTheGeneralFormat();
    void eventsApplyInTheOrderRaisedWithCopiedArguments();
    void outsideTextIsShownAsItIs_data();
    void outsideTextIsShownAsItIs();
    void stepsMarkTheirLabelAndOthersChangeNothing();
    void tooManyHitsReturnsToTheSearchPanelWithTheEstimate();
    void nothingFoundReturnsWithTheKeywordSelected();
    void failedSearchReturnsWithItsReasonAndKeepsTheKeyword();
    void finishedSearchShowsThePageAndSearchAgainKeepsCriteria();
    void eventsOfAnEarlierSearchAreDropped();
    void stopButtonReturnsToTheSearchPanelAndDropsTheStoppedRun();
    void secondSearchCannotStartWhileOneRuns();
    void helpPanelShowsTheHelpPageAndReturns();
    void placeholderGoesOnFirstFocusAndNeverComesBack();
    void advancedCriteriaRememberWhichControlsWereEnabled();
    void sliderShowsTheLevelPictureOrTheErrorBox();
    void hintsShowTheirLineBreaks_data();
    void hintsShowTheirLineBreaks();
    void numberBoxesShowThousandsSeparators_data();
    void numberBoxesShowThousandsSeparators();
    void linkLabelOpensTheSiteAndTurnsPurpleWhenOpened();
    void upgradeTimerStartsTheUpdaterOnceFromTheProgramDirectory();
    void packagedWindowHasNoUpgradeTimer();
    void controlsHaveNamesAndRolesForScreenReaders();
    void tabVisitsEachControlOnceInReadingOrder();
    void searchStartsAndStopsByKeyboardAlone();
    void helpPanelIsReadByTabAndLeftByEscape();
    void pictureButtonsAndLinksActOnSpaceAndEnterAndShowTheFocus();
    void controlsActTheSameThroughTheAccessibilityInterface();
    void messageWindowIsReadyButHidden();

  private:
    // A window for the current directory, as the program makes it, with the test's seams.
    std::unique_ptr<window::TLumiskSearch> MakeWindow(
        window::SelfUpdate selfUpdate = window::SelfUpdate::On);
    // Waits for the window to become active, not only exposed, because the focus and keyboard
    // tests need key events to reach it.
    void Show(window::TLumiskSearch& window);
    // Types a keyword and clicks the search button; the recorder keeps the search.
    void Search(const QString& keyword);
    // The engine of the search that started at that place, counting from 0 in the order the
    // recorder saw them; at() throws std::out_of_range when that many searches have not started.
    search::TSearchEngine& Engine(size_t search = 0) { return *recorder_.starts.at(search).engine; }
    // The control that holds the focus: the focus widget or the control it belongs to.
    QWidget* FocusedControl() const;
    // Presses Tab in the focused control; the control that then holds the focus, once it has
    // moved on.
    QWidget* Tab();

    // The work directory, made afresh by init and current for the whole test; tests write
    // Config.ini, img/, Help.html and Commend.html into it for the window to find.
    std::optional<support::TempDir> dir_;
    // Where the window finds the updater: the program directory, apart from the work directory.
    std::optional<support::TempDir> programDir_;
    // Keeps the work directory current; reset in cleanup before the directories themselves, the
    // reverse of init's order.
    std::optional<support::ScopedCwd> cwd_;
    // Gets each search the window starts through the startEngine seam, in order, with its
    // criteria, its engine and its stop state; cleared in init and cleanup so indexes count from 0
    // in every test.
    support::StartRecorder recorder_;
    // Each URL the window handed to the browser seam, in call order, whether or not the browser
    // was said to have opened it.
    QList<QUrl> opened_;
    // What the browser seam answers; a test sets it false to have the window act as if no browser
    // could be opened. init sets it back to true.
    bool browserOpens_ = true;
    // Reset first in cleanup, so the window is gone while the directories and the recorder it was
    // given still exist.
    std::unique_ptr<window::TLumiskSearch> window_;
};

// The current directory is set before the window is made, because the window reads what it needs
// from the current directory; a test that needs other settings writes them and makes a new window.
void SearchWindowTest::init() {
    dir_.emplace();
    programDir_.emplace();
    cwd_.emplace(dir_->path());
    recorder_.starts.clear();
    opened_.clear();
    browserOpens_ = true;
    // Made with self-updating on, so its upgrade timer runs in each test; programDir_ holds no
    // updater unless a test writes one there.
    window_ = MakeWindow();
    Show(*window_);
}

// Tears down in the reverse of init: the window first, then the recorded searches, the current
// directory and last the two directories.
void SearchWindowTest::cleanup() {
    window_.reset();
    recorder_.starts.clear();
    cwd_.reset();
    programDir_.reset();
    dir_.reset();
}

// Builds the window as the program would, but with seams: searches go to the recorder, opened
// links to opened_, the updater is looked for in programDir_, and page views come from the module
// the build names.
std::unique_ptr<window::TLumiskSearch> SearchWindowTest::MakeWindow(window::SelfUpdate selfUpdate) {
    window::SearchWindowSeams seams;
    seams.startEngine = recorder_.Starter();
    // Captures this, so browserOpens_ is read at each call and a test can change the answer
    // between two clicks.
    seams.openInBrowser = [this](const QUrl& url) {
        opened_.push_back(url);
        return browserOpens_;
    };
    seams.programDir = programDir_->dir();
    seams.pageViewModule = QStringLiteral(QORVANE_PAGE_VIEW_MODULE);
    // With SelfUpdate::Off the window is made without an upgrade timer, as
    // packagedWindowHasNoUpgradeTimer checks.
    return std::make_unique<window::TLumiskSearch>("http://127.0.0.1:9/sip/rest", std::move(seams),
                                                   selfUpdate);
}

void SearchWindowTest::Show(window::TLumiskSearch& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void SearchWindowTest::Search(const QString& keyword) {
    window_->editKey->setText(keyword);
    QTest::mouseClick(window_->btnSearch, Qt::LeftButton);
}

// Climbs from the focus widget through its parents to the first one with an object name, so a
// widget without a name counts as the named control it lies in; null when nothing has the focus or
// no ancestor is named.
QWidget* SearchWindowTest::FocusedControl() const {
    QWidget* focused = QApplication::focusWidget();
    while (focused != nullptr && focused->objectName().isEmpty()) {
        focused = focused->parentWidget();
    }
    return focused;
}

// Sends Tab to the focus widget itself, not to the window, so the key goes where a user's key
// would go.
QWidget* SearchWindowTest::Tab() {
    QWidget* const before = FocusedControl();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A page view hands the focus on by itself, once the page has no more links to visit.
    static_cast<void>(QTest::qWaitFor([&] { return FocusedControl() != before; }));
    return FocusedControl();
}

// The window keeps its object name, title, fixed size and frameless flag, the panels their place,
// and its mask must cut away exactly the background's pixels of the key colour.
void SearchWindowTest::windowHasItsIdentityAndOutline() {
    const window::TLumiskSearch& window = *window_;
    QCOMPARE(window.objectName(), QStringLiteral("LumiskSearch"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Qorvane"));
    QCOMPARE(window.size(), QSize(802, 567));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(PanelOnShow(window), window.panSearch);
    for (const window::Panel* panel :
         {window.panSearch, window.panSearching, window.panCommendList, window.panHelp}) {
        // The four panels share one rectangle, 721 by 441 at (40, 72), so they lie on one another.
        QCOMPARE(panel->geometry(), QRect(40, 72, 721, 441));
    }

    // Every pixel of the background in its key colour (the bottom-left one) is cut away, every
    // other one stays.
    const QImage background =
        QImage(QStringLiteral(":/window/Background.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(background.size(), QSize(802, 567));
    // The bottom-left pixel is x 0 and y 566, the last row of an image 567 high.
    const QRgb key = background.pixel(0, 566);
    // Starts all black; each rectangle of the window's mask is then painted white, so white marks
    // a kept pixel.
    QImage kept(background.size(), QImage::Format_RGB32);
    kept.fill(Qt::black);
    {
        QPainter painter(&kept);
        for (const QRect& rect : window.mask()) {
            painter.fillRect(rect, Qt::white);
        }
    }
    int cut = 0;
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            const bool isKey = background.pixel(x, y) == key;
            cut += isKey ? 1 : 0;
            // A pixel fails when being kept and having the key colour are both true or both false:
            // kept with the key colour, or cut without it.
            if ((kept.pixel(x, y) == qRgb(255, 255, 255)) == isKey) {
                QFAIL(qPrintable(
                    QStringLiteral("pixel %1,%2 is %3")
                        .arg(x)
                        .arg(y)
                        .arg(isKey ? "kept although it has the key colour" : "cut away")));
            }
        }
    }
    // The frame and the four rounded corners.
    QVERIFY(cut > 2 * (802 + 567) + 4 * 10);
}

// The file column says how Config.ini is set up: written with the config bytes, absent, or made as
// a directory so that the name exists but cannot be read as a file.
void SearchWindowTest::versionLabelShowsTheSetting_data() {
    QTest::addColumn<QString>("file");  // "text", "none" or "directory"
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("version");
    // Lines ending in \r\n are read like any other.
    QTest::newRow("the setting") << "text" << QByteArray("[Version]\r\nQorvane=1.2.3\r\n")
                                 << "1.2.3";
    // A file without the section shows the same fallback as no file at all.
    QTest::newRow("no section") << "text" << QByteArray("[UpGrade]\nServer=x\n") << "unknow!";
    QTest::newRow("no file") << "none" << QByteArray() << "unknow!";
    // Section and key match whatever their case, and a value that is there but empty shows as
    // empty, not as the fallback.
    QTest::newRow("empty value") << "text" << QByteArray("[version]\nQORVANE=\n") << "";
    // A directory in the file's place gives the fallback without the exclamation mark, unlike the
    // missing file.
    QTest::newRow("unreadable") << "directory" << QByteArray() << "unknow";
}

// The window init made has already read the directory, so one is made again once Config.ini is in
// place; the shown version is also what a search hands the engine as its Version.
void SearchWindowTest::versionLabelShowsTheSetting() {
    QFETCH(QString, file);
    QFETCH(QByteArray, config);
    QFETCH(QString, version);
    if (file == "text") {
        dir_->Write("Config.ini", config.toStdString());
    } else if (file == "directory") {
        std::filesystem::create_directory(dir_->path() / "Config.ini");
    }
    window_ = MakeWindow();
    Show(*window_);
    QCOMPARE(window_->labVersion->text(), version);

    Search(QStringLiteral("手机"));
    QCOMPARE(recorder_.starts.size(), size_t{1});
    QCOMPARE(Text(Engine().Version), version);
}

// The rows show how the keyword and the advanced criteria are prepared before they reach the
// engine.
void SearchWindowTest::startSearchHandsPreparedCriteriaToTheEngine_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("startPrice");
    QTest::addColumn<QString>("endPrice");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("sentKeyword");
    QTest::addColumn<QString>("sentStart");
    QTest::addColumn<QString>("sentEnd");
    QTest::addColumn<int>("sentLevel");
    QTest::addColumn<bool>("sentForce");

    // Each blank becomes one '+' and '&' is dropped: "a b&c" gives "a+bc".
    QTest::newRow("blank and ampersand") << "a b&c" << false << "0"
                                         << "0" << 0 << false << "a+bc"
                                         << ""
                                         << "" << 0 << false;
    // Blanks are not merged: two give two '+'.
    QTest::newRow("two blanks") << "a  b" << false << "0"
                                << "0" << 0 << false << "a++b"
                                << ""
                                << "" << 0 << false;
    // Blanks and tabs at both ends go before the inner blank turns into '+'; letters keep their
    // case.
    QTest::newRow("trimmed, case kept") << " \t手机 Nokia\t " << false << "0"
                                        << "0" << 0 << false << "手机+Nokia"
                                        << ""
                                        << "" << 0 << false;
    // "1,200" reaches the engine as "1200"; a price of 0 is sent as an empty text, no bound.
    QTest::newRow("separators go, 0 is no bound") << "手机" << true << "1,200"
                                                  << "0" << 0 << false << "手机"
                                                  << "1200"
                                                  << "" << 0 << false;
    // With the group unticked, prices, level and force are sent as empty, empty, 0 and false,
    // though the controls still hold their values.
    QTest::newRow("criteria of an unticked group are ignored") << "手机" << false << "1,200"
                                                               << "3,000" << 5 << true << "手机"
                                                               << ""
                                                               << "" << 0 << false;
    // Ticked, every criterion goes through, the separator taken out of "3,000".
    QTest::newRow("criteria of a ticked group") << "手机" << true << "100"
                                                << "3,000" << 5 << true << "手机"
                                                << "100"
                                                << "3000" << 5 << true;
}

// The values are set with the group ticked, as a user would have to, and for an unticked row the
// group is unticked again afterwards, so the values stay in the controls but are left out.
void SearchWindowTest::startSearchHandsPreparedCriteriaToTheEngine() {
    QFETCH(QString, keyword);
    QFETCH(bool, ticked);
    QFETCH(QString, startPrice);
    QFETCH(QString, endPrice);
    QFETCH(int, level);
    QFETCH(bool, force);
    // Moving the slider to 5 loads img/5.jpg from the work directory; without the picture an error
    // box would open, as sliderShowsTheLevelPictureOrTheErrorBox shows.
    support::WritePicture(dir_->path() / "img" / "5.jpg", QSize(40, 20));

    window::TLumiskSearch& window = *window_;
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    window.editStartPrice->setText(startPrice);
    window.editEndPrice->setText(endPrice);
    window.tbSellerCredit->setValue(level);
    window.cbAllwaysSearch->setChecked(force);
    if (!ticked) {
        QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    }
    // The group's enabled state follows its check box.
    QCOMPARE(window.rgbHighSearch->isEnabled(), ticked);
    Search(keyword);

    QCOMPARE(recorder_.starts.size(), size_t{1});
    const support::StartedSearch& started = recorder_.starts[0];
    QTEST(Text(started.keyword), "sentKeyword");
    QTEST(Text(started.startPrice), "sentStart");
    QTEST(Text(started.endPrice), "sentEnd");
    QTEST(static_cast<int>(started.minLevel), "sentLevel");
    QTEST(started.force, "sentForce");
}

void SearchWindowTest::startSearchPreparesTheEngineAndTheProgressPanel() {
    window::TLumiskSearch& window = *window_;
    // Left over from an earlier search: the start puts them back.
    window.pBarSearch->setValue(40);
    window.lab_GoodsCount->setText("350");
    window.lab_GoodsCount1->setText("120");
    window.labSearchedGoodsCount->setText("350");
    // The lambda returns a copy of the label's font with bold set, marking step 3 as an earlier
    // search would have.
    window.labStep3->setFont([&] {
        QFont bold = window.labStep3->font();
        bold.setBold(true);
        return bold;
    }());
    Search(QStringLiteral("保温杯"));

    QCOMPARE(recorder_.starts.size(), size_t{1});
    const search::TSearchEngine& engine = Engine();
    // With the count box untouched, the engine is asked for 10 items.
    QCOMPARE(engine.CommendCount, 10);
    QVERIFY(engine.OnItemCount && engine.OnProgress && engine.OnStatus && engine.OnAveragePrice &&
            engine.OnTooManyHits && engine.OnStep && engine.OnFinished && engine.OnNothingFound &&
            engine.OnFailed);
    QVERIFY(window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearching);
    QCOMPARE(window.pBarSearch->value(), 0);
    QCOMPARE(window.lab_GoodsCount->text(), QStringLiteral("0"));
    QCOMPARE(window.lab_GoodsCount1->text(), QStringLiteral("0"));
    // The start resets the two progress counters but leaves the found total of the last search as
    // it was.
    QCOMPARE(window.labSearchedGoodsCount->text(), QStringLiteral("350"));
    QVERIFY(window.labStep1->font().bold());
    QVERIFY(!window.labStep3->font().bold());
    QCOMPARE(window.imgJT->pos(), QPoint(72, 40));
    // The animation's file is looked up under img/ in the current directory, here the work
    // directory.
    QCOMPARE(window.wbGif->movie()->fileName(), Text(dir_->dir() + "img/Search.gif"));
}

// Three ways to have no keyword: the placeholder left alone (no value, so the box is not set),
// only blanks and a tab, and an empty box.
void SearchWindowTest::startSearchWithoutKeywordAsksForOne_data() {
    QTest::addColumn<std::optional<QString>>("keyword");
    QTest::newRow("the placeholder") << std::optional<QString>();
    QTest::newRow("blanks and a tab") << std::optional<QString>(" \t  ");
    QTest::newRow("nothing") << std::optional<QString>("");
}

// labNullSearch is shown first so the test sees that a refused start also hides an earlier hint.
void SearchWindowTest::startSearchWithoutKeywordAsksForOne() {
    QFETCH(std::optional<QString>, keyword);
    window::TLumiskSearch& window = *window_;
    window.labNullSearch->show();
    if (keyword) {
        window.editKey->setText(*keyword);
    }
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);

    QVERIFY(recorder_.starts.empty());
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.labNeedKey->isVisible());
    QCOMPARE(window.labNeedKey->text(), QStringLiteral("请输入一个关键字"));
    QVERIFY(!window.labNullSearch->isVisible());
    QVERIFY(window.editKey->hasFocus());
}

// The box runs from 1 to 100; the engine gets the box's value, or its minimum when the box holds
// no number.
void SearchWindowTest::wantedCountIsTheBoxValueOrItsMinimum() {
    window::TLumiskSearch& window = *window_;
    QCOMPARE(window.editCommendCount->minimum(), 1);
    QCOMPARE(window.editCommendCount->maximum(), 100);
    window.editCommendCount->setValue(37);
    Search(QStringLiteral("手机"));
    QCOMPARE(Engine(0).CommendCount, 37);

    // The first search is ended first, since a second cannot start while one runs.
    RaiseFromSearchThread(&window, [&] { Engine(0).OnNothingFound(); });
    // Clearing the spin box's own line edit leaves it with no number; the window then takes the
    // minimum, 1.
    window.editCommendCount->findChild<QLineEdit*>()->clear();
    Search(QStringLiteral("手机"));
    QCOMPARE(recorder_.starts.size(), size_t{2});
    QCOMPARE(Engine(1).CommendCount, 1);
}

// The percent is position x 100 / count, rounded half to even: 1 x 100 / 8 = 12.5 gives 12, and 3
// x 100 / 8 = 37.5 gives 38.
void SearchWindowTest::progressIsAPercentOfTheLastItemCount_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("percent");
    QTest::newRow("12.5 rounds to even") << 8 << 1 << 12;
    QTest::newRow("37.5 rounds to even") << 8 << 3 << 38;
    // With no items the total is taken as 1, so 0 / 1 gives 0 percent instead of a division by
    // zero.
    QTest::newRow("no items, no division by zero") << 0 << 0 << 0;
    QTest::newRow("all") << 350 << 350 << 100;
}

void SearchWindowTest::progressIsAPercentOfTheLastItemCount() {
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(int, percent);
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("手机"));
    // Both events come from outside the window's thread, count before progress, as the engine
    // would raise them.
    RaiseFromSearchThread(&window, [&] {
        Engine().OnItemCount(count);
        Engine().OnProgress(position);
    });

    QCOMPARE(window.pBarSearch->value(), percent);
    // ProgressTotal keeps the last item count, with 0 turned into 1.
    QCOMPARE(window.ProgressTotal, count == 0 ? 1 : count);
    QCOMPARE(window.lab_GoodsCount->text(), QString::number(count));
    QCOMPARE(window.labSearchedGoodsCount->text(), QString::number(count));
    // lab_GoodsCount1 shows the position, the number of items gone through.
    QCOMPARE(window.lab_GoodsCount1->text(), QString::number(position));
    // The counters grow with their text.
    QVERIFY(window.lab_GoodsCount->width() >=
            window.lab_GoodsCount->fontMetrics().horizontalAdvance(QString::number(count)));
}

// 57.5 shows with its fraction, 100.0 with no point and no zeros, and 0.0 as "0".
void SearchWindowTest::averagePriceIsShownInTheGeneralFormat_data() {
    QTest::addColumn<double>("average");
    QTest::addColumn<QString>("status");
    QTest::newRow("fraction") << 57.5 << "平均价格：57.5";
    QTest::newRow("whole") << 100.0 << "平均价格：100";
    QTest::newRow("no items") << 0.0 << "平均价格：0";
}

void SearchWindowTest::averagePriceIsShownInTheGeneralFormat() {
    QFETCH(double, average);
    Search(QStringLiteral("手机"));
    RaiseFromSearchThread(window_.get(), [&] { Engine().OnAveragePrice(average); });
    QTEST(window_->labStatus->text(), "status");
}

// The first count and progress give 4 / 8 = 50 percent only when applied in the order raised; the
// later count changes the shown total alone.
void SearchWindowTest::eventsApplyInTheOrderRaisedWithCopiedArguments() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("保温杯"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnItemCount(8);
        // Applied after the next count, this would be 0 percent.
        Engine().OnProgress(4);
        Engine().OnItemCount(1000);
        std::string title = "正品 水之源 A5 大容量 女士保温杯";
        Engine().OnStatus(title);
        // Changed once the event is raised: the label still shows the first text, so the event
        // carries its own copy.
        title.assign("changed after the event");
    });
    QCOMPARE(window.pBarSearch->value(), 50);
    QCOMPARE(window.lab_GoodsCount->text(), QStringLiteral("1000"));
    QCOMPARE(window.labStatus->text(), QStringLiteral("正品 水之源 A5 大容量 女士保温杯"));
}

// Each row puts markup naming a picture file into a label fed from outside: an item's title, a
// failure reason, or the version setting.
void SearchWindowTest::outsideTextIsShownAsItIs_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("an item's title on the status line") << "status";
    QTest::newRow("the reason of a failed search") << "failure";
    QTest::newRow("the version from the settings file") << "version";
}

void SearchWindowTest::outsideTextIsShownAsItIs() {
    QFETCH(QString, where);
    // Taken as rich text, drawing it would read the whole file on the window's thread (a device
    // or a FIFO would never end).
    const std::filesystem::path large = dir_->path() / "large";
    // uint64_t{256} << 20 is 268,435,456 bytes, 256 MiB; a sparse file takes little disk, but
    // reading it through would count every byte.
    support::WriteSparseFile(large, uint64_t{256} << 20);
    const std::string text = support::PictureMarkup(large);
    // Taken before the text is shown, so only reads made from here on count.
    const uint64_t before = support::BytesRead();
    window::TLumiskSearch* window = window_.get();
    QLabel* label = nullptr;
    if (where == "version") {
        dir_->Write("Config.ini", "[Version]\nQorvane=" + text + "\n");
        // For the version the text must be in Config.ini before the window is made, so a new
        // window replaces init's and the pointer follows it.
        window_ = MakeWindow();
        Show(*window_);
        window = window_.get();
        label = window->labVersion;
    } else {
        Search(QStringLiteral("手机"));
        RaiseFromSearchThread(window, [&] {
            if (where == "status") {
                Engine().OnStatus(text);
            } else {
                Engine().OnFailed(text);
            }
        });
        // A failure reason goes to labSearchFailed, a title to labStatus.
        label = where == "status" ? window->labStatus : window->labSearchFailed;
    }
    QVERIFY(label->isVisible());
    // endsWith, since the failure hint puts its own words before the reason.
    QVERIFY2(label->text().endsWith(Text(text)), qPrintable(label->text()));

    // Painting the whole window and asking the label's size both lay the text out, which for rich
    // text would load the picture.
    QVERIFY(!window->grab().isNull());
    QVERIFY(!label->sizeHint().isEmpty());
    const uint64_t read = support::BytesRead() - before;
    // 1 << 20 is 1,048,576 bytes, far below the 268,435,456 a load of the file would read.
    QVERIFY2(read < (uint64_t{1} << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    // What a screen reader reads is the text as it is, too.
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible != nullptr);
    QVERIFY2(accessible->text(QAccessible::Name).endsWith(Text(text)),
             qPrintable(accessible->text(QAccessible::Name)));
}

// Each step from 1 to 5 marks only its own label in bold and moves the arrow to x 72 at that
// label's height; a step outside 1 to 5 marks none and puts the arrow at (72, 88).
void SearchWindowTest::stepsMarkTheirLabelAndOthersChangeNothing() {
    window::TLumiskSearch& window = *window_;
    QLabel* const steps[] = {window.labStep1, window.labStep2, window.labStep3, window.labStep4,
                             window.labStep5};
    Search(QStringLiteral("手机"));
    for (int step = 1; step <= 5; ++step) {
        RaiseFromSearchThread(&window, [&] { Engine().OnStep(step); });
        for (int label = 1; label <= 5; ++label) {
            QCOMPARE(steps[label - 1]->font().bold(), label == step);
        }
        // The arrow follows the label's y, so moving a step label moves where the arrow goes.
        QCOMPARE(window.imgJT->pos(), QPoint(72, steps[step - 1]->y()));
    }
    // Step 3 is marked first, so each outside value has a bold label to clear.
    RaiseFromSearchThread(&window, [&] { Engine().OnStep(3); });
    // 0 and 6 lie just below and just above the five steps.
    for (const int outside : {0, 6}) {
        RaiseFromSearchThread(&window, [&] { Engine().OnStep(outside); });
        for (QLabel* label : steps) {
            QVERIFY(!label->font().bold());
        }
        QCOMPARE(window.imgJT->pos(), QPoint(72, 88));
    }
}

// The estimate in minutes goes into labYJSJ; the warning keeps the blank runs and the '\r' that
// break its lines, and ShownText turns them into what is seen: the 29-blank run goes, '\r' becomes
// '\n', and the 26 blanks after it stay as indentation.
void SearchWindowTest::tooManyHitsReturnsToTheSearchPanelWithTheEstimate() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("手机"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnItemCount(900);
        Engine().OnTooManyHits(4);
    });
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.editKey->hasFocus());
    QVERIFY(window.labYJSJ->isVisible());
    QCOMPARE(window.labYJSJ->text(), QStringLiteral("本次检索大概耗时4分钟！"));
    QVERIFY(window.labWarning->isVisible());
    QCOMPARE(window.labWarning->text(),
             QStringLiteral("VEXMOOR提示您：符合您选择的关键字的商品数量过多，请参照 [关键字选") +
                 QString(29, ' ') + QStringLiteral("择经验] 选择更加适合的关键字组合！\r") +
                 QString(26, ' ') + QStringLiteral("或者在 [更多条件] 下勾选上 [强制检索] ！"));
    QCOMPARE(window::HintLabel::ShownText(window.labWarning->text()),
             QStringLiteral("VEXMOOR提示您：符合您选择的关键字的商品数量过多，请参照 "
                            "[关键字选择经验] 选择更加适合的关键字组合！\n") +
                 QString(26, ' ') + QStringLiteral("或者在 [更多条件] 下勾选上 [强制检索] ！"));
    // The keyword stays in the box for the next try.
    QCOMPARE(window.editKey->text(), QStringLiteral("手机"));

    // The next start hides the hints again.
    Search(QStringLiteral("手机+壳"));
    QVERIFY(!window.labYJSJ->isVisible());
    QVERIFY(!window.labWarning->isVisible());
}

void SearchWindowTest::nothingFoundReturnsWithTheKeywordSelected() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("飞行汽车"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnStep(1);
        Engine().OnNothingFound();
    });
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.labNullSearch->isVisible());
    QCOMPARE(window.labNullSearch->text(),
             QStringLiteral("VEXMOOR提示您：本次检索没有找到符合您设定的关键词条件的商品，请参") +
                 QString(28, ' ') +
                 QStringLiteral("考 [关键字选择经验] 选择更加适合的关键字组合！"));
    QVERIFY(window.editKey->hasFocus());
    // The whole keyword is selected in the focused box, so the next typing replaces it.
    QCOMPARE(window.editKey->selectedText(), QStringLiteral("飞行汽车"));
}

// The reason reaches the hint word-wrapped, in the colour of the other hints, after the failure
// words.
void SearchWindowTest::failedSearchReturnsWithItsReasonAndKeepsTheKeyword() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("保温杯"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnStep(5);
        Engine().OnFailed("cannot replace /home/x/Commend.html: Permission denied");
    });
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.labSearchFailed->isVisible());
    QVERIFY(window.labSearchFailed->wordWrap());
    QCOMPARE(window.labSearchFailed->palette().color(QPalette::WindowText),
             window.labNullSearch->palette().color(QPalette::WindowText));
    const QString hint = window.labSearchFailed->text();
    QVERIFY2(hint.contains(QStringLiteral("检索失败")), qPrintable(hint));
    QVERIFY2(
        hint.contains(QStringLiteral("cannot replace /home/x/Commend.html: Permission denied")),
        qPrintable(hint));
    QCOMPARE(window.editKey->text(), QStringLiteral("保温杯"));

    // Nothing is stuck: the next search starts and hides the hint.
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    // The search button alone restarts it, since the keyword stayed in the box.
    QCOMPARE(recorder_.starts.size(), size_t{2});
    QVERIFY(!window.labSearchFailed->isVisible());
}

// The finished search points the result view at Commend.html in the work directory; the
// search-again button returns to the criteria with the keyword and the count box as they were.
void SearchWindowTest::finishedSearchShowsThePageAndSearchAgainKeepsCriteria() {
    window::TLumiskSearch& window = *window_;
    dir_->Write("Commend.html", "<html><body>page</body></html>");
    window.editCommendCount->setValue(25);
    Search(QStringLiteral("保温杯"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnItemCount(350);
        Engine().OnStep(5);
        Engine().OnFinished();
    });
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panCommendList);
    // QTRY_COMPARE retries for up to five seconds until the view reports that address.
    QTRY_COMPARE(support::PageUrl(window.wbCommendList),
                 QUrl::fromLocalFile(Text(dir_->dir() + "Commend.html")));
    QCOMPARE(window.labSearchedGoodsCount->text(), QStringLiteral("350"));

    QTest::mouseClick(window.btnSearchAglin, Qt::LeftButton);
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.editKey->hasFocus());
    QCOMPARE(window.editKey->text(), QStringLiteral("保温杯"));
    QCOMPARE(window.editCommendCount->value(), 25);
}

// The first search is ended by too many hits and a second started; what the first engine raises
// after that, its end included, leaves the running second search as it is, while the second
// engine's events still apply.
void SearchWindowTest::eventsOfAnEarlierSearchAreDropped() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("手机"));
    RaiseFromSearchThread(&window, [&] { Engine(0).OnTooManyHits(12); });
    Search(QStringLiteral("手机+壳"));
    QCOMPARE(recorder_.starts.size(), size_t{2});
    RaiseFromSearchThread(&window, [&] {
        Engine(0).OnStatus("from the first search");
        Engine(0).OnFinished();
    });
    QVERIFY(window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearching);
    QVERIFY(window.labStatus->text() != QStringLiteral("from the first search"));

    RaiseFromSearchThread(&window, [&] { Engine(1).OnStatus("from the second search"); });
    QCOMPARE(window.labStatus->text(), QStringLiteral("from the second search"));
}

// The stop button lies on the progress panel below the bar; a click asks the run to stop through
// its stop state and returns to the criteria without waiting for any end from the engine.
void SearchWindowTest::stopButtonReturnsToTheSearchPanelAndDropsTheStoppedRun() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("手机"));
    RaiseFromSearchThread(&window, [&] {
        Engine().OnStep(3);
        Engine().OnStatus("正在查询阳光数码的信用记录...");
    });
    QVERIFY(window.btnStop->isVisible());
    QCOMPARE(window.btnStop->parentWidget(), window.panSearching);
    QCOMPARE(window.btnStop->geometry(), QRect(316, 328, 89, 26));
    QVERIFY(window.btnStop->y() > window.pBarSearch->geometry().bottom());
    QCOMPARE(window.btnStop->text(), QStringLiteral("停止检索"));
    // Nothing asked the run to stop before the click.
    QVERIFY(!recorder_.starts.at(0).stop.stop_requested());

    QTest::mouseClick(window.btnStop, Qt::LeftButton);
    QVERIFY(recorder_.starts.at(0).stop.stop_requested());
    QVERIFY(!window.Searching());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.editKey->hasFocus());
    QVERIFY(window.labStopped->isVisible());
    QCOMPARE(window.labStopped->text(), QStringLiteral("已停止本次检索"));
    QCOMPARE(window.labStopped->palette().color(QPalette::WindowText),
             window.labNullSearch->palette().color(QPalette::WindowText));

    // Events the run raised before it stopped, still on their way, change nothing.
    RaiseFromSearchThread(&window, [&] {
        Engine().OnStatus("late");
        Engine().OnItemCount(7);
        Engine().OnNothingFound();
        Engine().OnFinished();
    });
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QCOMPARE(window.labStatus->text(), QStringLiteral("正在查询阳光数码的信用记录..."));
    QVERIFY(!window.labNullSearch->isVisible());
    QVERIFY(window.labStopped->isVisible());
    // The result view exists from the start of the search, and no late end gave it a page.
    QCOMPARE(support::PageUrl(window.wbCommendList), QUrl());

    // The next search starts and hides the hint; the stopped run's queued end does not touch it.
    Search(QStringLiteral("手机+壳"));
    QCOMPARE(recorder_.starts.size(), size_t{2});
    QVERIFY(!window.labStopped->isVisible());
    // The second run's end is raised on a thread and joined, so it waits in the window's event
    // queue; the stop click comes before it is delivered.
    std::thread([&] { Engine(1).OnFinished(); }).join();
    window.btnStop->click();
    // Delivers the queued end only now, after the stop: the panel and the stopped hint stay, so an
    // end queued before a stop does not undo it.
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.labStopped->isVisible());
    QVERIFY(recorder_.starts.at(1).stop.stop_requested());

    // A stop with no search under way does nothing.
    window.btnStop->click();
    QCOMPARE(PanelOnShow(window), window.panSearch);
}

// While a search runs, Return, Enter and a click on the search button start nothing; once it has
// ended, Return in the box starts the next one and other keys do not.
void SearchWindowTest::secondSearchCannotStartWhileOneRuns() {
    window::TLumiskSearch& window = *window_;
    Search(QStringLiteral("手机"));
    QCOMPARE(recorder_.starts.size(), size_t{1});

    QTest::keyClick(window.editKey, Qt::Key_Return);
    QTest::keyClick(window.editKey, Qt::Key_Enter);
    window.btnSearch->click();
    QCOMPARE(recorder_.starts.size(), size_t{1});
    QCOMPARE(PanelOnShow(window), window.panSearching);

    RaiseFromSearchThread(&window, [&] { Engine(0).OnNothingFound(); });
    QTest::keyClick(window.editKey, Qt::Key_Return);
    QCOMPARE(recorder_.starts.size(), size_t{2});
    QTest::keyClick(window.editKey, Qt::Key_A);
    QCOMPARE(recorder_.starts.size(), size_t{2});
}

// No Help.html is written here, so what is checked is the address the help view is given.
void SearchWindowTest::helpPanelShowsTheHelpPageAndReturns() {
    window::TLumiskSearch& window = *window_;
    QTest::mouseClick(window.labHelp, Qt::LeftButton);
    QCOMPARE(PanelOnShow(window), window.panHelp);
    QTRY_COMPARE(support::PageUrl(window.wbHelp),
                 QUrl::fromLocalFile(Text(dir_->dir() + "Help.html")));

    QTest::mouseClick(window.btnIKnow, Qt::LeftButton);
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.editKey->hasFocus());
}

// The placeholder fills the box until it first takes the focus; the focus clears it, and clears it
// again when it is typed by hand.
void SearchWindowTest::placeholderGoesOnFirstFocusAndNeverComesBack() {
    window::TLumiskSearch& window = *window_;
    QCOMPARE(window.editKey->text(), QStringLiteral("{请输入关键字组合}"));
    QVERIFY(!window.labNeedKey->isVisible());

    // setFocus works here because Show waited for the window to be active.
    window.editKey->setFocus();
    QCOMPARE(window.editKey->text(), QString());
    // An empty box keeps the hint on focus.
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    QVERIFY(window.labNeedKey->isVisible());
    window.editCommendCount->setFocus();
    window.editKey->setFocus();
    // The hint stays while the box is still empty when it gets the focus back.
    QVERIFY(window.labNeedKey->isVisible());

    // A keyword in the box hides it, on focus however it comes.
    window.editCommendCount->setFocus();
    window.editKey->setText(QStringLiteral("手机"));
    QTest::mouseClick(window.editKey, Qt::LeftButton);
    QVERIFY(window.editKey->hasFocus());
    QVERIFY(!window.labNeedKey->isVisible());

    // The placeholder typed by hand is cleared as well, and a search never puts it back.
    window.editCommendCount->setFocus();
    window.editKey->setText(QStringLiteral("{请输入关键字组合}"));
    window.editKey->setFocus();
    QCOMPARE(window.editKey->text(), QString());
    Search(QStringLiteral("手机"));
    RaiseFromSearchThread(&window, [&] { Engine().OnNothingFound(); });
    // A search that found nothing leaves the keyword in the box, not the placeholder.
    QCOMPARE(window.editKey->text(), QStringLiteral("手机"));
}

// The group holds eight direct children, all disabled while it is unticked; ticking enables them
// and puts the focus on the lowest price, and a control turned off while the group is on stays off
// when the group comes back.
void SearchWindowTest::advancedCriteriaRememberWhichControlsWereEnabled() {
    window::TLumiskSearch& window = *window_;
    const QList<QWidget*> inside =
        window.rgbHighSearch->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(inside.size(), 8);
    QVERIFY(!window.cbHighSearch->isChecked());
    QVERIFY(!window.rgbHighSearch->isEnabled());
    for (const QWidget* control : inside) {
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    }

    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    QVERIFY(window.editStartPrice->hasFocus());
    for (const QWidget* control : inside) {
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }

    // Turned off by hand while the group is on, so the group has to remember it across off and on.
    window.cbAllwaysSearch->setEnabled(false);
    window.editEndPrice->setText(QStringLiteral("3,000"));
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    for (const QWidget* control : inside) {
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    }
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    for (const QWidget* control : inside) {
        QCOMPARE(control->isEnabled(), control != window.cbAllwaysSearch);
    }
    // Texts survive the group going off and on again.
    QCOMPARE(window.editEndPrice->text(), QStringLiteral("3,000"));
}

// The picture box starts 91 by 20 and takes the size of each level picture it shows.
void SearchWindowTest::sliderShowsTheLevelPictureOrTheErrorBox() {
    window::TLumiskSearch& window = *window_;
    QCOMPARE(window.ImgSellerCredit->size(), QSize(91, 20));
    // Only img/7.jpg exists, so level 7 has a picture and level 8 has none.
    support::WritePicture(dir_->path() / "img" / "7.jpg", QSize(60, 18));
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);

    window.tbSellerCredit->setValue(7);
    QCOMPARE(window.ImgSellerCredit->size(), QSize(60, 18));
    QCOMPARE(window.ImgSellerCredit->pixmap().size(), QSize(60, 18));

    // No 8.jpg: the standard error box, and the slider stays where it was.
    QString title;
    QString text;
    // The error box runs its own event loop and holds the key click until it is closed; this
    // timer, firing every 10 ms inside that loop, records the box and accepts it.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    closer.start(10);
    // Right arrow moves the slider one step, from 7 towards 8.
    QTest::keyClick(window.tbSellerCredit, Qt::Key_Right);
    // Stopped so it cannot answer a box that a later step opens.
    closer.stop();
    QCOMPARE(title, QStringLiteral("Qorvane"));
    QVERIFY2(text.contains(Text(dir_->dir() + "img/8.jpg")), qPrintable(text));
    QCOMPARE(window.tbSellerCredit->value(), 7);
    QCOMPARE(window.ImgSellerCredit->size(), QSize(60, 18));

    // The slider kept at 7 is the minLevel the search sends.
    Search(QStringLiteral("手机"));
    QCOMPARE(recorder_.starts.at(0).minLevel, 7);
}

// The rows show how HintLabel::ShownText turns a hint's stored layout into what is seen.
void SearchWindowTest::hintsShowTheirLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A run of more than one blank inside a line placed a break and goes; single blanks stay.
    QTest::newRow("a blank run that placed a break") << "请参照 [关键字选   择经验]"
                                                     << "请参照 [关键字选择经验]";
    QTest::newRow("single blanks stay") << "[更多条件] 下勾选上"
                                        << "[更多条件] 下勾选上";
    // '\r' and '\r\n' both become one '\n'.
    QTest::newRow("carriage return") << "组合！\r或者"
                                     << "组合！\n或者";
    QTest::newRow("carriage return and line feed") << "组合！\r\n或者"
                                                   << "组合！\n或者";
    // Blanks right after a break are indentation and stay.
    QTest::newRow("indentation stays") << "组合！\r   或者"
                                       << "组合！\n   或者";
    // Blanks at the very start stay as well.
    QTest::newRow("at the start") << "  或者"
                                  << "  或者";
}

void SearchWindowTest::hintsShowTheirLineBreaks() {
    QFETCH(QString, text);
    QTEST(window::HintLabel::ShownText(text), "shown");
}

// The typed text is reformatted once the box loses the focus.
void SearchWindowTest::numberBoxesShowThousandsSeparators_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("thousands") << "1200"
                               << "1,200";
    QTest::newRow("millions") << "1234567"
                              << "1,234,567";
    QTest::newRow("under a thousand") << "999"
                                      << "999";
    // Commas typed anywhere are dropped before the new grouping: "1,2,3" is 123.
    QTest::newRow("separators anywhere") << "1,2,3"
                                         << "123";
    QTest::newRow("leading zeros") << "0012"
                                   << "12";
    // An empty box shows 0.
    QTest::newRow("nothing") << ""
                             << "0";
    // Letters do not get in, so "12ab5" leaves "125".
    QTest::newRow("letters are not taken") << "12ab5"
                                           << "125";
}

void SearchWindowTest::numberBoxesShowThousandsSeparators() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    window::TLumiskSearch& window = *window_;
    // The price box starts at 0.
    QCOMPARE(window.editStartPrice->text(), QStringLiteral("0"));
    // Ticked so the price boxes are enabled; a disabled widget takes no key events.
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    window.editStartPrice->clear();
    QTest::keyClicks(window.editStartPrice, typed);
    // Moving the focus to the other price box is what reformats the first one.
    window.editEndPrice->setFocus();
    QCOMPARE(window.editStartPrice->text(), shown);
}

// With the browser seam answering false the link keeps its colour, answered true it turns purple;
// both clicks hand the seam the address in kVendorSite.
void SearchWindowTest::linkLabelOpensTheSiteAndTurnsPurpleWhenOpened() {
    window::TLumiskSearch& window = *window_;
    const QColor unvisited = window.RzURLLabel1->palette().color(QPalette::WindowText);
    QCOMPARE(window.RzURLLabel1->text(), Text(window::kVendorSite));
    QVERIFY(QUrl(window.RzURLLabel1->text()).host().endsWith(".example"));
    QVERIFY(window.RzURLLabel1->font().underline());

    browserOpens_ = false;
    QTest::mouseClick(window.RzURLLabel1, Qt::LeftButton);
    QCOMPARE(opened_, QList<QUrl>{QUrl(Text(window::kVendorSite))});
    QCOMPARE(window.RzURLLabel1->palette().color(QPalette::WindowText), unvisited);

    browserOpens_ = true;
    QTest::mouseClick(window.RzURLLabel1, Qt::LeftButton);
    QCOMPARE(opened_.size(), 2);
    const QColor visited = window.RzURLLabel1->palette().color(QPalette::WindowText);
    QVERIFY(visited != unvisited);
    // Purple: red and blue over green.
    QVERIFY(visited.red() > visited.green() && visited.blue() > visited.green());
}

// A script named Tessaly in each directory appends its word to the runs file; the window's timer
// fires a second after it is made and must start only the one in the program directory.
void SearchWindowTest::upgradeTimerStartsTheUpdaterOnceFromTheProgramDirectory() {
    const std::filesystem::path runs = dir_->path() / "runs";
    // The work directory holds a program of that name too, which must never run.
    for (const auto& [dir, who] : {std::pair{&*programDir_, "installed"}, {&*dir_, "stranger"}}) {
        dir->Write("Tessaly",
                   "#!/bin/sh\necho " + std::string(who) + " >> '" + runs.string() + "'\n");
        // 0755 makes each script executable; without it neither could run and no line would
        // appear.
        chmod((dir->path() / "Tessaly").c_str(), 0755);
    }
    // Reads the runs file line by line; until a script has run the file does not exist and the
    // list is empty.
    const auto started = [&] {
        std::ifstream in(runs);
        QStringList lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(Text(line));
        }
        return lines;
    };

    // Made after the scripts exist; init's window and its timer go with the assignment.
    window_ = MakeWindow();
    QVERIFY(window_->timerUpGrade->isActive());
    QCOMPARE(window_->timerUpGrade->interval(), 1000);
    // Nothing has run right after the window is made, as the timer waits its second.
    QCOMPARE(started(), QStringList());
    // Waits up to 10 seconds for exactly one line, from the installed script.
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{"installed"}, 10000);
    // The timer stops after its one start, so the updater is not started again.
    QVERIFY(!window_->timerUpGrade->isActive());
}

void SearchWindowTest::packagedWindowHasNoUpgradeTimer() {
    window_ = MakeWindow(window::SelfUpdate::Off);
    // Neither the member nor a child timer of that name exists.
    QVERIFY(window_->timerUpGrade == nullptr);
    QVERIFY(window_->findChildren<QTimer*>(QStringLiteral("timerUpGrade")).isEmpty());
}

// Each listed control has its name and role, each widget a person can act on has a name of words,
// and the hints, the slider and the help view read as they show.
void SearchWindowTest::controlsHaveNamesAndRolesForScreenReaders() {
    window::TLumiskSearch& window = *window_;
    // The result view exists once a search has started.
    Search(QStringLiteral("手机"));
    QVERIFY(window.wbCommendList != nullptr);
    RaiseFromSearchThread(&window, [&] { Engine().OnNothingFound(); });
    const struct {
        QWidget* control;
        const char* name;
        QAccessible::Role role;
    } controls[] = {
        {window.editKey, "搜索关键字", QAccessible::EditableText},
        {window.editCommendCount, "推荐商品个数", QAccessible::SpinBox},
        {window.editStartPrice, "最低价格", QAccessible::EditableText},
        {window.editEndPrice, "最高价格", QAccessible::EditableText},
        {window.tbSellerCredit, "掌柜信用至少", QAccessible::Slider},
        {window.btnClose, "关闭", QAccessible::Button},
        {window.pBarSearch, "检索进度", QAccessible::ProgressBar},
        {window.btnSearch, "给我 搜!", QAccessible::Button},
        {window.btnStop, "停止检索", QAccessible::Button},
        {window.btnSearchAglin, "我还要 搜", QAccessible::Button},
        {window.btnIKnow, "我知道了！", QAccessible::Button},
        {window.cbHighSearch, "更多条件 勾选这里进行更加复杂的检索", QAccessible::CheckBox},
        {window.cbAllwaysSearch, "强制检索 让你在更大的范围内检索数据！", QAccessible::CheckBox},
        {window.labHelp, "关键字选择经验？", QAccessible::Link},
        {window.RzURLLabel1, window::kVendorSite, QAccessible::Link},
        {window.wbCommendList->Widget(), "推荐结果", QAccessible::Client},
    };
    for (const auto& c : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
        QVERIFY2(accessible != nullptr, qPrintable(c.control->objectName()));
        QCOMPARE(accessible->text(QAccessible::Name), Text(c.name));
        QCOMPARE(accessible->role(), c.role);
    }

    // Whatever a person can act on by keyboard or by pointer has a name of words.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // StrongFocus and WheelFocus contain the TabFocus bit, so any control reachable by Tab
        // counts, and so does each button.
        const bool actsOnInput = (control->focusPolicy() & Qt::TabFocus) != 0 ||
                                 qobject_cast<QAbstractButton*>(control) != nullptr;
        // Qt's own parts of a control (the box of a spin box) go by the control's name.
        if (!actsOnInput || control->objectName().startsWith(QStringLiteral("qt_"))) {
            continue;
        }
        const QString name =
            QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        // Equal to its simplified() form means no blanks at either end and no runs of white space
        // inside.
        QVERIFY2(!name.isEmpty() && name == name.simplified(), qPrintable(control->objectName()));
    }

    // Hints read as they show, without the blank runs that placed their line breaks.
    const QString hint =
        QAccessible::queryAccessibleInterface(window.labWarning)->text(QAccessible::Name);
    // The hint reads as ShownText gives it, not as stored.
    QCOMPARE(hint, window::HintLabel::ShownText(window.labWarning->text()));
    QVERIFY2(hint.contains(QStringLiteral("[关键字选择经验]")), qPrintable(hint));

    // The slider's value is the lowest seller level, 0 to 20.
    support::WritePicture(dir_->path() / "img" / "7.jpg", QSize(60, 18));
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    window.tbSellerCredit->setValue(7);
    QAccessibleValueInterface* level =
        QAccessible::queryAccessibleInterface(window.tbSellerCredit)->valueInterface();
    QVERIFY(level != nullptr);
    QCOMPARE(level->currentValue().toInt(), 7);
    QCOMPARE(level->minimumValue().toInt(), 0);
    QCOMPARE(level->maximumValue().toInt(), 20);

    // The help view exists once the help has been asked for.
    QTest::mouseClick(window.labHelp, Qt::LeftButton);
    QVERIFY(window.wbHelp != nullptr);
    QAccessibleInterface* help = QAccessible::queryAccessibleInterface(window.wbHelp->Widget());
    QCOMPARE(help->text(QAccessible::Name), QStringLiteral("关键字选择经验"));
    QCOMPARE(help->role(), QAccessible::Client);
}

// The window starts with the focus on the count box; seven Tabs go round the basic controls back
// to it, and the key box, never focused, keeps its placeholder; with the group on, eleven Tabs go
// round once more.
void SearchWindowTest::tabVisitsEachControlOnceInReadingOrder() {
    window::TLumiskSearch& window = *window_;
    // The window gives the first control the focus on its own, and the placeholder stays.
    QCOMPARE(FocusedControl(), window.editCommendCount);
    QCOMPARE(window.editKey->text(), QStringLiteral("{请输入关键字组合}"));

    const QList<QWidget*> basic = {window.labHelp,         window.editKey,     window.btnSearch,
                                   window.cbHighSearch,    window.RzURLLabel1, window.btnClose,
                                   window.editCommendCount};
    QList<QWidget*> round;
    // Seven Tabs visit the seven controls and end where they began.
    for (qsizetype i = 0; i < basic.size(); ++i) {
        round.push_back(Tab());
    }
    QCOMPARE(round, basic);

    // With the group switched on by Space, its controls follow the check box, the lowest price
    // before the highest.
    while (FocusedControl() != window.cbHighSearch) {
        Tab();
    }
    // Space ticks the check box and, as a click does, moves the focus to the lowest price.
    QTest::keyClick(window.cbHighSearch, Qt::Key_Space);
    QVERIFY(window.rgbHighSearch->isEnabled());
    QCOMPARE(FocusedControl(), window.editStartPrice);
    const QList<QWidget*> advanced = {
        window.editEndPrice, window.tbSellerCredit,   window.cbAllwaysSearch, window.RzURLLabel1,
        window.btnClose,     window.editCommendCount, window.labHelp,         window.editKey,
        window.btnSearch,    window.cbHighSearch,     window.editStartPrice};
    round.clear();
    for (qsizetype i = 0; i < advanced.size(); ++i) {
        round.push_back(Tab());
    }
    QCOMPARE(round, advanced);
}

void SearchWindowTest::searchStartsAndStopsByKeyboardAlone() {
    window::TLumiskSearch& window = *window_;
    while (FocusedControl() != window.editKey) {
        Tab();
    }
    // Reaching the key box by Tab has cleared its placeholder.
    QCOMPARE(window.editKey->text(), QString());
    QTest::keyClicks(window.editKey, QStringLiteral("cup"));
    QCOMPARE(Tab(), window.btnSearch);
    QTest::keyClick(window.btnSearch, Qt::Key_Space);
    QCOMPARE(recorder_.starts.size(), size_t{1});
    QCOMPARE(recorder_.starts[0].keyword, std::string("cup"));
    QCOMPARE(PanelOnShow(window), window.panSearching);
    // The focus moves on with the panel, to its button.
    QCOMPARE(FocusedControl(), window.btnStop);
    QCOMPARE(Tab(), window.RzURLLabel1);
    QCOMPARE(Tab(), window.btnClose);
    QCOMPARE(Tab(), window.btnStop);

    // After three Tabs the focus is back on the stop button; Escape there stops the run and the
    // focus returns to the key box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(recorder_.starts[0].stop.stop_requested());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.labStopped->isVisible());
    QCOMPARE(FocusedControl(), window.editKey);

    // Enter in the box starts the next one; Escape stops it wherever the focus is.
    QTest::keyClick(window.editKey, Qt::Key_Return);
    QCOMPARE(recorder_.starts.size(), size_t{2});
    // Escape works from the link as well, and does not open it: opened_ stays empty.
    window.RzURLLabel1->setFocus();
    QTest::keyClick(window.RzURLLabel1, Qt::Key_Escape);
    QVERIFY(recorder_.starts[1].stop.stop_requested());
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(opened_.isEmpty());
}

void SearchWindowTest::helpPanelIsReadByTabAndLeftByEscape() {
    window::TLumiskSearch& window = *window_;
    // Written so the help view has a page to show and pass through with Tab.
    dir_->Write("Help.html", "<html><body>help</body></html>");
    while (FocusedControl() != window.labHelp) {
        Tab();
    }
    QTest::keyClick(window.labHelp, Qt::Key_Return);
    QCOMPARE(PanelOnShow(window), window.panHelp);
    // The focus went on with the panel, to the page, then the button below it.
    QCOMPARE(FocusedControl(), window.wbHelp->Widget());
    const QList<QWidget*> round = {window.btnIKnow, window.RzURLLabel1, window.btnClose,
                                   window.wbHelp->Widget()};
    QList<QWidget*> visited;
    for (qsizetype i = 0; i < round.size(); ++i) {
        visited.push_back(Tab());
    }
    QCOMPARE(visited, round);
    // Escape in the page view leaves the help for the criteria.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(PanelOnShow(window), window.panSearch);
    QVERIFY(window.editKey->hasFocus());

    // Escape elsewhere changes nothing.
    QTest::keyClick(window.editKey, Qt::Key_Escape);
    QCOMPARE(PanelOnShow(window), window.panSearch);
    // Escape in the search panel with no search running starts nothing.
    QVERIFY(recorder_.starts.empty());
}

void SearchWindowTest::pictureButtonsAndLinksActOnSpaceAndEnterAndShowTheFocus() {
    // A button and a link made alone, outside the window: Space, Return and Enter each click once,
    // 3 clicks each, and other keys none.
    window::PictureButton button(nullptr);
    button.SetFaces(QStringLiteral(":/window/BtnSearch"));
    button.resize(button.sizeHint());
    window::LinkLabel link(nullptr);
    link.setText(QStringLiteral("关键字选择经验？"));
    link.adjustSize();
    QSignalSpy buttonClicks(&button, &QAbstractButton::clicked);
    QSignalSpy linkClicks(&link, &window::LinkLabel::clicked);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&button, key);
        QTest::keyClick(&link, key);
    }
    QCOMPARE(buttonClicks.size(), 3);
    QCOMPARE(linkClicks.size(), 3);
    QTest::keyClick(&link, Qt::Key_A);
    QCOMPARE(linkClicks.size(), 3);

    // Tab takes the focus, a click does not; the focus shows.
    for (QWidget* control : std::initializer_list<QWidget*>{&button, &link}) {
        QCOMPARE(control->focusPolicy(), Qt::TabFocus);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control));
        // Grabbed before the window is active and the control focused, to compare with the focused
        // look.
        const QImage unfocused = control->grab().toImage();
        control->activateWindow();
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = control->grab().toImage();
        QVERIFY2(focused != unfocused, qPrintable(control->metaObject()->className()));
    }
}

void SearchWindowTest::controlsActTheSameThroughTheAccessibilityInterface() {
    window::TLumiskSearch& window = *window_;
    // Looks up the control's action interface, checks it offers the action, and runs it; a failed
    // check returns from the lambda only.
    const auto act = [](QWidget* control, const QString& action) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(control)->actionInterface();
        QVERIFY2(actions != nullptr && actions->actionNames().contains(action),
                 qPrintable(control->objectName()));
        actions->doAction(action);
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();

    // The group follows its check box, toggled by a screen reader, by Space or by a click.
    act(window.cbHighSearch, toggle);
    QVERIFY(window.cbHighSearch->isChecked());
    QVERIFY(window.rgbHighSearch->isEnabled());
    QTest::keyClick(window.cbHighSearch, Qt::Key_Space);
    QVERIFY(!window.rgbHighSearch->isEnabled());
    QTest::mouseClick(window.cbHighSearch, Qt::LeftButton);
    QVERIFY(window.rgbHighSearch->isEnabled());
    // Force ticked through the action, which reaches the engine as force true.
    act(window.cbAllwaysSearch, toggle);
    window.editStartPrice->setText(QStringLiteral("100"));

    // A link and the buttons are pressed as a click would.
    act(window.labHelp, press);
    QCOMPARE(PanelOnShow(window), window.panHelp);
    // Qt's button interface presses with an animated click, which clicks a moment later, so the
    // results of button presses are awaited with QTRY; the link's press acts at once.
    act(window.btnIKnow, press);
    QTRY_COMPARE(PanelOnShow(window), window.panSearch);
    window.editKey->setText(QStringLiteral("手机"));
    act(window.btnSearch, press);
    QTRY_COMPARE(recorder_.starts.size(), size_t{1});
    QCOMPARE(recorder_.starts[0].force, true);
    QCOMPARE(recorder_.starts[0].startPrice, std::string("100"));
    act(window.btnStop, press);
    QTRY_VERIFY(recorder_.starts[0].stop.stop_requested());
    act(window.RzURLLabel1, press);
    // Pressing the link hands the vendor address to the browser seam, as a click would.
    QCOMPARE(opened_, QList<QUrl>{QUrl(Text(window::kVendorSite))});
}

// The message window is made hidden, with its fixed size, an empty label and an OK button whose
// "&S" makes Alt+S its shortcut.
void SearchWindowTest::messageWindowIsReadyButHidden() {
    window::TfrmMsg frmMsg;
    QVERIFY(!frmMsg.isVisible());
    QCOMPARE(frmMsg.windowTitle(), QStringLiteral("Qorvane提示您"));
    QCOMPARE(frmMsg.size(), QSize(331, 134));
    QCOMPARE(frmMsg.labInfo->geometry(), QRect(16, 16, 297, 65));
    QVERIFY(frmMsg.labInfo->text().isEmpty());
    QCOMPARE(frmMsg.btnOK->text(), QStringLiteral("我知道了！(&S)"));

    frmMsg.show();
    frmMsg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frmMsg));
    // The mnemonic presses the button as a click would, a moment later.
    QTest::keyClick(&frmMsg, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!frmMsg.isVisible());
}

// QTEST_MAIN builds a main that makes a QApplication and runs the slots; the moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SearchWindowTest)
#include "SearchWindowTest.moc"
