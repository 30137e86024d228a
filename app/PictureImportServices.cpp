/*
 * Fills one hook, importPictureFile, and leaves the rest of the hooks as they are.
 */
#include "app/PictureImportServices.h"

#include "framework/system/ImageImportHooks.h"
#include "framework/system/QuickTimePictures.h"

namespace app {

void InstallPictureImportServices() {
  CurrentImageImportHooks().importPictureFile = ImportPictureFileForImageData;
}

}  // namespace app
