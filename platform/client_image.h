#pragma once
// The persistent client image of the window and the drawing operations on it,
// in client pixels. Drawing only marks what it touched; present() asks the
// window to repaint what changed since it last showed the image.
#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <cstdint>
#include <string_view>

#include "platform/copy_cache.h"
#include "platform/presentation.h"

class QWidget;

namespace platform {

class Bitmap;

class ClientImage {
public:
    // Filled with the palette colour given.
    ClientImage(int width, int height, int background_colour);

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
    // opaque show over a checkerboard (platform/checkerboard.h).
    void copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy);

    // 0xRRGGBB; a pixel outside the image is a runtime error.
    std::uint32_t pixel(int x, int y) const;
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    const QImage& image() const { return image_; }

    void present(QWidget& window);

private:
    void touched(int x1, int y1, int x2, int y2);
    void put_pixels(int y, int x, const QRgb* from, int n);
    void plot(int x, int y, QRgb colour);

    QFont text_font_;
    QFontMetrics text_metrics_;
    QImage image_;
    Presentation presentation_;
    CopyCache copies_;
};

}  // namespace platform
