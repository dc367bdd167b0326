#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <string>
#include <vector>

#include "app/main_form_description.h"
#include "input/file_dialogs.h"
#include "platform/files/file_filter.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"
#include "test_paths.h"

namespace {

const std::vector<std::string> built{QUILLOX_TRANSLATIONS_DIR};

// The first UI language decides; Japanese, the C locale and languages
// without a translation show the texts as written.
TEST(TranslationLanguage, EnglishOnlyWhenTheFirstLanguageIsEnglish)
{
    struct Case {
        std::vector<std::string> languages;
        const char* chosen;
    };
    const Case cases[] = {
        {{"en"}, "en"},
        {{"en-US", "en"}, "en"},
        {{"en-GB"}, "en"},
        {{"en_US.UTF-8"}, "en"},
        {{"ja-JP", "ja"}, ""},
        {{"C"}, ""},
        {{"POSIX"}, ""},
        {{"C.UTF-8"}, ""},
        {{"fr-FR", "en"}, ""},  // French first: no French
                                // translation, so the
                                // program's own texts
        {{"eo"}, ""},
        {{"ena"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages.empty() ? std::string("none") : c.languages.front());
        EXPECT_EQ(platform::translation_language(c.languages), c.chosen);
    }
}

TEST(Translation, EnglishWhileLoadedJapaneseWithout)
{
    struct Text {
        const char* context;
        const char* source;
        const char* english;
    };
    const Text texts[] = {
        {"MainForm", "新規", "New"},
        {"MainForm", "全コピー", "Copy all"},
        {"MainForm", "破棄", "Remove"},
        {"MainForm", "終了", "Quit"},
        {"FileDialogs", "無題", "Untitled"},
        {"ExitConfirmation", "「%1」の変更は保存されていません。", "Changes to %1 are not saved."},
    };
    {
        const platform::Translation english("en", built);
        ASSERT_TRUE(english.loaded()) << "no quillox_en.qm in " << QUILLOX_TRANSLATIONS_DIR;
        for (const Text& t : texts)
            EXPECT_EQ(platform::translate(t.context, t.source), t.english) << t.source;
        EXPECT_EQ(platform::translate("MainForm", "まだ訳されていない"), "まだ訳されていない");
    }
    for (const Text& t : texts)
        EXPECT_EQ(platform::translate(t.context, t.source), t.source) << "after the translation went";
    for (const char* language : {"", "fr", "ja"}) {
        const platform::Translation none(language, built);
        EXPECT_FALSE(none.loaded()) << language;
        EXPECT_EQ(platform::translate("MainForm", "新規"), "新規") << language;
    }
}

TEST(Translation, FillTakesArgumentsInTheTextsOrder)
{
    EXPECT_EQ(platform::fill("%1 x %2", {"3", "4"}), "3 x 4");
    EXPECT_EQ(platform::fill("%2 then %1, %2", {"a", "b"}), "b then a, b");
    // An argument is put in as it is, never read for more places.
    EXPECT_EQ(platform::fill("「%1」", {"%2%1"}), "「%2%1」");
    EXPECT_EQ(platform::fill("100% %3", {"a"}), "100% %3");
}

// The layout is fixed: each English caption fits inside its button's frame
// in the font the button uses, with room to spare on either side.
TEST(Translation, EnglishCaptionsFitTheirButtons)
{
    const platform::Translation english("en", built);
    ASSERT_TRUE(english.loaded());
    platform::Form form(app::main_form_description());
    int buttons = 0;
    for (const platform::ControlDescription& d : app::main_form_description().controls) {
        if (d.kind != platform::ControlKind::PushButton)
            continue;
        const auto* button = qobject_cast<const QPushButton*>(form.control(d.name).widget());
        ASSERT_NE(button, nullptr) << d.name;
        const QString caption = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption;
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        constexpr int spare = 2;  // pixels on either side
        const int needed = QFontMetrics(button->font()).horizontalAdvance(caption) + 2 * spare;
        EXPECT_LE(needed, inside.width()) << d.name << " \"" << caption.toStdString() << "\" needs " << needed;
        ++buttons;
    }
    EXPECT_GT(buttons, 0);
    EXPECT_EQ(form.control("BUTTON9").widget()->property("text").toString(), QStringLiteral("Copy all"));
}

// The dialogs open on every image type; then each type with bitmap files
// first and PNG next, the tileset, and all files last; in English too.
TEST(Translation, FileTypesInEnglish)
{
    const platform::Translation english("en", built);
    const std::vector<platform::FileType> types = platform::parse_file_filter(input::sheet_file_filter());
    ASSERT_GE(types.size(), 5u);
    EXPECT_TRUE(types[0].label.starts_with("All images (*.BMP,*.PNG,")) << types[0].label;
    EXPECT_EQ(types[1].label, "Bitmap files (*.BMP)");
    EXPECT_EQ(types[2].label, "PNG files (*.PNG)");
    EXPECT_EQ(types[types.size() - 2].label, "Tiled tileset (*.tsx)");
    EXPECT_EQ(types.back().label, "All files (*.*)");
}

}  // namespace
