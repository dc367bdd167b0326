/*
 * Checks how FieldReader splits text into fields: commas, colons and line ends separate them, and
 * quotes turn those into data. A table of texts is read to the end through all_fields, and a last
 * test follows the end condition call by call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/text_fields.h"

namespace {

// Reads until next() returns false and then expects at_end() to agree, so every case in the table
// checks the end as well.
std::vector<std::string> all_fields(std::string_view text)
{
    platform::FieldReader reader(text);
    std::vector<std::string> fields;
    std::string field;
    while (reader.next(field))
        fields.push_back(field);
    EXPECT_TRUE(reader.at_end());
    return fields;
}

// The text is a std::string because one case holds a zero byte, which would end a C string early;
// that case also passes its length of 4.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> fields;
};

// A carriage return and line feed together end one line: two such pairs before "a" give two empty
// fields, not four.
TEST(FieldReader, ReadsFieldsByTheirRules)
{
    const std::vector<Case> cases = {
        {"empty input", "", {}},
        {"only spaces", "   ", {}},
        {"one line as written",
         "\"C:\\chips\\town.bmp\",END,\"C:\\maps\\sheet1.bmp\"\r\n",
         {"C:\\chips\\town.bmp", "END", "C:\\maps\\sheet1.bmp"}},
        {"quotes keep commas, colons and spaces", "\" a, b: c \",x", {" a, b: c ", "x"}},
        {"spaces before a field are skipped", "   \"a\",   b", {"a", "b"}},
        {"so are tabs", "\t\"a\",\t \tb \t,\"\tc\t\"", {"a", "b", "\tc\t"}},
        {"unquoted trailing spaces are dropped", "abc   ,def  \r\n", {"abc", "def"}},
        {"a colon splits an unquoted field", "C:\\x.bmp,END", {"C", "\\x.bmp", "END"}},
        {"one field per line", "\"a.bmp\"\r\nEND\r\n\"b.bmp\"\r\n", {"a.bmp", "END", "b.bmp"}},
        {"line feeds alone end fields too", "a\nb\n", {"a", "b"}},
        {"a carriage return alone", "a\rb", {"a", "b"}},
        {"missing closing quote runs to the end", "\"abc,def", {"abc,def"}},
        {"text after a closing quote is dropped", "\"a\"xyz,b", {"a", "b"}},
        {"empty quoted field", "\"\",x", {"", "x"}},
        {"empty unquoted fields", ",,x", {"", "", "x"}},
        {"blank lines are empty fields", "\r\n\r\na", {"", "", "a"}},
        {"a trailing comma adds no field", "a,", {"a"}},
        {"bytes other than the separators are data", std::string("\x01\xff\0z", 4), {std::string("\x01\xff\0z", 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(all_fields(c.text), c.fields);
    }
}

TEST(FieldReader, EndIsReportedOnceTheTextIsUsedUp)
{
    platform::FieldReader reader("a,b");
    std::string field;
    EXPECT_FALSE(reader.at_end());
    ASSERT_TRUE(reader.next(field));
    ASSERT_TRUE(reader.next(field));
    EXPECT_EQ(field, "b");
    // True as soon as the last field is taken, without a failed next() first.
    EXPECT_TRUE(reader.at_end());
    // Asked twice, since reading past the end must keep failing and not start over.
    EXPECT_FALSE(reader.next(field));
    EXPECT_FALSE(reader.next(field));
}

}  // namespace
