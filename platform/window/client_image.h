#pragma once
// The persistent client image of the window and the drawing operations on it,
// in client pixels. Drawing only marks what it touched; present() asks the
// window to repaint what changed since it last showed the image.
#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/copy_cache.h"
#include "platform/window/presentation.h"
#include "platform/window/screen_texts.h"

class QPainter;
class QWidget;

namespace platform {

class Bitmap;

class ClientImage {
public:
    // Filled with the palette colour given.
    ClientImage(int width, int height, int background_colour);

    // A new size, all of it the background colour: the window grew or
    // shrank, and the program draws everything again. The window repaints
    // from the image as it is now.
    void resize(int width, int height);

    // Both corners or end points included; pixels outside the image are
    // clipped. Colours are palette indices.
    void fill_box(float x1, float y1, float x2, float y2, int colour);
    void line(float x1, float y1, float x2, float y2, int colour);
    // Border pixels of the box, exclusive-or with white.
    void xor_frame(float x1, float y1, float x2, float y2);
    // Top-left of the first character cell at (x, y), in the fixed-pitch
    // font; only the glyphs are painted.
    void text(float x, float y, std::string_view utf8, int colour);
    // Source pixels outside the bitmap show black; pixels that are not
    // opaque show over a checkerboard (platform/window/checkerboard.h).
    // (sx, sy) is in the bitmap's pixels, w x h and (dx, dy) in client
    // pixels: scaled, each client pixel shows the bitmap pixel it falls in.
    void copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy,
                     CopyScale scale = {});

    // 0xRRGGBB; a pixel outside the image is a runtime error.
    std::uint32_t pixel(int x, int y) const;
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    // The pixels as drawn once settle() has run (the window paints from it).
    const QImage& image() const { return image_; }

    // Applies the inverted frames that a repeated copy put off (see
    // copy_bitmap); every other drawing, presenting and painting does it first.
    void settle();
    void present(QWidget& window);
    // The texts in area drawn again at the painter's resolution, over the
    // image painted there scaled up.
    void paint_texts(QPainter& painter, const QRect& area) const;

private:
    // A text's glyph pixels, as runs along its rows, from the top-left of its
    // first character cell.
    struct GlyphRun {
        int dx, dy, length;
    };
    struct RenderedText {
        std::vector<GlyphRun> runs;
        QRect ink;            // around the runs
        bool usable = false;  // false when the font shades pixels: drawn each time
    };

    const RenderedText& rendered(std::string_view utf8);
    void draw_text(int x, int y, const QString& string, QRgb colour);
    void invert_frame(const XorFrame& frame);
    void touched(int x1, int y1, int x2, int y2);
    void touch_shown(int x1, int y1, int x2, int y2);
    void put_pixels(int y, int x, const QRgb* from, int n);
    void plot(int x, int y, QRgb colour);

    QFont text_font_;
    QFontMetrics text_metrics_;
    int background_colour_;
    QImage image_;
    QRect bounds_;  // the image's rectangle, kept: asked in every pass
    Presentation presentation_;
    CopyCache copies_;
    // Frames a repeated copy found drawn over its pixels and did not put
    // back: inverting them again would. Drawing one of them again cancels it.
    std::vector<XorFrame> owed_;
    CopyRecord* owed_by_ = nullptr;
    // Ruler labels are a handful of short texts drawn over and over.
    std::map<std::string, RenderedText, std::less<>> texts_;
    ScreenTexts screen_texts_;
};

}  // namespace platform
