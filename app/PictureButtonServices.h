// Gives the form object factory the picture-based controls and the bevel
// buttons of data entry: picture buttons (display kind 27), picture pop-up
// menus (17) and bevel buttons (18 to 20).
#pragma once

namespace app {

// Installs (on) or removes the makers of the three classes.
void InstallPictureButtonObjects(bool on);

}  // namespace app
