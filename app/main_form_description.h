#pragma once
#include "platform/window/form.h"

namespace app {

// MAINFORM and its sixteen controls, in the order the window creates them.
const platform::FormDescription& main_form_description();

}  // namespace app
