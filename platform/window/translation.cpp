/*
 * Gets the program's texts into the user's language and puts values into them.
 * translation_language picks a language, translation_folders lists where to search, and a
 * Translation built from the two installs the file it finds into the application object. From then
 * on translate finds its texts there, until that Translation is destroyed.
 */
#include "platform/window/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <memory>

#include "platform/window/qt_text.h"

namespace platform {

std::string translate(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source).toStdString();
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only one digit is read, so "%10" is argument 1 followed by a "0"; a "%" at the very end
        // is copied as it stands.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            // "%2 / %1" with "a" and "b" gives "b / a". A number without an argument stays in the
            // text, and inserted arguments are not searched for further marks.
            if (n < arguments.size()) {
                out += *(arguments.begin() + n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string translation_language(const std::vector<std::string>& ui_languages)
{
    if (ui_languages.empty())
        return {};
    // "en", "en-GB", "en_US.UTF-8", "en@quot": English whatever the country.
    const std::string& first = ui_languages.front();
    // The size is tested before the third character is read; "eng" fails both tests and so does
    // not count as English.
    const bool english = first.starts_with("en") && (first.size() == 2 || first[2] == '-' || first[2] == '_' ||
                                                     first[2] == '.' || first[2] == '@');
    return english ? "en" : std::string();
}

std::vector<std::string> translation_folders()
{
    const QString program = QCoreApplication::applicationDirPath();
    return {QDir(program).filePath(QStringLiteral("translations")).toStdString(),
            QDir::cleanPath(program + QStringLiteral("/../share/quillox/translations")).toStdString()};
}

Translation::Translation(const std::string& language, const std::vector<std::string>& folders)
{
    if (language.empty())
        return;
    translator_ = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("quillox_") + from_utf8(language) + QStringLiteral(".qm");
    for (const std::string& folder : folders) {
        const QString file = QDir(from_utf8(folder)).filePath(name);
        // A file that exists but does not load is passed over, and the next folder gets its turn.
        if (QFileInfo::exists(file) && translator_->load(file)) {
            loaded_ = QCoreApplication::installTranslator(translator_.get());
            return;
        }
    }
}

Translation::~Translation()
{
    // Taken out of the application here, while translator_ still exists; the member is destroyed
    // only after this body.
    if (loaded_)
        QCoreApplication::removeTranslator(translator_.get());
}

}  // namespace platform
