/*
 * Splits a text into fields by moving one position forward through it: a call to next() skips
 * blanks, takes a quoted or a plain value, and steps over its terminator.
 */
#include "platform/files/text_fields.h"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool FieldReader::next(std::string& field)
{
    while (pos_ < text_.size() && is_blank(text_[pos_]))
        ++pos_;
    // After a final comma there is no further field: for "a," the first call gives "a" and the
    // second stops here.
    if (pos_ >= text_.size())
        return false;

    auto consume_terminator = [this] {
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_++];
        // CR LF counts as one line end; an empty line still yields an empty field.
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
            ++pos_;
    };
    auto is_terminator = [](char c) { return c == ',' || c == ':' || c == '\r' || c == '\n'; };

    if (text_[pos_] == '"') {
        const std::size_t start = pos_ + 1;
        std::size_t close = text_.find('"', start);
        // An unclosed quote takes the rest of the text.
        if (close == std::string_view::npos)
            close = text_.size();
        field.assign(text_.substr(start, close - start));
        pos_ = close < text_.size() ? close + 1 : close;
        // Whatever stands between the closing quote and the field's end is dropped.
        while (pos_ < text_.size() && !is_terminator(text_[pos_]))
            ++pos_;
        consume_terminator();
        return true;
    }

    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_terminator(text_[pos_]))
        ++pos_;
    std::size_t end = pos_;
    while (end > start && is_blank(text_[end - 1]))
        --end;
    field.assign(text_.substr(start, end - start));
    consume_terminator();
    return true;
}

}  // namespace platform
