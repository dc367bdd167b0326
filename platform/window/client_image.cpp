#include "platform/window/client_image.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/runtime_error.h"
#include "platform/window/checkerboard.h"
#include "platform/window/fonts.h"
#include "platform/window/palette.h"
#include "platform/window/qt_text.h"

namespace platform {

namespace {

// Float arguments hold whole pixels; far-off values are pinned where no
// arithmetic on them can overflow.
int to_pixel(float value)
{
    constexpr double limit = 1 << 28;
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::floor(static_cast<double>(value) + 0.5), -limit, limit));
}

QImage filled_image(int width, int height, int colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(0xFF000000u | palette_colour(colour)));
    return image;
}

}  // namespace

ClientImage::ClientImage(int width, int height, int background_colour)
    : text_font_(fixed_font()), text_metrics_(text_font_), background_colour_(background_colour),
      image_(filled_image(width, height, background_colour)), bounds_(image_.rect()), presentation_(image_)
{
}

void ClientImage::resize(int width, int height)
{
    owed_.clear();
    owed_by_ = nullptr;
    copies_ = CopyCache();
    image_ = filled_image(width, height, background_colour_);
    screen_texts_.clear();
    bounds_ = image_.rect();
    presentation_ = Presentation(image_);
}

void ClientImage::fill_box(float x1, float y1, float x2, float y2, int colour)
{
    settle();
    const QRgb rgb = 0xFF000000u | palette_colour(colour);
    const int left = std::max(std::min(to_pixel(x1), to_pixel(x2)), 0);
    const int right = std::min(std::max(to_pixel(x1), to_pixel(x2)), image_.width() - 1);
    const int top = std::max(std::min(to_pixel(y1), to_pixel(y2)), 0);
    const int bottom = std::min(std::max(to_pixel(y1), to_pixel(y2)), image_.height() - 1);
    if (left > right || top > bottom)
        return;
    for (int y = top; y <= bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(row + left, row + right + 1, rgb);
    }
    touched(left, top, right, bottom);
}

void ClientImage::line(float x1, float y1, float x2, float y2, int colour)
{
    settle();
    const QRgb rgb = 0xFF000000u | palette_colour(colour);
    int x = to_pixel(x1);
    int y = to_pixel(y1);
    const int xe = to_pixel(x2);
    const int ye = to_pixel(y2);
    if (x == xe || y == ye) {
        // Straight lines are boxes one pixel wide.
        fill_box(static_cast<float>(x), static_cast<float>(y), static_cast<float>(xe), static_cast<float>(ye), colour);
        return;
    }
    const int dx = std::abs(xe - x);
    const int dy = -std::abs(ye - y);
    const int step_x = x < xe ? 1 : -1;
    const int step_y = y < ye ? 1 : -1;
    long long error = static_cast<long long>(dx) + dy;
    const int x0 = x;
    const int y0 = y;
    for (;;) {
        plot(x, y, rgb);
        if (x == xe && y == ye)
            break;
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y += step_y;
        }
    }
    touched(std::min(x0, xe), std::min(y0, ye), std::max(x0, xe), std::max(y0, ye));
}

void ClientImage::xor_frame(float x1, float y1, float x2, float y2)
{
    const XorFrame frame{std::min(to_pixel(x1), to_pixel(x2)), std::min(to_pixel(y1), to_pixel(y2)),
                         std::max(to_pixel(x1), to_pixel(x2)), std::max(to_pixel(y1), to_pixel(y2))};
    // Drawn again where a repeated copy left it: the image already shows it.
    const auto owed = std::find(owed_.begin(), owed_.end(), frame);
    if (owed != owed_.end()) {
        owed_.erase(owed);
        CopyCache::mark_frame_on(*owed_by_, frame);
        return;
    }
    invert_frame(frame);
    copies_.mark_frame(frame);
}

void ClientImage::invert_frame(const XorFrame& frame)
{
    const int left = frame.left, right = frame.right, top = frame.top, bottom = frame.bottom;
    const int width = image_.width();
    const int height = image_.height();
    QRgb* const pixels = reinterpret_cast<QRgb*>(image_.bits());
    const std::size_t stride = static_cast<std::size_t>(image_.bytesPerLine()) / sizeof(QRgb);
    const auto invert_span = [&](int y, int from_x, int to_x) {
        if (y < 0 || y >= height)
            return;
        QRgb* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = std::max(from_x, 0); x <= std::min(to_x, width - 1); ++x)
            row[x] ^= 0x00FFFFFFu;
    };
    const auto invert_pixel = [&](int x, int y) {
        if (x >= 0 && x < width)
            pixels[static_cast<std::size_t>(y) * stride + x] ^= 0x00FFFFFFu;
    };
    // Each border pixel exactly once, also for boxes one pixel wide or high.
    invert_span(top, left, right);
    if (bottom != top)
        invert_span(bottom, left, right);
    const int from_y = std::max(top + 1, 0);
    const int to_y = std::min(bottom - 1, height - 1);
    for (int y = from_y; y <= to_y; ++y) {
        invert_pixel(left, y);
        if (right != left)
            invert_pixel(right, y);
    }
    // The four edges, not the box: its inside is untouched.
    touch_shown(left, top, right, top);
    touch_shown(left, bottom, right, bottom);
    touch_shown(left, top, left, bottom);
    touch_shown(right, top, right, bottom);
}

void ClientImage::settle()
{
    for (const XorFrame& frame : owed_) {
        invert_frame(frame);
        copies_.mark_frame(frame, owed_by_);
    }
    owed_.clear();
    owed_by_ = nullptr;
}

void ClientImage::text(float x, float y, std::string_view utf8, int colour)
{
    settle();
    const QRgb rgb = 0xFF000000u | palette_colour(colour);
    const int left = to_pixel(x);
    const int top = to_pixel(y);
    const RenderedText& text = rendered(utf8);
    if (!text.usable) {
        draw_text(left, top, from_utf8(utf8), rgb);
        return;
    }
    screen_texts_.drawing(image_, text.ink.translated(left, top), QPoint(left, top + text_metrics_.ascent()), utf8,
                          rgb);
    int x1 = image_.width(), y1 = image_.height(), x2 = -1, y2 = -1;
    for (const GlyphRun& run : text.runs) {
        const int row_y = top + run.dy;
        const int from = std::max(left + run.dx, 0);
        const int to = std::min(left + run.dx + run.length, image_.width());
        if (row_y < 0 || row_y >= image_.height() || from >= to)
            continue;
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(row_y));
        std::fill(row + from, row + to, rgb);
        x1 = std::min(x1, from);
        x2 = std::max(x2, to - 1);
        y1 = std::min(y1, row_y);
        y2 = std::max(y2, row_y);
    }
    screen_texts_.drawn(image_);
    if (x2 >= 0)
        touched(x1, y1, x2, y2);
}

// The text drawn by the toolkit's painter, at the top-left of its first cell.
void ClientImage::draw_text(int x, int y, const QString& string, QRgb colour)
{
    const QPoint baseline(x, y + text_metrics_.ascent());
    const QRect ink = text_metrics_.boundingRect(string).translated(baseline).adjusted(-1, -1, 1, 1);
    screen_texts_.drawing(image_, ink, baseline, string.toStdString(), colour);
    {
        QPainter painter(&image_);
        painter.setFont(text_font_);
        painter.setPen(QColor::fromRgb(colour));
        painter.drawText(baseline, string);
    }
    screen_texts_.drawn(image_);
    const QRect bounds = text_metrics_.boundingRect(string).translated(baseline).adjusted(-2, -2, 2, 2);
    touched(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
}

// The painter's pixels of a short text, drawn once white on black with room
// around it; the same glyphs at any whole-pixel position are the same pixels.
const ClientImage::RenderedText& ClientImage::rendered(std::string_view utf8)
{
    static const RenderedText uncached;
    const auto known = texts_.find(utf8);
    if (known != texts_.end())
        return known->second;
    constexpr std::size_t longest = 8;
    constexpr std::size_t most_texts = 256;
    if (utf8.size() > longest || texts_.size() >= most_texts)
        return uncached;

    const QString string = from_utf8(utf8);
    constexpr int margin = 8;
    const QRect bounds = text_metrics_.boundingRect(string)
                             .translated(0, text_metrics_.ascent())
                             .adjusted(-margin, -margin, margin, margin);
    QImage scratch(bounds.size(), QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter painter(&scratch);
        painter.setFont(text_font_);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(-bounds.left(), text_metrics_.ascent() - bounds.top()), string);
    }
    RenderedText text;
    text.usable = true;
    for (int y = 0; y < scratch.height() && text.usable; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            const QRgb px = row[x] & 0xFFFFFFu;
            if (px == 0)
                continue;
            if (px != 0xFFFFFFu || x == 0 || y == 0 || x == scratch.width() - 1 || y == scratch.height() - 1) {
                // Shaded, or reaching the margin: left to the painter.
                text.usable = false;
                break;
            }
            int end = x + 1;
            while (end < scratch.width() && (row[end] & 0xFFFFFFu) == 0xFFFFFFu)
                ++end;
            text.runs.push_back({x + bounds.left(), y + bounds.top(), end - x});
            text.ink |= QRect(x + bounds.left(), y + bounds.top(), end - x, 1);
            x = end - 1;
        }
    }
    if (!text.usable)
        text.runs.clear();
    return texts_.emplace(std::string(utf8), std::move(text)).first->second;
}

void ClientImage::copy_bitmap(const Bitmap& source, float sx, float sy, float w, float h, float dx, float dy,
                              CopyScale scale)
{
    const int src_x = to_pixel(sx);
    const int src_y = to_pixel(sy);
    const int width = to_pixel(w);
    const int height = to_pixel(h);
    const int dst_x = to_pixel(dx);
    const int dst_y = to_pixel(dy);
    if (scale.times < 1 || scale.parts < 1)
        scale = CopyScale{1, 1, scale.grid};
    CopyRecord* same = copies_.find(source, src_x, src_y, width, height, dst_x, dst_y, scale);
    // The same pixels to the same place before the bitmap changed where it is
    // known to: only the part of the window that shows the change is copied
    // again (a stamp changes a few chips of a view that may fill the screen).
    if (!same) {
        CopyRecord* const earlier = copies_.find_earlier(source, src_x, src_y, width, height, dst_x, dst_y, scale);
        const auto change = earlier ? source.changed_since(earlier->generation) : std::nullopt;
        if (change) {
            settle();
            if (change->x1 <= change->x2 && change->y1 <= change->y2) {
                // The window's pixels that show source pixels x1 to x2 (y1 to y2), and one more each way.
                const auto shown = [&](int from, int to, int source_origin, int window_origin) {
                    const long long t = scale.times, p = scale.parts;
                    const long long first = (static_cast<long long>(from - source_origin) * t) / p - 1;
                    const long long last = (static_cast<long long>(to + 1 - source_origin) * t + p - 1) / p + 1;
                    return std::pair<int, int>(
                        static_cast<int>(std::clamp<long long>(window_origin + first, INT32_MIN / 2, INT32_MAX / 2)),
                        static_cast<int>(std::clamp<long long>(window_origin + last, INT32_MIN / 2, INT32_MAX / 2)));
                };
                const auto [left, right] = shown(change->x1, change->x2, src_x, dst_x);
                const auto [top, bottom] = shown(change->y1, change->y2, src_y, dst_y);
                CopyCache::mark_stale(*earlier, QRect(QPoint(left, top), QPoint(right, bottom)));
            }
            earlier->generation = source.generation();
            same = earlier;
        }
    }
    if (same && same == owed_by_ && same->only_frames) {
        // Copied again before its frames were put back: they still are owed.
        owed_.insert(owed_.end(), same->frames.begin(), same->frames.end());
        CopyCache::restored(*same);
        return;
    }
    settle();
    const int bitmap_width = source.width();
    const int bitmap_height = source.height();
    if (width <= 0 || height <= 0)
        return;
    const QRect area = QRect(dst_x, dst_y, width, height).intersected(bounds_);
    if (area.isEmpty())
        return;
    // The same pixels to the same place, only inverted frames drawn over them
    // since: inverting those again restores it, and is put off until other
    // drawing needs it. A pass that draws them again costs nothing.
    if (same && same->only_frames) {
        owed_.swap(same->frames);
        owed_by_ = same;
        CopyCache::restored(*same);
        return;
    }

    constexpr QRgb black = 0xFF000000u;
    // Destination pixels [a, b] of row y: the part whose source lies inside
    // the bitmap is copied, the rest shows black. Pixels that are not opaque
    // are shown over a checkerboard; a sheet known to be opaque skips that.
    const int inside_left = dst_x - src_x;  // where source column 0 lands
    std::vector<QRgb> composed(source.known_opaque() ? 0 : static_cast<std::size_t>(area.width()));
    const auto copy_span_plain = [&](int y, int a, int b) {
        const int source_row = src_y + (y - dst_y);
        const bool row_inside = source_row >= 0 && source_row < bitmap_height;
        const int from = row_inside ? std::max(a, inside_left) : b + 1;
        const int to = row_inside ? std::min(b, inside_left + bitmap_width - 1) : b;
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        const auto fill_black = [&](int left, int right) {
            if (left > right)
                return;
            std::fill(row + left, row + right + 1, black);
            touched(left, y, right, y);
        };
        if (from > to) {
            fill_black(a, b);
            return;
        }
        fill_black(a, from - 1);
        const QRgb* pixels = source.row(source_row) + (from - inside_left);
        if (!composed.empty()) {
            compose_over_checkerboard(pixels, to - from + 1, from - inside_left, source_row, composed.data());
            pixels = composed.data();
        }
        put_pixels(y, from, pixels, to - from + 1);
        fill_black(to + 1, b);
    };

    // Zoomed, or with the grid: each client pixel takes the source pixel it
    // lies in (nearest neighbour, never blended), and the grid's lines are
    // mixed half and half into the pixels they cross.
    const bool plain = scale.times == 1 && scale.parts == 1 && scale.grid == 0;
    std::vector<int> source_column;  // per column of the area: its source column, or -1 outside the bitmap
    std::vector<std::uint8_t> grid_column;
    std::vector<QRgb> shown_row;
    std::vector<QRgb> composed_row;
    int first_column = 0;
    int composed_for = -1;
    if (!plain) {
        const auto count = static_cast<std::size_t>(area.width());
        source_column.resize(count);
        grid_column.resize(count);
        shown_row.resize(count);
        int last_column = -1;
        first_column = bitmap_width;
        for (int i = 0; i < area.width(); ++i) {
            const int offset = area.left() + i - dst_x;
            const long long column = src_x + static_cast<long long>(offset) * scale.parts / scale.times;
            source_column[i] = column >= 0 && column < bitmap_width ? static_cast<int>(column) : -1;
            if (source_column[i] >= 0) {
                first_column = std::min(first_column, source_column[i]);
                last_column = std::max(last_column, source_column[i]);
            }
            grid_column[i] = scale.grid > 0 && offset > 0 && offset % scale.grid == 0;
        }
        if (!source.known_opaque() && last_column >= first_column)
            composed_row.resize(static_cast<std::size_t>(last_column - first_column + 1));
    }
    const auto grid_mix = [](QRgb pixel) {
        constexpr QRgb line_colour = 0xFF00FFu;
        return 0xFF000000u | (((pixel & 0xFEFEFEu) >> 1) + ((line_colour & 0xFEFEFEu) >> 1));
    };
    // Zoomed in, several rows of the window show one source row: the row
    // made for the first is put again for the others.
    long long made_row = -1;
    bool made_grid_row = false;
    int made_a = 0, made_b = -1;
    const auto copy_span_zoomed = [&](int y, int a, int b) {
        const int offset_y = y - dst_y;
        const long long source_row = src_y + static_cast<long long>(offset_y) * scale.parts / scale.times;
        const bool grid_row = scale.grid > 0 && offset_y > 0 && offset_y % scale.grid == 0;
        if (source_row == made_row && grid_row == made_grid_row && a == made_a && b == made_b) {
            put_pixels(y, a, shown_row.data(), b - a + 1);
            return;
        }
        made_row = source_row;
        made_grid_row = grid_row;
        made_a = a;
        made_b = b;
        const QRgb* pixels = nullptr;
        int shift = 0;
        if (source_row >= 0 && source_row < bitmap_height) {
            const int row_index = static_cast<int>(source_row);
            pixels = source.row(row_index);
            if (!composed_row.empty()) {
                if (composed_for != row_index) {
                    compose_over_checkerboard(pixels + first_column, static_cast<int>(composed_row.size()),
                                              first_column, row_index, composed_row.data());
                    composed_for = row_index;
                }
                pixels = composed_row.data();
                shift = first_column;
            }
        }
        // The grid stands on the sheet only, not on the black beyond it.
        for (int x = a; x <= b; ++x) {
            const std::size_t i = static_cast<std::size_t>(x - area.left());
            const int column = source_column[i];
            const bool inside = pixels && column >= 0;
            QRgb pixel = inside ? (pixels[column - shift] | black) : black;
            if (inside && (grid_row || grid_column[i]))
                pixel = grid_mix(pixel);
            shown_row[static_cast<std::size_t>(x - a)] = pixel;
        }
        put_pixels(y, a, shown_row.data(), b - a + 1);
    };
    const auto copy_span = [&](int y, int a, int b) {
        if (plain)
            copy_span_plain(y, a, b);
        else
            copy_span_zoomed(y, a, b);
    };

    if (same) {
        CopyRecord& copy = *same;
        // Only the blocks drawn over since are put back.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            std::uint8_t* drawn = copy.drawn.data() + static_cast<std::size_t>(y - area.top()) * copy.blocks;
            for (int b = 0; b < copy.blocks; ++b) {
                if (!drawn[b])
                    continue;
                drawn[b] = 0;
                const int block_left = (copy.first_block + b) << block_shift;
                copy_span(y, std::max(area.left(), block_left),
                          std::min(area.right(), block_left + (1 << block_shift) - 1));
            }
        }
        CopyCache::restored(copy);
        return;
    }

    for (int y = area.top(); y <= area.bottom(); ++y)
        copy_span(y, area.left(), area.right());
    copies_.remember(source, src_x, src_y, width, height, dst_x, dst_y, area, scale);
}

std::uint32_t ClientImage::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        throw RuntimeError("pixel outside the window image");
    std::uint32_t rgb = image_.pixel(x, y) & 0xFFFFFFu;
    for (const XorFrame& f : owed_) {
        const bool across = (y == f.top || y == f.bottom) && x >= f.left && x <= f.right;
        const bool along = (x == f.left || x == f.right) && y >= f.top && y <= f.bottom;
        if (across || along)
            rgb ^= 0xFFFFFFu;
    }
    return rgb;
}

void ClientImage::present(QWidget& window)
{
    settle();
    const std::vector<QRect> changes = presentation_.take_changes(image_);
    for (const QRect& r : changes)
        window.update(r);
    // Texts drawn again at the screen's resolution may reach past the client
    // pixels that changed.
    if (window.devicePixelRatioF() != 1) {
        for (const QRect& r : screen_texts_.take_changes(image_, changes))
            window.update(r);
    } else {
        screen_texts_.forget_changes();
    }
}

void ClientImage::paint_texts(QPainter& painter, const QRect& area) const
{
    screen_texts_.paint(painter, image_, area, text_font_);
}

void ClientImage::touch_shown(int x1, int y1, int x2, int y2)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, image_.width() - 1);
    y2 = std::min(y2, image_.height() - 1);
    if (x1 <= x2 && y1 <= y2)
        presentation_.touch(x1, y1, x2, y2);
}

void ClientImage::touched(int x1, int y1, int x2, int y2)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, image_.width() - 1);
    y2 = std::min(y2, image_.height() - 1);
    if (x1 > x2 || y1 > y2)
        return;
    presentation_.touch(x1, y1, x2, y2);
    copies_.mark(x1, y1, x2, y2);
}

// Copies n pixels into row y of the image from x on (inside the image).
// Blocks that already hold them are neither written nor marked: the edit
// view is copied again in every pass, mostly over the same pixels.
void ClientImage::put_pixels(int y, int x, const QRgb* from, int n)
{
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    if (std::memcmp(row + x, from, static_cast<std::size_t>(n) * sizeof(QRgb)) == 0)
        return;
    std::uint8_t* flags = presentation_.row_blocks(y);
    const int end = x + n;
    for (int at = x; at < end;) {
        const int stop = std::min(((at >> block_shift) + 1) << block_shift, end);
        const std::size_t bytes = static_cast<std::size_t>(stop - at) * sizeof(QRgb);
        if (std::memcmp(row + at, from + (at - x), bytes) != 0) {
            std::memcpy(row + at, from + (at - x), bytes);
            flags[at >> block_shift] = 1;
            copies_.mark(at, y, stop - 1, y);
        }
        at = stop;
    }
    presentation_.touch_rows(y, y);
}

void ClientImage::plot(int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = colour;
}

}  // namespace platform
