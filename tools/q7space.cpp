// q7space: where the space of a data file goes. Opens the data file (and
// its segments) for reading only, counts every allocated block under the
// structure that owns it and prints the report of DescribeDataFileSpace:
// record headers, images and block rounding, record address tables, index
// pages and their fill, allocation bitmaps, the file's layouts, free blocks
// inside the used area and bytes past it. Nothing is written.
//
// The file is read as it stands: commits a journal beside it still holds
// are not in it. Run it on a database no server has open.
//
// Usage: q7space [--templates <ByteSwap.txt>] <data file>
// (the byte-order templates are needed for a file of the other byte order).
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/index/btree/DataFileSpace.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
  std::string templates, path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--templates") == 0 && i + 1 < argc)
      templates = argv[++i];
    else if (path.empty() && argv[i][0] != '-')
      path = argv[i];
    else
      path.clear(), i = argc;
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: q7space [--templates <ByteSwap.txt>] <data file>\n");
    return 2;
  }
  if (!templates.empty()) {
    std::string error;
    if (const OSErr err = LoadByteSwapTemplates(FSRef{templates}, &error); err != noErr) {
      std::fprintf(stderr, "q7space: cannot read the byte-order templates %s (error %d%s%s)\n",
                   templates.c_str(), int(err), error.empty() ? "" : ": ", error.c_str());
      return 1;
    }
  }
  FSRef file;
  if (FSMakeRefFromColonPath(platform::ColonPathFromPosix(path), &file) != noErr) {
    std::fprintf(stderr, "q7space: no file %s\n", path.c_str());
    return 1;
  }
  // A copied database keeps its segments beside the data file.
  SetFindMovedSegmentsByName(true);
  DataFileSpace space;
  std::string text;
  if (ReportDataFileSpace(file, &space, &text) != noErr) {
    std::fprintf(stderr, "q7space: %s: %s\n", path.c_str(), text.c_str());
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}
