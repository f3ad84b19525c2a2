// The search window's construction: its controls from the tables, their defaults, the wiring.

#include "window/ControlTable.h"
#include "window/EngineRelay.h"
#include "window/SearchWindow.h"

#include "platform/WindowMessages.h"
#include "search/PrepareCriteria.h"

#include <QCheckBox>
#include <QMovie>
#include <QShortcut>
#include <QTimer>

#include <utility>
#include <vector>

namespace window {
namespace {

using Row = ControlRow<TLumiskSearch>;
using W = TLumiskSearch;
using enum TextColour;

// The blank runs place the line breaks inside the word-wrapped hints (see HintLabel).
std::string WarningText() {
    // The text of labWarning, which starts hidden and wraps at its 537-pixel width. The spaces are
    // added with std::string(n, ' ') instead of being typed inside the literals.
    return "VEXMOOR提示您：符合您选择的关键字的商品数量过多，请参照 [关键字选" +
           std::string(29, ' ') + "择经验] 选择更加适合的关键字组合！\r" + std::string(26, ' ') +
           "或者在 [更多条件] 下勾选上 [强制检索] ！";
}

// The text of labNullSearch, which sits at the same spot as labWarning but is 8 pixels shorter (49
// against 57). It therefore has a single 28-space run and no carriage return.
std::string NullSearchText() {
    return "VEXMOOR提示您：本次检索没有找到符合您设定的关键词条件的商品，请参" +
           std::string(28, ' ') + "考 [关键字选择经验] 选择更加适合的关键字组合！";
}

// Each row gives the member to fill, its object name, its parent's object name, then x, y, width
// and height inside that parent, its text, an image resource, a text colour and flags. The rows
// with an empty parent, such as the four panels and btnClose, lie directly on the window, and
// every parent's row comes before the rows that name it.
std::vector<Row> Controls() {
    // The four panels share one rectangle, 721 by 441 at (40, 72), so only the one that
    // BringToFront shows is seen. On panSearch, labWarning, labNullSearch, labSearchFailed and
    // labStopped overlap at (96, 32) and all start hidden. The five step labels are 24 pixels
    // apart, from y 40 to y 136, and imgJT starts at y 40 beside labStep1, on the line along which
    // ShowStep moves it.
    return {
        {&W::RzURLLabel1, "RzURLLabel1", "", 24, 544, 0, 0, kVendorSite, "", Address,
         kUnderline | kAutoSize},
        {&W::RzLabel2, "RzLabel2", "", 604, 544, 42, 0, "版本号", "", Light, kPlain},
        {&W::labVersion, "labVersion", "", 652, 544, 128, 0, "", "", Light, kPlain},
        {&W::btnClose, "btnClose", "", 726, 12, 53, 22, "", ":/window/BtnClose", Default, kPlain},

        {&W::panSearch, "panSearch", "", 40, 72, 721, 441, "", "", Default, kPlain},
        {&W::panSearching, "panSearching", "", 40, 72, 721, 441, "", "", Default, kPlain},
        {&W::panCommendList, "panCommendList", "", 40, 72, 721, 441, "", "", Default, kPlain},
        {&W::panHelp, "panHelp", "", 40, 72, 721, 441, "", "", Default, kPlain},

        {&W::Image1, "Image1", "panSearch", 168, 96, 385, 84, "", ":/window/Image1.png", Default,
         kPlain},
        {&W::RzLabel3, "RzLabel3", "panSearch", 180, 114, 0, 0, "搜索关键字", "", Dark, kPlain},
        {&W::labInfo_4, "labInfo_4", "panSearch", 273, 114, 0, 0, "推荐商品个数", "", Dark, kPlain},
        {&W::editCommendCount, "editCommendCount", "panSearch", 361, 109, 50, 0, "", "", Default,
         kPlain},
        {&W::labHelp, "labHelp", "panSearch", 430, 114, 0, 0, "关键字选择经验？", "", Link, kPlain},
        {&W::RzLine1, "RzLine1", "panSearch", 419, 120, 134, 20, "", "", Link, kPlain},
        {&W::editKey, "editKey", "panSearch", 184, 160, 257, 26,
         std::string(search::kKeywordPlaceholder), "", Default, kPlain},
        {&W::btnSearch, "btnSearch", "panSearch", 448, 159, 89, 26, "给我  搜!",
         ":/window/BtnSearch", Default, kPlain},
        {&W::labNeedKey, "labNeedKey", "panSearch", 184, 192, 257, 16,
         std::string(search::kNeedKeyText), "", Yellow, kHidden},
        {&W::cbHighSearch, "cbHighSearch", "panSearch", 172, 213, 269, 17,
         "更多条件 勾选这里进行更加复杂的检索", "", Light, kPlain},
        {&W::rgbHighSearch, "rgbHighSearch", "panSearch", 160, 216, 473, 137, "       更多条件", "",
         Light, kDisabled},
        {&W::Label4, "Label4", "rgbHighSearch", 19, 28, 0, 0, "最低价格", "", Light, kPlain},
        {&W::editStartPrice, "editStartPrice", "rgbHighSearch", 82, 24, 73, 21, "0", "", Default,
         kPlain},
        {&W::Label5, "Label5", "rgbHighSearch", 19, 53, 0, 0, "最高价格", "", Light, kPlain},
        {&W::editEndPrice, "editEndPrice", "rgbHighSearch", 82, 50, 73, 21, "0", "", Default,
         kPlain},
        {&W::Label2, "Label2", "rgbHighSearch", 211, 28, 0, 0, "掌柜信用至少", "", Light, kPlain},
        {&W::ImgSellerCredit, "ImgSellerCredit", "rgbHighSearch", 301, 25, 0, 0, "",
         ":/window/SellerLevel.png", Default, kPlain},
        {&W::tbSellerCredit, "tbSellerCredit", "rgbHighSearch", 208, 48, 249, 0, "", "", Default,
         kPlain},
        {&W::cbAllwaysSearch, "cbAllwaysSearch", "rgbHighSearch", 24, 104, 425, 17,
         "强制检索    让你在更大的范围内检索数据！", "", Light, kPlain},
        {&W::labYJSJ, "labYJSJ", "panSearch", 96, 8, 521, 16, "", "", Yellow, kHidden},
        {&W::labWarning, "labWarning", "panSearch", 96, 32, 537, 57, WarningText(), "", Yellow,
         kHidden | kWraps},
        {&W::labNullSearch, "labNullSearch", "panSearch", 96, 32, 537, 49, NullSearchText(), "",
         Yellow, kHidden | kWraps},
        {&W::labSearchFailed, "labSearchFailed", "panSearch", 96, 32, 537, 49, "", "", Yellow,
         kHidden | kWraps},
        {&W::labStopped, "labStopped", "panSearch", 96, 32, 537, 16, "已停止本次检索", "", Yellow,
         kHidden},

        {&W::labStep1, "labStep1", "panSearching", 88, 40, 289, 25, "正在检索符合条件的商品数据...",
         "", White, kPlain},
        {&W::labStep2, "labStep2", "panSearching", 88, 64, 289, 25, "计算商品的价格得分...", "",
         White, kPlain},
        {&W::labStep3, "labStep3", "panSearching", 88, 88, 289, 25,
         "获取卖家的信用信息并计算信用得分...", "", White, kPlain},
        {&W::labStep4, "labStep4", "panSearching", 88, 112, 289, 25,
         "检索出最具推荐价值的商品列表...", "", White, kPlain},
        {&W::labStep5, "labStep5", "panSearching", 88, 136, 289, 25, "正在生成推荐结果...", "",
         White, kPlain},
        {&W::imgJT, "imgJT", "panSearching", 72, 40, 10, 10, "", ":/window/Arrow.png", Default,
         kPlain},
        {&W::wbGif, "wbGif", "panSearching", 536, 72, 72, 67, "", "", Default, kPlain},
        {&W::labInfo_1, "labInfo_1", "panSearching", 64, 224, 0, 0, "预检商品数量", "", Light,
         kPlain},
        {&W::lab_GoodsCount, "lab_GoodsCount", "panSearching", 168, 224, 0, 0, "0", "", Red,
         kBold | kAutoSize},
        {&W::labInfo_2, "labInfo_2", "panSearching", 248, 224, 0, 0, "实检商品数量", "", Light,
         kPlain},
        {&W::lab_GoodsCount1, "lab_GoodsCount1", "panSearching", 344, 224, 0, 0, "0", "", Green,
         kBold | kAutoSize},
        {&W::labStatus, "labStatus", "panSearching", 64, 256, 593, 16, "", "", Yellow, kPlain},
        {&W::pBarSearch, "pBarSearch", "panSearching", 64, 272, 593, 33, "", "", Default, kPlain},
        // Centred under the progress bar, in the free space below it.
        {&W::btnStop, "btnStop", "panSearching", 316, 328, 89, 26, "停止检索", ":/window/BtnStop",
         Default, kPlain},

        {&W::labInfo_3, "labInfo_3", "panCommendList", 16, 8, 0, 0, "本次总共检索了商品", "", Light,
         kPlain},
        {&W::labSearchedGoodsCount, "labSearchedGoodsCount", "panCommendList", 152, 8, 0, 0, "0",
         "", Red, kBold | kAutoSize},
        {&W::btnSearchAglin, "btnSearchAglin", "panCommendList", 632, 0, 89, 26, "我还要 搜",
         ":/window/BtnSearchAglin", Default, kPlain},

        {&W::btnIKnow, "btnIKnow", "panHelp", 312, 400, 89, 26, "我知道了！", ":/window/BtnIKnow",
         Default, kPlain},
    };
}

}  // namespace

// pageViews_ reads the member seams_ after the move, so seams_ must be declared before pageViews_
// in the class.
TLumiskSearch::TLumiskSearch(std::string gatewayUrl, SearchWindowSeams seams, SelfUpdate selfUpdate)
    : gatewayUrl_(std::move(gatewayUrl)),
      seams_(std::move(seams)),
      pageViews_(seams_.pageViewModule),
      relay_(std::make_shared<EngineRelay>(this)),
      background_(QStringLiteral(":/window/Background.png")) {
    // The order is needed: ConnectHandlers hooks up controls and a timer that only BuildForm
    // creates, and FormCreate writes into labVersion.
    BuildForm(selfUpdate);
    ConnectHandlers();
    FormCreate();
}

// relay_ is a shared_ptr built with this window, so other copies of it can outlive the window. It
// is detached first, while every member still exists.
TLumiskSearch::~TLumiskSearch() {
    relay_->Detach();
}

// Sets up the window itself and creates every control from the table. It then gives the controls
// what the table cannot hold: ranges, defaults, the group box frame, accessible names and, when
// self-update is on, the update timer.
void TLumiskSearch::BuildForm(SelfUpdate selfUpdate) {
    setObjectName(QStringLiteral("LumiskSearch"));
    setWindowTitle(QString::fromUtf8(platform::kMainWindowTitle));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The fixed size has room for the panels, which end at x 761 and y 513, and for the version
    // labels below them at y 544.
    setFixedSize(802, 567);

    const std::vector<Row> rows = Controls();
    // BuildControls fills the member pointer of each row, so every control used below exists once
    // it returns.
    BuildControls<TLumiskSearch>(*this, this, rows);

    for (QLabel* step : {labStep1, labStep2, labStep3, labStep4, labStep5}) {
        step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The spin box for the number of goods to recommend runs from 1 to 100 and starts at 10.
    editCommendCount->setRange(1, 100);
    editCommendCount->setValue(10);
    tbSellerCredit->setOrientation(Qt::Horizontal);
    // Levels 0 to 20 match one picture each, img/0.jpg to img/20.jpg, which tbSellerCreditChanging
    // loads for each position. A page step moves two levels, and a tick marks every level, 21 in
    // all.
    tbSellerCredit->setRange(0, 20);
    tbSellerCredit->setPageStep(2);
    tbSellerCredit->setTickPosition(QSlider::TicksBelow);
    tbSellerCredit->setTickInterval(1);
    // The row's height was the vertical slider's; a horizontal one is much lower.
    tbSellerCredit->resize(tbSellerCredit->width(), tbSellerCredit->sizeHint().height());
    pBarSearch->setValue(0);
    // The window owns the movie, which has no file yet. ShowPanel sets Search.gif on it and
    // restarts it each time the searching panel is brought up.
    searchMovie_ = new QMovie(this);
    wbGif->setMovie(searchMovie_);

    // The check box stands in for the group's caption, as it was laid out to: the frame runs
    // through the caption's middle, the caption itself is not drawn, and the check box hides
    // the frame behind it with the background under it as its own.
    rgbHighSearch->setStyleSheet(QStringLiteral(
        "QGroupBox#rgbHighSearch { border: 1px solid rgba(201, 218, 234, 90); border-radius: 4px;"
        " margin-top: 8px; }"
        "QGroupBox#rgbHighSearch::title { subcontrol-origin: margin; left: 8px; padding: 0 2px;"
        " color: transparent; }"));
    // cbHighSearch is created before rgbHighSearch, so without this the group box would cover it.
    // The box spans y 213 to 230, and the frame's top edge lies 8 pixels into the group, at y 224,
    // right behind it.
    cbHighSearch->raise();
    // The box's rectangle in window coordinates picks out the matching piece of the background,
    // which becomes its filled Window brush. The piece is taken once, here, so moving or resizing
    // cbHighSearch later would show the wrong piece.
    const QPoint at = cbHighSearch->mapTo(this, QPoint(0, 0));
    QPalette covered = cbHighSearch->palette();
    covered.setBrush(QPalette::Window, QBrush(background_.copy(QRect(at, cbHighSearch->size()))));
    cbHighSearch->setPalette(covered);
    cbHighSearch->setBackgroundRole(QPalette::Window);
    cbHighSearch->setAutoFillBackground(true);

    // For screen readers, the controls that show no caption of their own are named by the label
    // a person reads beside them, or by what they do.
    const std::pair<QWidget*, const char*> names[] = {
        {editKey, "搜索关键字"},
        {editCommendCount, "推荐商品个数"},
        {editStartPrice, "最低价格"},
        {editEndPrice, "最高价格"},
        {tbSellerCredit, "掌柜信用至少"},
        {btnClose, "关闭"},
        {pBarSearch, "检索进度"},
        // The picture of the chosen level, which the slider beside it tells as its value.
        {ImgSellerCredit, "掌柜信用至少"},
    };
    // The names are UTF-8 literals, hence the fromUtf8.
    for (const auto& [control, name] : names) {
        control->setAccessibleName(QString::fromUtf8(name));
    }

    // The window starts on the search panel with the other three hidden. Focus is placed later, on
    // first show, by TakeFirstFocus.
    BringToFront(panSearch);

    // With self-update on, a one-second timer starts here, at construction. Its handler stops it
    // on the first timeout, so the updater is launched only once.
    if (selfUpdate == SelfUpdate::On) {
        timerUpGrade = new QTimer(this);
        timerUpGrade->setObjectName(QStringLiteral("timerUpGrade"));
        timerUpGrade->setInterval(1000);
        timerUpGrade->start();
    }
}

// editKey has no signals connected. Its focus-in events and key presses reach editKeyEnter and
// editKeyKeyDown through eventFilter, which then passes each event on.
void TLumiskSearch::ConnectHandlers() {
    connect(btnSearch, &PictureButton::clicked, this, &TLumiskSearch::btnSearchClick);
    connect(btnStop, &PictureButton::clicked, this, &TLumiskSearch::btnStopClick);
    editKey->installEventFilter(this);
    // Toggled, not clicked: a screen reader or voice control toggles the box without a click.
    connect(cbHighSearch, &QCheckBox::toggled, this, &TLumiskSearch::cbHighSearchClick);
    // valueChanged fires for every change, whether by drag, keys or page step. When a picture
    // fails to load, the handler sets the value back with the slider's signals blocked, so the
    // reset does not come back here.
    connect(tbSellerCredit, &QSlider::valueChanged, this, &TLumiskSearch::tbSellerCreditChanging);
    connect(labHelp, &LinkLabel::clicked, this, &TLumiskSearch::labHelpClick);
    connect(btnSearchAglin, &PictureButton::clicked, this, &TLumiskSearch::btnSearchAglinClick);
    connect(btnIKnow, &PictureButton::clicked, this, &TLumiskSearch::btnIKnowClick);
    connect(btnClose, &PictureButton::clicked, this, &TLumiskSearch::btnCloseClick);
    connect(RzURLLabel1, &LinkLabel::clicked, this, &TLumiskSearch::RzURLLabel1Click);
    // timerUpGrade exists only when BuildForm was given SelfUpdate::On.
    if (timerUpGrade != nullptr) {
        connect(timerUpGrade, &QTimer::timeout, this, &TLumiskSearch::timerUpGradeTimer);
    }
    // On the whole window, since a page view or a box may hold the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &TLumiskSearch::EscapePressed);
}

}  // namespace window
