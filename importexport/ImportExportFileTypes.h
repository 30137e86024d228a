// The file type of a document chosen in the import dialog that carries none
// of its own (a document of another program): the one its three-letter
// extension names in the framework's file-type map.
#pragma once

#include "platform/MacTypes.h"

class VFile;

// 0 when the name has no three-letter extension or the map knows none.
OSType ImportExportTypeFromExtension(const VFile& file);
