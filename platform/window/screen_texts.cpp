#include "platform/window/screen_texts.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The box's pixels of the image into the given image, kept where it is of
// the size already: the same texts are drawn again and again.
void copy_box(const QImage& image, const QRect& box, QImage& into)
{
    if (into.size() != box.size() || into.format() != image.format())
        into = QImage(box.size(), image.format());
    const auto bytes = static_cast<std::size_t>(box.width()) * 4;
    for (int y = 0; y < box.height(); ++y)
        std::memcpy(into.scanLine(y), image.constScanLine(box.top() + y) + static_cast<std::size_t>(box.left()) * 4,
                    bytes);
}

bool same_pixels(const QImage& image, const QRect& box, const QImage& copy)
{
    if (copy.size() != box.size() || !image.rect().contains(box))
        return false;
    const auto bytes = static_cast<std::size_t>(box.width()) * 4;
    for (int y = 0; y < box.height(); ++y)
        if (std::memcmp(copy.constScanLine(y),
                        image.constScanLine(box.top() + y) + static_cast<std::size_t>(box.left()) * 4, bytes) != 0)
            return false;
    return true;
}

// Where a text drawn again may paint: a glyph at a finer resolution can
// reach a little past the glyph pixels of the client image.
QRect reach(const QRect& box) { return box.adjusted(-1, -1, 1, 1); }

}  // namespace

void ScreenTexts::drawing(const QImage& image, QRect box, QPoint baseline, const QString& string, QRgb colour)
{
    box &= image.rect();
    last_ = texts_.size();
    if (box.isEmpty())
        return;
    const auto same_box = std::find_if(texts_.begin(), texts_.end(), [&](const Text& t) { return t.box == box; });
    if (same_box != texts_.end()) {
        // A ruler redrawn over the same cells: mostly the same texts.
        last_ = static_cast<std::size_t>(same_box - texts_.begin());
        Text& text = *same_box;
        last_changed_ = text.baseline != baseline || text.string != string || text.colour != colour ||
                        !same_pixels(image, box, text.under);
        if (last_changed_) {
            text.baseline = baseline;
            text.string = string;
            text.colour = colour;
            copy_box(image, box, text.under);
        }
        return;
    }
    for (std::size_t i = 0; i < texts_.size();) {
        if (texts_[i].box.intersects(box)) {
            changes_.push_back(reach(texts_[i].box));
            texts_[i] = std::move(texts_.back());
            texts_.pop_back();
        } else {
            ++i;
        }
    }
    last_ = texts_.size();
    last_changed_ = true;
    Text& text = texts_.emplace_back();
    text.box = box;
    text.baseline = baseline;
    text.string = string;
    text.colour = colour;
    copy_box(image, box, text.under);
}

void ScreenTexts::drawn(const QImage& image)
{
    if (last_ >= texts_.size() || !last_changed_)
        return;
    Text& text = texts_[last_];
    copy_box(image, text.box, text.shown);
    changes_.push_back(reach(text.box));
}

bool ScreenTexts::still_shown(const Text& text, const QImage& image) const
{
    return same_pixels(image, text.box, text.shown);
}

std::vector<QRect> ScreenTexts::take_changes(const QImage& image)
{
    for (std::size_t i = 0; i < texts_.size();) {
        if (!still_shown(texts_[i], image)) {
            changes_.push_back(reach(texts_[i].box));
            texts_[i] = std::move(texts_.back());
            texts_.pop_back();
        } else {
            ++i;
        }
    }
    last_ = texts_.size();
    std::vector<QRect> changes;
    changes.swap(changes_);
    return changes;
}

void ScreenTexts::paint(QPainter& painter, const QImage& image, const QRect& area, const QFont& font) const
{
    std::vector<const Text*> shown;
    for (const Text& text : texts_)
        if (reach(text.box).intersects(area) && still_shown(text, image))
            shown.push_back(&text);
    if (shown.empty())
        return;
    painter.save();
    // What lay under each text first, then the texts: one that reaches into
    // its neighbour's box is not covered again.
    for (const Text* text : shown)
        painter.drawImage(text->box, text->under);
    painter.setFont(font);
    for (const Text* text : shown) {
        painter.setClipRect(reach(text->box) & area);
        painter.setPen(QColor::fromRgb(text->colour));
        painter.drawText(text->baseline, text->string);
    }
    painter.restore();
}

void ScreenTexts::clear()
{
    texts_.clear();
    changes_.clear();
    last_ = 0;
}

}  // namespace platform
