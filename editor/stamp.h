#pragma once
// The stamp that painting puts down. Plain, it is the material selection as
// the material view shows it, read afresh at every paste. Flipped, turned or
// picked up from the edit sheet, it holds pixels of its own, and the turns
// act on those. Pixels that lay outside the sheet they were taken from are
// absent: where they land the sheet keeps its own, as a paste from outside
// a sheet leaves it.
#include <cstdint>
#include <vector>

#include "platform/image/bitmap.h"

namespace editor {

enum class StampTurn {
    FlipLeftRight,
    FlipTopBottom,
    Clockwise,
    CounterClockwise,
};

// Source-over compositing of straight-alpha 0xAARRGGBB pixels: top over
// under. An opaque top gives top exactly, a fully transparent one under.
std::uint32_t over(std::uint32_t top, std::uint32_t under);

// A rectangle of pixels in some bitmap's coordinates.
struct StampArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Stamp {
public:
    bool plain() const { return !own_; }
    // Back to the material selection.
    void make_plain();

    // Takes a copy of the width x height rectangle at (x, y) of source as the
    // stamp's own pixels; what lies outside source is absent.
    void take(const platform::Bitmap& source, int x, int y, int width, int height);
    // Flips or turns the stamp's own pixels; a turn exchanges its width and
    // height.
    void turn(StampTurn how);

    // Its own pixels: their size, and each pixel (0 where absent).
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
    bool present(int x, int y) const { return present_[index(x, y)] != 0; }
    // Changes whenever the stamp does.
    std::uint64_t serial() const { return serial_; }

    // Puts its own pixels into target with their top-left pixel at (x, y),
    // replacing what is there or, with composite, drawn over it; nothing is
    // written outside limit (target coordinates) or outside target.
    void paint(platform::Bitmap& target, int x, int y, bool composite, StampArea limit) const;
    void paint(platform::Bitmap& target, int x, int y, bool composite) const;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    bool own_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint8_t> present_;
    std::uint64_t serial_ = 0;
};

}  // namespace editor
