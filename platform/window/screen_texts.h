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

#include <vector>

class QPainter;

namespace platform {

class ScreenTexts {
public:
    // A text about to be drawn into the image: box (inside the image) holds
    // every pixel its glyphs will take, and the image still shows what lies
    // under them. A text before it whose box overlaps this one is gone.
    void drawing(const QImage& image, QRect box, QPoint baseline, const QString& text, QRgb colour);
    // The glyphs of the text of the last drawing() are in the image now.
    void drawn(const QImage& image);

    // Forgets the texts whose pixels the image no longer shows as drawn, and
    // hands back the places whose device pixels need painting again since the
    // last call: the texts gone, and those new or changed.
    std::vector<QRect> take_changes(const QImage& image);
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
        QString string;
        QRgb colour = 0;
        QImage under;  // the box's pixels before the glyphs
        QImage shown;  // and with them
    };

    bool still_shown(const Text& text, const QImage& image) const;

    // Their boxes never overlap.
    std::vector<Text> texts_;
    std::size_t last_ = 0;  // the text of the last drawing()
    bool last_changed_ = false;
    std::vector<QRect> changes_;
};

}  // namespace platform
