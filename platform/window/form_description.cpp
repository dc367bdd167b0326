/*
 * Folds names to upper case and finds the first event of a control whose folded name ends in a
 * suffix.
 */
#include "platform/window/form_description.h"

namespace platform {

std::string name_key(std::string_view name)
{
    std::string result(name);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string declared_event(const ControlDescription& control, std::string_view suffix)
{
    for (const std::string& event : control.events) {
        const std::string name = name_key(event);
        // The suffix is compared as given, so it must come in upper case; the size test keeps the
        // subtraction from wrapping.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name;
    }
    return {};
}

}  // namespace platform
