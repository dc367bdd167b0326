#include "platform/window/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/fonts.h"
#include "platform/window/translation.h"

namespace platform {

struct Application::Impl {
    // Started first: the toolkit starts meanwhile.
    FontConfigurationReader font_configuration;
    QApplication application;
    QTranslator toolkit_translations;
    std::optional<Translation> program_translation;

    Impl(int& argc, char** argv) : application((keep_every_pointer_move(), argc), argv) {}

    // A stroke stamps every chip between two reported places along the
    // straight line: moves the toolkit merged while the program was busy
    // would cut the corners of a curved stroke.
    static void keep_every_pointer_move() { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false); }
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv))
{
    // A write past the file-size limit (ulimit -f) then fails with "File too
    // large", which the save reports, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program's loop decides when it ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    // Captions of the toolkit's standard buttons (Yes, No, Open...) in the
    // user's language.
    if (impl_->toolkit_translations.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&impl_->toolkit_translations);
    // The program's own texts: Japanese as written, English for a user whose
    // first language is English.
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.push_back(language.toStdString());
    impl_->program_translation.emplace(translation_language(languages), translation_folders());
    // The first window's texts look for their faces next.
    impl_->font_configuration.wait();
}

Application::~Application()
{
    impl_->program_translation.reset();
    QCoreApplication::removeTranslator(&impl_->toolkit_translations);
}

void Application::report_error(const char* what)
{
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s\n", what);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("Application", "エラー"),
                    QString::fromUtf8(what), QMessageBox::Ok);
    box.exec();
}

void Application::show_message(std::string_view title, std::string_view text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.exec();
}

Answer Application::ask_yes_no(std::string_view title, std::string_view text, Answer default_answer)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(default_answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

}  // namespace platform
