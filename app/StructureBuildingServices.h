// What building a structure from outside needs of the screen layer: names
// measured in the structure window's font with the bundled faces, so that
// table boxes have the same sizes on every machine.
#pragma once

namespace app {

void InstallStructureBuildingServices();

}  // namespace app
