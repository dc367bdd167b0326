/*
 * Finds the width and height that an image file states near its start, without decoding a pixel.
 * claimed_image_size chooses a reader by signature, or for some text formats by a word in the
 * first 4096 bytes, and a reader that cannot find both numbers gives nothing. The results are the
 * file's own claims, unchecked against its data, and may be zero. The text readers share number,
 * which moves their position along as it reads.
 */
#include "platform/image/image_claims.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

constexpr std::int64_t huge = std::int64_t{1} << 40;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number at pos (after blanks), clamped to huge; pos moves past it.
std::optional<std::int64_t> number(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && is_space(text[pos]))
        ++pos;
    if (pos >= text.size() || !is_digit(text[pos]))
        return std::nullopt;
    std::int64_t value = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        // Clamped at every digit, so value * 10 starts from at most 2^40 and cannot overflow
        // however long the number is; the digits beyond that are still consumed.
        value = std::min(huge, value * 10 + (text[pos] - '0'));
        ++pos;
    }
    return value;
}

std::optional<ClaimedSize> png(std::span<const std::uint8_t> b)
{
    // 24 bytes take in the height, the last field read, at 20 to 23.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // Widened before the shift, so a first byte of 0x80 or more does not turn the value negative.
    auto be32 = [&](std::size_t at) {
        return (std::int64_t{b[at]} << 24) | (std::int64_t{b[at + 1]} << 16) | (std::int64_t{b[at + 2]} << 8) |
               std::int64_t{b[at + 3]};
    };
    return ClaimedSize{be32(16), be32(20)};
}

std::optional<ClaimedSize> gif(std::span<const std::uint8_t> b)
{
    if (b.size() < 10)
        return std::nullopt;
    return ClaimedSize{b[6] | (b[7] << 8), b[8] | (b[9] << 8)};
}

// "#define name_width 16" and "#define name_height 16", in either order.
std::optional<ClaimedSize> xbm(std::string_view text)
{
    std::optional<std::int64_t> width, height;
    std::size_t pos = 0;
    while ((pos = text.find("#define", pos)) != std::string_view::npos) {
        pos += 7;
        std::size_t end = pos;
        while (end < text.size() && is_space(text[end]))
            ++end;
        while (end < text.size() && !is_space(text[end]))
            ++end;
        // The name keeps its leading blanks, which ends_with does not mind. number then moves end
        // past the value, and the search goes on from there. The first number found for a side is
        // kept.
        const std::string_view name = text.substr(pos, end - pos);
        if (name.ends_with("_width") && !width)
            width = number(text, end);
        else if (name.ends_with("_height") && !height)
            height = number(text, end);
        pos = end;
    }
    if (!width || !height)
        return std::nullopt;
    return ClaimedSize{*width, *height};
}

// The first string after the opening brace: "width height colours chars".
std::optional<ClaimedSize> xpm(std::string_view text)
{
    const std::size_t brace = text.find('{');
    if (brace == std::string_view::npos)
        return std::nullopt;
    std::size_t pos = text.find('"', brace);
    if (pos == std::string_view::npos)
        return std::nullopt;
    ++pos;
    const auto width = number(text, pos);
    const auto height = width ? number(text, pos) : std::nullopt;
    if (!height)
        return std::nullopt;
    return ClaimedSize{*width, *height};
}

// P1 to P6, then width and height, with comments from '#' to the line's end.
std::optional<ClaimedSize> pnm(std::string_view text)
{
    std::size_t pos = 2;
    std::int64_t values[2];
    for (std::int64_t& value : values) {
        // Blanks and comments may follow each other any number of times; a comment stops at its
        // line end, which the next round skips as a blank.
        for (;;) {
            while (pos < text.size() && is_space(text[pos]))
                ++pos;
            if (pos >= text.size() || text[pos] != '#')
                break;
            while (pos < text.size() && text[pos] != '\n')
                ++pos;
        }
        const auto n = number(text, pos);
        if (!n)
            return std::nullopt;
        value = *n;
    }
    return ClaimedSize{values[0], values[1]};
}

}  // namespace

std::optional<ClaimedSize> claimed_image_size(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\x89PNG\r\n\x1a\n"))
        return png(bytes);
    if (text.starts_with("GIF87a") || text.starts_with("GIF89a"))
        return gif(bytes);
    if (text.size() >= 2 && text[0] == 'P' && text[1] >= '1' && text[1] <= '6')
        return pnm(text);
    // The text formats: only their start is looked at.
    const std::string_view head = text.substr(0, 4096);
    // Looked for before #define, so a text that holds both is read as XPM.
    if (head.find("XPM") != std::string_view::npos)
        return xpm(head);
    if (head.find("#define") != std::string_view::npos)
        return xbm(head);
    return std::nullopt;
}

}  // namespace platform
