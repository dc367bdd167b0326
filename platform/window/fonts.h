#pragma once
// The two faces of the window, chosen from the Japanese Gothic faces that are
// installed, with the toolkit's own as the fallback.
#include <QFont>

namespace platform {

// The fixed-pitch face of the ruler numbers (character height 13 pixels) and
// the proportional face of the controls, at the given point size.
QFont fixed_font();
QFont proportional_font(int points);

}  // namespace platform
