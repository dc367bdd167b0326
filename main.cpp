#include <exception>

#include "app/main_form_description.h"
#include "app/start_up.h"
#include "editor/editor_state.h"
#include "editor/main_loop.h"
#include "platform/application.h"
#include "platform/form.h"

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    try {
        platform::Form main_form(app::main_form_description());
        editor::EditorState state;
        app::start_up(state, main_form);
        return editor::run_main_loop(state);
    } catch (const std::exception& error) {
        // Nothing else recovers from this one: report it and end.
        platform::Application::report_error(error.what());
        return 1;
    }
}
