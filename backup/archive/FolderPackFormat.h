// The folder pack's own tags and numbers (docs/formats/backup-archive.md),
// shared by its writer and its reader.
#pragma once

#include "platform/MacTypes.h"

namespace archive {

// The header stream's first field; read reversed, 'SFFV'.
inline constexpr OSType kFolderPackTag = 'VFFS';
// Ahead of every fork's bytes in the data stream; read reversed, 'eliF'.
inline constexpr OSType kForkTag = 'File';
inline constexpr SInt32 kFolderPackVersion = 2;

}  // namespace archive
