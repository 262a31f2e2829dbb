// The host application items of the File menu: import the host's image,
// send the LUT to it, import from the mobile app and the diagnostics. The
// hosts run only on macOS and Windows: here each item says so and changes
// nothing; with the host plug-in connected, sending hands it the preset.
#pragma once

namespace kromel {

class TKromelMainForm;

void AddHostMenus(TKromelMainForm& Form);

}  // namespace kromel
