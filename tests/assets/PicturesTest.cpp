/*
 * Checks the picture files the window is drawn from: their sizes and alpha channels, the key
 * colour that cuts the background's frame and rounded corners, the search animation's frames
 * against the spot of the background they cover, and the 21 level badges. Every picture is read
 * through Load from the asset folder with an explicit format, so a file of the wrong kind fails
 * instead of being sniffed. The background tests treat a pixel as key-coloured whatever its alpha,
 * through IsKey.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Folder every asset path below is appended to, after a "/".
const QString kAssets = QV_ASSETS_DIR;
// Compared only after the alpha byte is forced to full, so any alpha on a key pixel is ignored.
constexpr QRgb kKey = 0xFFFF00FF;

// Expected pixel size of one picture and whether its PNG must carry an alpha channel.
struct Picture {
    QString file;
    int width;
    int height;
    bool alpha;
};

// Eight fixed pictures plus, for each of the three button states, four search buttons and one
// close button: 8 + 3 × 5 = 23 entries.
std::vector<Picture> WindowPictures() {
    std::vector<Picture> pictures = {
        {"window/Background.png", 802, 567, false}, {"window/Arrow.png", 10, 10, true},
        {"window/Image1.png", 385, 84, false},      {"window/SellerLevel.png", 91, 20, false},
        {"window/Icon.png", 256, 256, true},        {"icons/Icon48.png", 48, 48, true},
        {"icons/Icon64.png", 64, 64, true},         {"icons/Icon128.png", 128, 128, true},
    };
    for (const char* state : {"", "Hover", "Down"}) {
        for (const char* button : {"BtnSearch", "BtnSearchAglin", "BtnIKnow", "BtnStop"}) {
            // %1 takes the button and %2 the state, so the empty state gives the plain name and
            // "Hover" gives, for example, "window/BtnStopHover.png".
            pictures.push_back({QString("window/%1%2.png").arg(button, state), 89, 26, true});
        }
        pictures.push_back({QString("window/BtnClose%1.png").arg(state), 53, 22, true});
    }
    return pictures;
}

// Fails the test but still returns the null image, so a caller's size checks report the missing
// file once more instead of stopping the loop.
QImage Load(const QString& file, const char* format) {
    QImageReader reader(kAssets + "/" + file, format);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << file.toStdString() << ": "
                                 << reader.errorString().toStdString();
    return image;
}

bool IsKey(const QImage& image, int x, int y) {
    // ORing 0xFF000000 sets the alpha byte, so only the colour channels decide.
    return (image.pixel(x, y) | 0xFF000000) == kKey;
}

// The trace names the file in any failure, since one loop checks all 23 pictures.
TEST(WindowPictures, HaveTheSizeAndAlphaTheWindowIsLaidOutFor) {
    for (const Picture& p : WindowPictures()) {
        SCOPED_TRACE(p.file.toStdString());
        const QImage image = Load(p.file, "png");
        EXPECT_EQ(image.size(), QSize(p.width, p.height));
        EXPECT_EQ(image.hasAlphaChannel(), p.alpha);
    }
}

// The background must be key-coloured exactly on its one-pixel outer frame and in four small
// symmetric corner cuts, with every key pixel connected to the frame.
TEST(Background, KeyColourFillsTheFrameAndTheRoundedCornersOnly) {
    const QImage image = Load("window/Background.png", "png");
    ASSERT_EQ(image.size(), QSize(802, 567));
    const int w = image.width();
    const int h = image.height();
    // The window takes its key colour from here.
    EXPECT_EQ(image.pixel(0, h - 1) | 0xFF000000, kKey);

    // Top and bottom rows, then left and right columns: the whole outer ring must be key.
    for (int x = 0; x < w; ++x) {
        EXPECT_TRUE(IsKey(image, x, 0) && IsKey(image, x, h - 1)) << "frame at x " << x;
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_TRUE(IsKey(image, 0, y) && IsKey(image, w - 1, y)) << "frame at y " << y;
    }

    // Each corner is cut about seven pixels deep along the first row and column inside the
    // frame, and never more than ten.
    const std::pair<int, int> corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    // dx and dy point inward from each corner, so one loop serves all four.
    for (const auto& [cx, cy] : corners) {
        const int dx = cx == 0 ? 1 : -1;
        const int dy = cy == 0 ? 1 : -1;
        int alongRow = 0;
        // The walk starts on the frame column itself (alongRow 0 is a frame pixel) and runs along
        // the first row inside; a cut reaching x 0..6 on that row gives 7. The cap of 12 stops a
        // wrong picture from walking across the whole row.
        while (alongRow < 12 && IsKey(image, cx + dx * alongRow, cy + dy)) {
            ++alongRow;
        }
        int alongColumn = 0;
        // Same walk down the first column inside; equal counts mean the cut is as deep down as
        // across.
        while (alongColumn < 12 && IsKey(image, cx + dx, cy + dy * alongColumn)) {
            ++alongColumn;
        }
        EXPECT_GE(alongRow, 5) << "corner " << cx << "," << cy;
        EXPECT_LE(alongRow, 10) << "corner " << cx << "," << cy;
        EXPECT_EQ(alongColumn, alongRow) << "corner " << cx << "," << cy;
    }

    // Outside the corners only the frame is cut away.
    int stray = 0;
    // Skips the frame and 10 × 10 squares at each corner, the most a cut may reach.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const bool nearCorner = (x < 10 || x >= w - 10) && (y < 10 || y >= h - 10);
            if (!nearCorner && IsKey(image, x, y)) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "key-coloured pixels inside the outline";

    // Every key-coloured pixel joins the frame: none is left as a hole inside a corner.
    int keyPixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            keyPixels += IsKey(image, x, y) ? 1 : 0;
        }
    }
    // Breadth-first flood fill over 4-connected key pixels from (0,0), which the frame check has
    // shown to be key; pixel (x, y) is kept at index y * w + x.
    std::vector<bool> seen(static_cast<size_t>(w * h), false);
    std::deque<std::pair<int, int>> queue{{0, 0}};
    // Marking on enqueue, not on visit, keeps a pixel from being queued twice and counted twice in
    // reached.
    seen[0] = true;
    int reached = 0;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        ++reached;
        const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& [nx, ny] : next) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                continue;
            }
            const size_t at = static_cast<size_t>(ny * w + nx);
            if (!seen[at] && IsKey(image, nx, ny)) {
                seen[at] = true;
                queue.emplace_back(nx, ny);
            }
        }
    }
    // A key pixel the fill cannot reach would be a hole the window cuts out inside the outline.
    EXPECT_EQ(reached, keyPixels);
}

// The animation is drawn on the background at (576, 144); each frame's border pixels must equal
// the background under them exactly, so it shows no seam.
TEST(SearchAnimation, LoopsThroughSeveralFramesThatBlendIntoTheCard) {
    QImageReader reader(kAssets + "/img/Search.gif", "gif");
    // ASSERT: without a readable file the frame loop below would test nothing.
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_GE(reader.imageCount(), 4);
    const QImage background = Load("window/Background.png", "png");
    const QPoint at(576, 144);

    int frames = 0;
    // read() returns a null image once the frames are used up, which ends the loop.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        SCOPED_TRACE("frame " + std::to_string(frames));
        ++frames;
        ASSERT_EQ(frame.size(), QSize(72, 67));
        // Every frame must carry a positive delay, or it would not be shown as an animation.
        EXPECT_GT(reader.nextImageDelay(), 0);
        // The edges carry no drawing: there the frame must be the card itself.
        int mismatches = 0;
        // Top and bottom rows of the frame, against the same rows of the background.
        for (int x = 0; x < frame.width(); ++x) {
            for (int y : {0, frame.height() - 1}) {
                mismatches += frame.pixel(x, y) != background.pixel(at + QPoint(x, y)) ? 1 : 0;
            }
        }
        // Left and right columns; the four corner pixels are compared twice, which only adds to a
        // count that must be zero.
        for (int y = 0; y < frame.height(); ++y) {
            for (int x : {0, frame.width() - 1}) {
                mismatches += frame.pixel(x, y) != background.pixel(at + QPoint(x, y)) ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Reading must reach every frame the file announces.
    EXPECT_EQ(frames, reader.imageCount());
    // Read after the frames: a GIF's loop count is known once its header was parsed.
    EXPECT_EQ(reader.loopCount(), -1) << "plays once instead of looping";
}

// Badges are pictures 0.jpg to 20.jpg: 20 pixels high, 20 to 91 wide (91 is the width of
// SellerLevel.png), and no two equal.
TEST(LevelPictures, AllTwentyOneLoadAsDistinctBadgesTwentyPixelsHigh) {
    std::vector<QImage> levels;
    for (int level = 0; level <= 20; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const QImage image = Load(QString("img/%1.jpg").arg(level), "jpeg");
        EXPECT_EQ(image.height(), 20);
        EXPECT_GE(image.width(), 20);
        EXPECT_LE(image.width(), 91);
        // Each badge is compared with all earlier ones, 210 comparisons in all, so a copied file
        // is caught whichever level it duplicates.
        for (size_t other = 0; other < levels.size(); ++other) {
            EXPECT_NE(image, levels[other]) << "same picture as level " << other;
        }
        levels.push_back(image);
    }
}

}  // namespace
