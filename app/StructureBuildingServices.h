// What building a structure from outside needs of the layers above the
// engine: names measured in the structure window's font with the bundled
// faces, so that table boxes have the same sizes on every machine, and the
// host selectors through which plug-ins build and arrange structures (346,
// 349 to 352) and add a table to the open database (167).
#pragma once

namespace app {

void InstallStructureBuildingServices();
// Undoes the installation (tests).
void RemoveStructureBuildingServices();

}  // namespace app
