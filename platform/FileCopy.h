// The copy of a file's data, for work that must take a file's bytes of one
// moment fast (a backup's snapshot while the clients wait). It is part of
// the file layer (Files.cpp implements it beside the calls whose sim hooks
// it honours).
#pragma once

#include "platform/Files.h"

// Copies the data fork of source into copy, a new file (dupFNErr when one
// is there, dirNFErr when its folder is missing), and answers the bytes
// copied in *bytes. The copy shares the source's blocks where the file
// system can (a reflink: no byte moves), else the kernel copies them
// (copy_file_range), else they pass through this process; a fork open for
// writing here may be the source. Under the sim's file hooks (failures,
// budgets, a full disk, crash counts, power-loss tracking) the copy is made
// by ordinary writes, so the hooks see it as the writes it is. The copy is
// not synced; a failed copy is deleted.
[[nodiscard]] OSErr FSCopyFileData(const FSRef& source, const FSRef& copy, SInt64* bytes);
