// Where the space of the open data file goes: every allocated block is
// counted once, under the structure that owns it (records split into their
// headers, their images and the rounding of their last block; record
// address tables; index pages and how full they are; the allocation
// bitmaps and the other layouts of the file), beside the free blocks inside
// each segment's used area and the bytes its file holds past that area.
// Allocated blocks no counted structure owns (sets, selections, large
// values kept apart) are the rest.
//
// Read straight from the segments, not through the cache: run it on a file
// no server holds open, or after a checkpoint, to see it as it stands.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

struct DataFileSpace {
  struct Segment {
    SInt32 number = 0;
    SInt32 blockSize = 0;
    SInt64 fileBytes = 0;       // the segment file's size
    SInt64 usedEnd = 0;         // end of its last allocated block (or its logical end, if later)
    SInt64 allocatedBytes = 0;  // blocks its bitmaps mark, times the block size
  };
  std::vector<Segment> segments;

  // Summed over the segments.
  SInt64 fileBytes = 0;
  SInt64 allocatedBytes = 0;
  SInt64 freeInsideBytes = 0;  // clear blocks below each segment's used end
  SInt64 tailBytes = 0;        // file bytes past each segment's used end

  // Stored records: the 14-byte headers, the images, and the rest of their
  // last block.
  SInt64 records = 0;
  SInt64 recordHeaderBytes = 0;
  SInt64 recordImageBytes = 0;
  SInt64 recordSlackBytes = 0;

  // Record address tables: index blocks and pages (allocated bytes), and the
  // slots they hold that name no record (empty or deleted).
  SInt64 addressTableBytes = 0;
  SInt64 addressSlots = 0;
  SInt64 unusedAddressSlots = 0;

  // Indexes: directories and page-address blocks, the pages handed out (in
  // the tree or on the free chain) and the bytes the tree's pages use.
  SInt64 indexDirectoryBytes = 0;
  SInt64 indexPages = 0;
  SInt64 freeIndexPages = 0;
  SInt64 indexPageBytes = 0;
  SInt64 indexUsedBytes = 0;

  // The file's own layouts: each segment's head (the header or segment
  // number, and the allocation page table), the bitmap pages, the segment
  // table, the table header block, the index header table and the
  // preferences text.
  SInt64 bitmapPageBytes = 0;
  SInt64 layoutBytes = 0;

  // Allocated and counted above by no structure.
  SInt64 otherBytes = 0;
};

// Measures the open data file. File errors, or -10500 when a table's record
// address table or an index's directory names space outside the file.
[[nodiscard]] OSErr MeasureDataFileSpace(DataFileSpace* out);

// The report as text: each category's bytes, its share of the file and its
// bytes per stored record.
std::string DescribeDataFileSpace(const DataFileSpace& space);

// Opens the data file `file` (with its segments) for reading only while
// none is open, measures it into *space and closes it again, writing
// nothing: *text gets the report, or what failed (the opening's damage
// report included).
[[nodiscard]] OSErr ReportDataFileSpace(const FSRef& file, DataFileSpace* space, std::string* text);
