#include "platform/window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <initializer_list>

namespace platform {

// The toolkit reads the same configuration the first time it looks for a
// face; read once, it is the library's current one, and the toolkit's call
// finds it ready. The library is safe to call from any thread.
FontConfigurationReader::FontConfigurationReader() : reader_([] { FcInit(); }) {}

FontConfigurationReader::~FontConfigurationReader() { wait(); }

void FontConfigurationReader::wait()
{
    if (reader_.joinable())
        reader_.join();
}

namespace {

QString pick_family(std::initializer_list<const char*> candidates)
{
    const QStringList families = QFontDatabase::families();
    for (const char* name : candidates)
        for (const QString& family : families)
            if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return family;
    return {};
}

}  // namespace

QFont fixed_font()
{
    const QString family = pick_family({"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC",
                                        "VL Gothic", "TakaoGothic", "Source Han Code JP", "Sazanami Gothic"});
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    // Crisp glyphs, like the bitmap strikes of the faces this was drawn for.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont proportional_font(int points)
{
    const QString family = pick_family({"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic",
                                        "Source Han Sans JP", "Droid Sans Fallback"});
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSize(points);
    return font;
}

}  // namespace platform
