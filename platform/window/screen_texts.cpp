#include "platform/window/screen_texts.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/window/qt_text.h"

namespace platform {

namespace {

// The box's pixels of the image into the given image, kept where it is of
// the size already: the same texts are drawn again and again.
void copy_box(const QImage& image, const QRect& box, QImage& into)
{
    if (into.size() != box.size() || into.format() != image.format())
        into = QImage(box.size(), image.format());
    const auto bytes = static_cast<std::size_t>(box.width()) * 4;
    uchar* to = into.bits();
    const uchar* from = image.constBits() + static_cast<std::size_t>(box.left()) * 4;
    const auto to_stride = static_cast<std::size_t>(into.bytesPerLine());
    const auto from_stride = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < box.height(); ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * to_stride,
                    from + static_cast<std::size_t>(box.top() + y) * from_stride, bytes);
}

bool same_pixels(const QImage& image, const QRect& box, const QImage& copy)
{
    if (copy.size() != box.size() || !image.rect().contains(box))
        return false;
    const auto bytes = static_cast<std::size_t>(box.width()) * 4;
    const uchar* kept = copy.constBits();
    const uchar* now = image.constBits() + static_cast<std::size_t>(box.left()) * 4;
    const auto kept_stride = static_cast<std::size_t>(copy.bytesPerLine());
    const auto now_stride = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < box.height(); ++y)
        if (std::memcmp(kept + static_cast<std::size_t>(y) * kept_stride,
                        now + static_cast<std::size_t>(box.top() + y) * now_stride, bytes) != 0)
            return false;
    return true;
}

// Where a text drawn again may paint: a glyph at a finer resolution can
// reach a little past the glyph pixels of the client image.
QRect reach(const QRect& box) { return box.adjusted(-1, -1, 1, 1); }

}  // namespace

void ScreenTexts::drawing(const QImage& image, QRect box, QPoint baseline, std::string_view utf8, QRgb colour)
{
    box &= image.rect();
    const std::size_t hint = last_ + 1;
    last_ = texts_.size();
    if (box.isEmpty())
        return;
    // A ruler redrawn draws its texts at the same places in the same order
    // as before, often the same texts.
    const auto same_place = [&](const Text& t) { return t.baseline == baseline; };
    std::size_t at =
        hint < texts_.size() && same_place(texts_[hint])
            ? hint
            : static_cast<std::size_t>(std::find_if(texts_.begin(), texts_.end(), same_place) - texts_.begin());
    if (at < texts_.size() && texts_[at].box == box && texts_[at].utf8 == utf8 && texts_[at].colour == colour &&
        same_pixels(image, box, texts_[at].under)) {
        last_ = at;
        last_changed_ = false;
        return;
    }
    // Texts elsewhere that the new one would cover are gone; the order of
    // the others is kept.
    const auto overlaps = [&box](const QRect& r) {
        return r.left() <= box.right() && box.left() <= r.right() && r.top() <= box.bottom() && box.top() <= r.bottom();
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (i != at && overlaps(texts_[i].box)) {
            changes_.push_back(reach(texts_[i].box));
            continue;
        }
        if (i == at)
            at = kept;
        if (kept != i)
            texts_[kept] = std::move(texts_[i]);
        ++kept;
    }
    texts_.resize(kept);
    if (at >= texts_.size()) {
        at = texts_.size();
        texts_.emplace_back().baseline = baseline;
    } else if (texts_[at].box != box) {
        changes_.push_back(reach(texts_[at].box));
    }
    last_ = at;
    last_changed_ = true;
    Text& text = texts_[at];
    text.fresh = true;
    text.box = box;
    text.utf8 = utf8;
    text.string = from_utf8(utf8);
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

std::vector<QRect> ScreenTexts::take_changes(const QImage& image, const std::vector<QRect>& changed)
{
    std::erase_if(texts_, [&](Text& text) {
        const bool looked_at = text.fresh || std::any_of(changed.begin(), changed.end(),
                                                         [&](const QRect& r) { return r.intersects(text.box); });
        text.fresh = false;
        if (!looked_at || still_shown(text, image))
            return false;
        changes_.push_back(reach(text.box));
        return true;
    });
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
