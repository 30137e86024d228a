// The picture importer that VImageData::ImportFromFile asks first. It turns
// a picture file of any format the importer knows into a picture handle and
// belongs to the import layer above the framework, which installs it.
//
// Unset, no importer takes a file: ImportFromFile reports 600 and falls back
// to the parser of the file type's image kind.
#pragma once

#include "platform/MacTypes.h"

class VFile;

// The picture import of the drawing layer above the framework. app/PictureImportServices.cpp
// installs it. Empty: every import fails (kImageImportFailed).
struct ImageImportHooks {
  // Stores a new picture handle (the caller owns it) in *picture and answers
  // 0, or answers 100 (memory ran out) or another code with *picture null.
  SInt32 (*importPictureFile)(VFile* file, Handle* picture) = nullptr;
};
ImageImportHooks& CurrentImageImportHooks();
