#pragma once
// A folder in the material list stands for one sheet made of the images
// directly in it (those a dropped folder adds), each at whole chips in name
// order, laid out as editor/packing.h says, transparent where none lands.
#include <string>

#include "platform/image/bitmap.h"

namespace app {

// Makes the empty sheet the packed material of the folder, with chips of
// chip pixels. An image that cannot be read is left out; false, with the
// sheet left empty, when none can be, the folder cannot be read, or the
// sheet would be larger than a bitmap can be.
bool load_packed_material(platform::Bitmap& sheet, const std::string& folder, int chip);

}  // namespace app
