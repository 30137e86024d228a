// The picture importer of the framework's image data: VImageData asks its
// hook (framework/system/ImageImportHooks.h) to import a file, and the
// server answers with the graphics importers of the component table.
#pragma once

namespace app {

// Installs the importer; before the framework starts.
void InstallPictureImportServices();

}  // namespace app
