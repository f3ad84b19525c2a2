// The search window's handlers of its own controls, and the panel and step display.

#include "window/ControlTable.h"
#include "window/SearchWindow.h"
#include "window/WorkFiles.h"

#include "base/IniFile.h"
#include "base/Paths.h"
#include "platform/ProcessEnd.h"
#include "platform/ProgramFiles.h"
#include "platform/StartProgram.h"
#include "platform/WindowMessages.h"
#include "search/PrepareCriteria.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMovie>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>
#include <vector>

namespace window {
namespace {

QWidget* WidgetOf(PageView* view) {
    return view != nullptr ? view->Widget() : nullptr;
}

// The texts name files and directories, which are outside text.
void ShowErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(platform::kMainWindowTitle), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void TLumiskSearch::FormCreate() {
    LoadVersion();
}

void TLumiskSearch::LoadVersion() {
    std::string version;
    try {
        version = base::IniFile(base::GetWorkDir() + "Config.ini")
                      .ReadString("Version", "Qorvane", "unknow!");
    } catch (...) {
        version = "unknow";
    }
    labVersion->setText(QString::fromStdString(version));
}

void TLumiskSearch::btnSearchClick() {
    StartSearch();
}

void TLumiskSearch::editKeyKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        StartSearch();
    }
}

void TLumiskSearch::editKeyEnter() {
    const QString text = editKey->text();
    const QString placeholder = QString::fromUtf8(search::kKeywordPlaceholder);
    if (!text.isEmpty() && text != placeholder) {
        labNeedKey->hide();
    }
    if (text == placeholder) {
        editKey->clear();
    }
}

void TLumiskSearch::cbHighSearchClick() {
    EnableHighSearch(cbHighSearch->isChecked());
    if (cbHighSearch->isChecked()) {
        editStartPrice->setFocus();
    }
}

// Qt keeps a control's own enabled state apart from its parent's, so a disabled group leaves
// each control's state as it was and enabling the group restores exactly those that were
// enabled.
void TLumiskSearch::EnableHighSearch(bool enabled) {
    rgbHighSearch->setEnabled(enabled);
}

void TLumiskSearch::tbSellerCreditChanging(int position) {
    const QString file = WorkFile("img/" + std::to_string(position) + ".jpg");
    QImageReader reader(file);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const QString why =
            QFileInfo::exists(file) ? reader.errorString() : QStringLiteral("文件不存在");
        const QSignalBlocker quiet(tbSellerCredit);
        tbSellerCredit->setValue(shownSellerLevel_);
        ShowErrorBox(this, QStringLiteral("无法打开图片文件 %1：%2。").arg(file, why));
        return;
    }
    shownSellerLevel_ = position;
    ImgSellerCredit->setPixmap(QPixmap::fromImage(picture));
    ImgSellerCredit->resize(ImgSellerCredit->pixmap().deviceIndependentSize().toSize());
}

void TLumiskSearch::labHelpClick() {
    ShowPanel(4);
}

void TLumiskSearch::btnSearchAglinClick() {
    ShowPanel(1);
}

void TLumiskSearch::btnIKnowClick() {
    ShowPanel(1);
}

void TLumiskSearch::btnCloseClick() {
    platform::EndProcessNow(0);
}

void TLumiskSearch::RzURLLabel1Click() {
    if (seams_.openInBrowser && seams_.openInBrowser(QUrl(QString::fromUtf8(kVendorSite)))) {
        QPalette visited = RzURLLabel1->palette();
        visited.setColor(QPalette::WindowText, ColourOf(TextColour::Visited));
        RzURLLabel1->setPalette(visited);
    }
}

// The updater comes from beside this program's file, never from the work directory: a folder
// the program happens to be started from must not supply the program it runs.
void TLumiskSearch::timerUpGradeTimer() {
    timerUpGrade->stop();
    platform::Result started = platform::Result::Success();
    try {
        const std::string dir = seams_.programDir.empty() ? base::GetAppPath() : seams_.programDir;
        started = platform::StartProgram(dir + platform::kTessalyFile);
    } catch (const std::exception& e) {
        started = platform::Result::Failure(e.what());
    }
    if (!started) {
        std::cerr << "Qorvane: the updater did not start: " << started.error() << std::endl;
    }
}

void TLumiskSearch::ShowPanel(int code) {
    switch (code) {
        case 1:
            BringToFront(panSearch);
            editKey->setFocus();
            break;
        case 2:
            searchMovie_->stop();
            searchMovie_->setFileName(WorkFile("img/Search.gif"));
            searchMovie_->start();
            BringToFront(panSearching);
            break;
        case 3:
            BringToFront(panCommendList);
            break;
        case 4:
            if (PageView* help = PageViewOf(PageRole::Help)) {
                help->LoadLocalFile(WorkFile("Help.html"));
                BringToFront(panHelp);
            } else {
                ShowPageViewFailure();
            }
            break;
        default:
            break;
    }
}

// The views are not in the window's tables: they come with everything they need from the page
// view module's MakeHtmlView, and only once a page is to be shown, since the first one maps Qt
// WebEngine and starts its helper processes. Their borders are hidden (the views draw none).
PageView* TLumiskSearch::PageViewOf(PageRole role) {
    const bool result = role == PageRole::Result;
    PageView*& view = result ? wbCommendList : wbHelp;
    if (view != nullptr) {
        return view;
    }
    PageViewFactory* factory = pageViews_.Factory();
    if (factory == nullptr) {
        return nullptr;
    }
    view = factory->MakeHtmlView(role, seams_.openInBrowser, result ? panCommendList : panHelp);
    QWidget* widget = view->Widget();
    widget->setObjectName(result ? QStringLiteral("wbCommendList") : QStringLiteral("wbHelp"));
    widget->setGeometry(result ? QRect(0, 32, 721, 409) : QRect(0, 0, 721, 385));
    widget->show();
    return view;
}

void TLumiskSearch::ShowPageViewFailure() {
    ShowErrorBox(this, QStringLiteral("无法显示页面：%1").arg(pageViews_.error()));
}

// The panels are transparent over the background, so the ones behind are hidden as well. A
// focus hidden with its panel moves on to the panel shown (focusNextPrevChild), also while the
// window is not active: Qt makes the window afresh when a page view first shows in it.
void TLumiskSearch::BringToFront(Panel* panel) {
    panel->show();
    panel->raise();
    for (Panel* other : {panSearch, panSearching, panCommendList, panHelp}) {
        if (other != panel) {
            other->hide();
        }
    }
    if (focusWidget() != nullptr && !focusWidget()->isVisible()) {
        focusNextPrevChild(true);
    }
}

// On the first control of the round, as it always has been: not on the keyword box, which keeps
// showing its placeholder until a person enters it.
void TLumiskSearch::TakeFirstFocus() {
    editCommendCount->setFocus();
}

std::vector<QWidget*> TLumiskSearch::TabRound() const {
    // Reading order: row by row, the price column before the slider beside it.
    const std::pair<const Panel*, std::vector<QWidget*>> panels[] = {
        {panSearch,
         {editCommendCount, labHelp, editKey, btnSearch, cbHighSearch, editStartPrice, editEndPrice,
          tbSellerCredit, cbAllwaysSearch}},
        {panSearching, {btnStop}},
        {panCommendList, {btnSearchAglin, WidgetOf(wbCommendList)}},
        {panHelp, {WidgetOf(wbHelp), btnIKnow}},
    };
    std::vector<QWidget*> round;
    for (const auto& [panel, controls] : panels) {
        if (panel->isVisible()) {
            round = controls;
        }
    }
    round.insert(round.end(), {RzURLLabel1, btnClose});
    std::erase_if(round, [](const QWidget* control) {
        return control == nullptr || !control->isVisible() || !control->isEnabled();
    });
    return round;
}

// Tab follows TabRound, and a focus hidden with its panel moves on to the first control of the
// panel shown. Inside a page view, Tab first goes through the page's links.
bool TLumiskSearch::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> round = TabRound();
    if (round.empty()) {
        return QWidget::focusNextPrevChild(next);
    }
    const QWidget* focused = focusWidget();
    const auto at = std::find_if(round.begin(), round.end(), [focused](const QWidget* control) {
        return focused != nullptr && (control == focused || control->isAncestorOf(focused));
    });
    const auto count = static_cast<std::ptrdiff_t>(round.size());
    std::ptrdiff_t to = next ? 0 : count - 1;
    if (at != round.end()) {
        to = ((at - round.begin()) + (next ? 1 : count - 1)) % count;
    }
    round[static_cast<size_t>(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TLumiskSearch::EscapePressed() {
    if (panSearching->isVisible()) {
        btnStopClick();
    } else if (panHelp->isVisible()) {
        btnIKnowClick();
    }
}

void TLumiskSearch::ShowStep(int32_t step) {
    QLabel* const steps[] = {labStep1, labStep2, labStep3, labStep4, labStep5};
    for (QLabel* label : steps) {
        QFont regular = label->font();
        regular.setBold(false);
        label->setFont(regular);
    }
    if (step < 1 || step > 5) {
        return;
    }
    QLabel* current = steps[step - 1];
    QFont bold = current->font();
    bold.setBold(true);
    current->setFont(bold);
    imgJT->move(imgJT->x(), current->y());
}

bool TLumiskSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editKey) {
        if (event->type() == QEvent::FocusIn) {
            editKeyEnter();
        } else if (event->type() == QEvent::KeyPress) {
            editKeyKeyDown(static_cast<QKeyEvent*>(event)->key());
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace window
