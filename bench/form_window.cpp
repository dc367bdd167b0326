// The window alone, for the start-up measurement: the program's window with
// its controls, faces and captions, made as the program makes them, and
// nothing of the editor (no settings, sheets, views or rulers). What it costs
// over the bare toolkit window is the toolkit's price of those controls.
// Runs until its window is closed.
#include "app/main_form_description.h"
#include "platform/window/application.h"
#include "platform/window/form.h"

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    platform::Form form(app::main_form_description());
    while (!form.closed())
        form.pause(3);
    return 0;
}
