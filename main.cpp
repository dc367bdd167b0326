#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/crash_recovery.h"
#include "app/main_form_description.h"
#include "app/recovery_copy.h"
#include "app/second_instance.h"
#include "app/start_up.h"
#include "app/user_settings.h"
#include "app/view_settings.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "platform/window/application.h"
#include "platform/window/form.h"
#include "platform/window/translation.h"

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
    std::unique_ptr<app::RecoveryCopy> recovery;
    try {
        const app::InstanceCheck instance = app::check_for_another_instance();
        if (!instance.go_on)
            return 0;
        platform::FormDescription description = app::main_form_description();
        // Not centred over another program's window: where the window
        // manager puts a new one.
        if (instance.another_window)
            description.placement = platform::FormDescription::Placement::ByWindowManager;
        // The window as the user last left it.
        app::UserSettings user_settings(app::UserSettings::default_path());
        const std::string settings_problem = user_settings.read();
        const app::ViewSettings views = app::read_view_settings(user_settings);
        description.open_width = views.width;
        description.open_height = views.height;
        description.open_maximised = views.maximised;
        platform::Form main_form(description);
        if (const std::string& problem = settings_problem; !problem.empty())
            main_form.show_message(
                platform::translate("SettingsFile", "設定を読み込めません"),
                platform::translate("SettingsFile", "ユーザー設定を読み込めませんでした。既定の設定で始めます。") +
                    "\n" + user_settings.path() + "\n" + problem);
        editor::EditorState state;
        state.user_settings = &user_settings;
        std::string refused_folder;
        recovery = app::open_recovery_copy(&refused_folder);
        if (!refused_folder.empty())
            main_form.show_message(
                platform::translate("CrashRecovery", "復元用の写し"),
                platform::translate("CrashRecovery", "復元用の写しを置くフォルダーが使えないため、写しは作りません。") +
                    "\n" + refused_folder);
        state.recovery = recovery.get();
        state.folders_to_pack = command_line.folders_to_pack;
        app::start_up(state, main_form, command_line.files, command_line.chip_pixels);
        app::apply_view_settings(state, views);
        const int code = editor::run_main_loop(state);
        app::write_view_settings(state);
        // A normal end: nothing is left to restore.
        if (recovery)
            recovery->discard();
        return code;
    } catch (const std::exception& error) {
        // Nothing else recovers from this one: report it and end. The copy of
        // unsaved work stays for the next start.
        platform::Application::report_error(app::fatal_error_text(error.what(), recovery.get()).c_str());
        return 1;
    }
}
