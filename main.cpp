#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/main_form_description.h"
#include "app/start_up.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "platform/application.h"
#include "platform/form.h"

int main(int argc, char** argv)
{
    // The command line is read before the toolkit starts: --help and
    // --version must answer without a display.
    std::error_code no_directory;
    const std::string current_directory = std::filesystem::current_path(no_directory).string();
    const app::CommandLine command_line =
        app::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), current_directory);
    if (!command_line.run) {
        std::fputs(command_line.standard_output.c_str(), stdout);
        std::fputs(command_line.standard_error.c_str(), stderr);
        return command_line.exit_code;
    }

    // The toolkit sees only the program's name, so that a file name is never
    // taken for one of its options.
    int toolkit_argc = 1;
    char* toolkit_argv[] = {argv[0], nullptr};
    platform::Application application(toolkit_argc, toolkit_argv);
    try {
        platform::Form main_form(app::main_form_description());
        editor::EditorState state;
        app::start_up(state, main_form, command_line.files);
        return editor::run_main_loop(state);
    } catch (const std::exception& error) {
        // Nothing else recovers from this one: report it and end.
        platform::Application::report_error(error.what());
        return 1;
    }
}
