#pragma once
// The program's texts in the user's language. They are written in Japanese,
// the program's own language, and that text is also the key of its
// translation: where there is none (a Japanese user, the C locale, a language
// nobody translated to) the text shows as written.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Marks a text in a table for the tool that collects the texts to translate;
// it is translated where it is shown.
#define QUILLOX_TRANSLATABLE(context, text) text

class QTranslator;

namespace platform {

// The source text (UTF-8) in the language of the translation loaded, or as
// written. context groups the texts of one part of the program.
std::string translate(const char* context, const char* source);

// text with %1 to %9 replaced by the arguments in order (as a translation
// may put them in another order than the source text).
std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments);

// Which translation the user's UI languages ask for, the most wanted first:
// "en" when that one is English; empty, for the texts as written, otherwise.
std::string translation_language(const std::vector<std::string>& ui_languages);

// The folders a translation is looked for in, first found first: beside the
// program (as built) and in its share folder (as installed).
std::vector<std::string> translation_folders();

// The translation into one language, in use while the object lives: read
// from quillox_<language>.qm in the first folder that has it. For an empty
// language, or one without a file, nothing is loaded and the texts show as
// written.
class Translation {
public:
    Translation(const std::string& language, const std::vector<std::string>& folders);
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    bool loaded() const { return loaded_; }

private:
    std::unique_ptr<QTranslator> translator_;
    bool loaded_ = false;
};

}  // namespace platform
