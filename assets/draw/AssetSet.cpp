/*
 * Draws each picture and saves it as PNG under one of two roots. The Writer joins a relative name
 * onto its root and hands the image to SavePng. WriteAssets draws the background once and passes
 * that one image to the entry plate and to every search frame. Window pictures and icons go under
 * assetsDir, while level badges and animation frames go under workDir. Buttons are written state
 * by state: the captioned buttons of a state first, then the close button of that state.
 */
#include "AssetSet.h"

#include <QDir>

#include "Background.h"
#include "ButtonFaces.h"
#include "Canvas.h"
#include "Decorations.h"
#include "Icon.h"
#include "LevelBadges.h"
#include "SearchAnimation.h"

namespace draw {

namespace {

// One captioned button: its base file name, its caption and its tone. Each one yields one PNG for
// every state in WriteButtons.
struct CaptionButton {
    const char* name;
    QString caption;
    ButtonTone tone;
};

class Writer {
  public:
    explicit Writer(QString root) : root_(std::move(root)) {}

    void Png(const QString& name, const QImage& image) const {
        SavePng(image, QDir(root_).filePath(name));
    }

  private:
    QString root_;
};

void WriteButtons(const Writer& out) {
    const CaptionButton buttons[] = {
        {"BtnSearch", "给我  搜!", ButtonTone::Gold},
        {"BtnSearchAglin", "我还要 搜", ButtonTone::Gold},
        {"BtnIKnow", "我知道了！", ButtonTone::Gold},
        {"BtnStop", "停止检索", ButtonTone::Red},
    };
    // The empty suffix keeps the plain name. For example, BtnStop gives window/BtnStop.png for
    // Normal, window/BtnStopHover.png for Hover and window/BtnStopDown.png for Down.
    const struct {
        const char* suffix;
        ButtonState state;
    } states[] = {
        {"", ButtonState::Normal}, {"Hover", ButtonState::Hover}, {"Down", ButtonState::Down}};
    for (const auto& s : states) {
        for (const CaptionButton& b : buttons) {
            // Every captioned button is drawn at the same 89×26 size, so buttons with different
            // captions match in size.
            out.Png(QString("window/%1%2.png").arg(b.name, s.suffix),
                    DrawCaptionButton({89, 26}, b.caption, b.tone, s.state));
        }
        out.Png(QString("window/BtnClose%1.png").arg(s.suffix), DrawCloseButton(s.state));
    }
}

}  // namespace

void WriteAssets(const QString& assetsDir, const QString& workDir) {
    const Writer out(assetsDir);
    // Drawn once and reused: DrawEntryPlate and each DrawSearchFrame take this same image rather
    // than drawing their own.
    const QImage background = DrawBackground();
    out.Png("window/Background.png", background);
    out.Png("window/Arrow.png", DrawArrow());
    out.Png("window/Image1.png", DrawEntryPlate(background));
    out.Png("window/SellerLevel.png", DrawNoMinimumBadge());
    out.Png("window/Icon.png", DrawIcon(256));
    for (const int size : {48, 64, 128}) {
        out.Png(QString("icons/Icon%1.png").arg(size), DrawIcon(size));
    }
    WriteButtons(out);

    const Writer work(workDir);
    // The bound is inclusive, so kHighestLevel + 1 files are written, from level-0.png to
    // level-kHighestLevel.png.
    for (int level = 0; level <= kHighestLevel; ++level) {
        work.Png(QString("level-%1.png").arg(level), DrawLevelBadge(level));
    }
    for (int i = 0; i < kSearchFrames; ++i) {
        // The index is zero-padded to two decimal digits, so frame 3 becomes search-03.png and
        // names up to 99 sort in frame order.
        work.Png(QString("search-%1.png").arg(i, 2, 10, QChar('0')),
                 DrawSearchFrame(background, i));
    }
}

}  // namespace draw
