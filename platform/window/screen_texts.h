#pragma once
// The texts drawn into the client image, kept with the pixels under them, so
// that a window on a screen with more than one device pixel per client pixel
// draws each again at the screen's resolution over the scaled image, instead
// of showing the client image's glyphs blown up into blocks.
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace platform {

class ScreenTexts {
public:
    // A text about to be drawn into the image: box holds every pixel its
    // glyphs will take, and the image still shows what lies under them. It
    // takes the place of the text drawn at the same baseline before, and of
    // those whose boxes it overlaps.
    void drawing(const QImage& image, QRect box, QPoint baseline, std::string_view utf8, QRgb colour);
    // The glyphs of the text of the last drawing() are in the image now.
    void drawn(const QImage& image);

    // Forgets the texts whose pixels the image no longer shows as drawn, and
    // hands back the places whose device pixels need painting again since the
    // last call: the texts gone, and those new or changed. changed holds
    // every pixel of the image that differs from what it showed at the last
    // call: only the texts there, or drawn since, are looked at.
    std::vector<QRect> take_changes(const QImage& image, const std::vector<QRect>& changed);
    // At one device pixel per client pixel, nothing is drawn again.
    void forget_changes() { changes_.clear(); }

    // Over an image painted at a larger scale: the texts in area that the
    // image still shows, drawn again in font at the painter's resolution.
    void paint(QPainter& painter, const QImage& image, const QRect& area, const QFont& font) const;

    void clear();
    std::size_t size() const { return texts_.size(); }

private:
    struct Text {
        QRect box;
        QPoint baseline;
        std::string utf8;
        QString string;
        QRgb colour = 0;
        QImage under;       // the box's pixels before the glyphs
        QImage shown;       // and with them
        bool fresh = true;  // drawn or changed since the last take_changes()
    };

    bool still_shown(const Text& text, const QImage& image) const;

    // In the order drawn; their boxes never overlap.
    std::vector<Text> texts_;
    std::size_t last_ = 0;  // the text of the last drawing(); the one after it is looked at first
    bool last_changed_ = false;
    std::vector<QRect> changes_;
};

}  // namespace platform
