#pragma once
#include <memory>
#include <string_view>

#include "platform/window/dialogs.h"

namespace platform {

// The toolkit for the lifetime of the program: the application object, the
// toolkit's own translations for the system locale (dialog buttons), the
// translation of the program's texts for the user's language, and the
// Japanese Gothic faces; and a write past the file-size limit fails rather
// than ending the process. One per process.
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows a runtime error that nothing caught, naming it (no owner window).
    static void report_error(const char* what);
    // A message before there is a main window (information icon, OK).
    static void show_message(std::string_view title, std::string_view text);
    // A yes/no question before there is a main window (warning icon).
    static Answer ask_yes_no(std::string_view title, std::string_view text, Answer default_answer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
