#pragma once
// Comma-separated fields of a small text file, in plain C++ (fuzzed whole).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Reads fields one after the other:
// - blanks (spaces and tabs) before a field are skipped;
// - a field that begins with a double quote runs to the next double quote, and
//   everything between the quotes is its value; whatever follows up to the
//   next comma, colon or line end is dropped;
// - any other field runs to the next comma, colon or carriage return (or line
//   feed), with trailing blanks dropped;
// - the comma, colon or carriage return that ends a field is consumed with it,
//   and a line feed after a carriage return is skipped.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    // False when the text has no field left (its end is reached).
    bool next(std::string& field);
    bool at_end() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace platform
