/*
 * Builds the updater's small progress window from a table of controls and then runs the whole
 * upgrade from inside the constructor. The result is kept in passEnd_. RunUpGrade is handed the
 * window itself. SetFileName, SetProgressMaximum and SetProgressPosition write to the two controls
 * that the constructor found by object name. Showing the window is a separate call, ShowWindow.
 */
#include "updater/unit_FrmMain.h"

#include "updater/MessageBoxes.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QString>

namespace updater {
namespace {

constexpr int kClientWidth = 375;
constexpr int kClientHeight = 127;

enum class Kind { Label, ProgressBar };

struct ControlRow {
    const char* name;
    Kind kind;
    int left;
    int top;
    int width;
    int height;
    const char* caption;
    bool bold;
};

// Positions are pixels from the window's top left corner. The names "labInfo" and "pbBar" must
// match the findChild lookups in the constructor, or those pointers come back null.
constexpr ControlRow kControls[] = {
    {"Label1", Kind::Label, 24, 16, 193, 13, "Qorvane正在升级...", true},
    {"labInfo", Kind::Label, 24, 48, 329, 13, "", false},
    {"pbBar", Kind::ProgressBar, 24, 72, 329, 25, "", false},
};

// The parent owns each control through Qt's object tree, so nothing deletes them here. The
// constructor ignores the returned pointer.
QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
    QWidget* control = nullptr;
    if (row.kind == Kind::Label) {
        auto* label = new QLabel(QString::fromUtf8(row.caption), parent);
        // labInfo shows names from the update list; markup there must not load local files.
        label->setTextFormat(Qt::PlainText);
        control = label;
    } else {
        auto* bar = new QProgressBar(parent);
        bar->setValue(0);
        bar->setTextVisible(false);
        control = bar;
    }
    control->setObjectName(QString::fromUtf8(row.name));
    control->setGeometry(row.left, row.top, row.width, row.height);
    if (row.bold) {
        QFont font = control->font();
        font.setBold(true);
        control->setFont(font);
    }
    return control;
}

}  // namespace

// No minimise or maximise button; the close button stays, since the program waits for the
// user to close this window and holds the single-instance lock until then.
TfrmMain::TfrmMain(const UpGradeSettings& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Vexmoor升级服务"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window on the usable part of the primary screen. For 375 by 127,
        // rect().center() is (187, 63), so on an area centred at (960, 520) the corner goes to
        // (773, 457). With no primary screen, the window keeps its default position.
        move(screen->availableGeometry().center() - rect().center());
    }
    for (const ControlRow& row : kControls) {
        MakeControl(row, this);
    }
    // Looked up only after every row exists, because the controls are made through the table and
    // not stored directly.
    labInfo = findChild<QLabel*>(QStringLiteral("labInfo"));
    pbBar = findChild<QProgressBar*>(QStringLiteral("pbBar"));
    // Runs last, so RunUpGrade finds both controls set up; the constructor returns only when the
    // upgrade is done.
    FormCreate(settings);
}

void TfrmMain::FormCreate(const UpGradeSettings& settings) {
    passEnd_ = RunUpGrade(*this, settings);
}

void TfrmMain::ShowInformationBox(const std::string& text) {
    updater::ShowInformationBox(text);
}

void TfrmMain::ShowErrorBox(const std::string& text) {
    updater::ShowErrorBox(text);
}

void TfrmMain::SetFileName(const std::string& name) {
    labInfo->setText(QString::fromStdString(name));
}

void TfrmMain::SetProgressMaximum(int maximum) {
    pbBar->setMaximum(maximum);
}

void TfrmMain::SetProgressPosition(int position) {
    pbBar->setValue(position);
}

void TfrmMain::ShowWindow() {
    show();
}

}  // namespace updater
