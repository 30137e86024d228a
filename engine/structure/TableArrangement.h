// Automatic arrangement of a structure's table boxes: every table structure
// ('FIQ7') of a pseudo-resource file gets a box position so that related
// tables sit near each other and their relation lines cross as few other
// boxes as possible. Tables are placed one by one on a 2000 x 2000 grid by a
// square spiral search from its centre (steps of 10), then a fine pass of
// single steps, and the whole layout is finally moved so that its top-left
// corner is at (50, 50).
//
// The search tries about 40,000 positions a table and measures every line
// against every placed box at each: the measuring works on the nodes alone
// (no resource is read and nothing is allocated inside the search), and the
// progress calls give the other processes their turn.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

// One relation line end seen from a node: field `field` of this node is
// linked to field `otherField` of node `other` (field 0: the box's title,
// as for a subtable).
struct ArrangementLine {
  SInt16 field = 0;
  SInt32 other = 0;
  SInt16 otherField = 0;
};

// One table being placed.
struct ArrangementNode {
  Handle structure = nullptr;          // the table's 'FIQ7'
  SInt16 id = 0;                       // its resource id
  std::vector<SInt32> links;           // indexes of the nodes it is linked with, each once
  std::vector<ArrangementLine> lines;  // the lines this node starts
  SInt16 outCount = 0;                 // links this node started
  SInt16 inCount = 0;                  // links that end here
  SInt16 fieldCount = 0;
  SInt16 x = 0, y = 0;  // the box's left and top, tried or chosen
  SInt16 width = 0, height = 0;
  bool placed = false;
};

// The length of a horizontal or vertical segment that lies inside `box`
// (edges included); 0 when the segment does not meet it. The ends may come
// in either order.
SInt16 SegmentOverlap(SInt16 x1, SInt16 y1, SInt16 x2, SInt16 y2, const Rect& box);

// The geometry of the relation line from field `fieldA` of node a to field
// `fieldB` of node b, at their current positions: *length is the route's
// length and *crossing the length of it that runs through the boxes of the
// other placed nodes. The same node and field: both 0.
void LinkCost(SInt32 a, SInt16 fieldA, SInt32 b, SInt16 fieldB,
              const std::vector<ArrangementNode>& nodes, SInt32* crossing, SInt32* length);

// The link target of field `field` (from 1) of a table structure: the
// subtable's structure for a subtable field, the related table's (or, when
// the relation path holds steps, the subtable reached through them) for a
// related field. *targetField is 0 for a subtable, the related field
// otherwise. False for a field that makes no link (text, picture, BLOB,
// unrelated). Reads 'PRQ7' 0 and subtables from the current file; a target
// that cannot be resolved answers true with *targetId 0.
bool RelatedStructureOf(const UInt8* structure, Size size, SInt16 field, SInt16* targetId,
                        SInt16* targetField);

// Links two nodes both ways (once) and counts the link out of a and into b.
void LinkNodes(std::vector<ArrangementNode>& nodes, SInt32 a, SInt32 b);

// Places node `n`, marks it placed, then places its unplaced neighbours.
// *progress advances by 40,000 for every node placed.
void PlaceNode(std::vector<ArrangementNode>& nodes, SInt32 n, SInt64* progress);

// Arranges the table boxes of file `file` and writes the file back. Answers
// 0, or the pseudo-resource error: -5 when a link names a structure the
// file does not hold, in which case nothing is moved. A file without tables
// is not changed. The previous current file is current again afterwards.
[[nodiscard]] OSErr ArrangeTables(SInt16 file);
