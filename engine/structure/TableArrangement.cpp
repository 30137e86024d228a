/*
 * Computes new positions for the table boxes of a structure file and stores them in its 'FIQ7'
 * resources. ArrangeTables first loads every table into a node, then resolves all links between
 * the nodes, and only then starts placing. TaPlaceInOrder picks the next node and PlaceNode
 * searches its position, scoring each try with LinkCost; PlaceNode then hands its unplaced
 * neighbours back to TaPlaceInOrder, so a linked group is placed by recursion. The placed flag
 * steers all of this, since only placed boxes block space, attract lines or count as crossed. The
 * node vector must keep its size throughout, because references and indexes into it stay in use
 * across the recursion.
 */
#include "engine/structure/TableArrangement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/Progress.h"

namespace {

// The grid the boxes are placed on, and the spiral that searches it.
constexpr SInt16 kTaGridSize = 2000;
constexpr SInt16 kTaGridCentre = 1000;
constexpr SInt16 kTaSpiralStep = 10;
// A box keeps this far from every placed box.
constexpr SInt16 kTaBoxGap = 20;
// Progress steps a node (the spiral's positions).
constexpr SInt64 kTaStepsPerNode = 40000;
// The final layout's top-left corner.
constexpr SInt16 kTaLayoutOrigin = 50;
// A relation line leaves a box this far out before it turns, and two boxes
// closer than twice that are joined around one of them.
constexpr SInt16 kTaLineOut = 23;
// Where a field's row starts below its box's top, past the title height.
constexpr SInt16 kTaFieldRowExtra = 14;
// A connection height is this far into its 13-unit band.
constexpr SInt16 kTaBandMiddle = 6;
// The progress message (STR# 680 item 7).
constexpr SInt16 kTaMessageList = 680;
constexpr SInt16 kTaMessageItem = 7;
// Progress updates come this often in the search (a power of two).
constexpr SInt64 kTaProgressEvery = 256;

enum TaDirection { kTaRight, kTaDown, kTaLeft, kTaUp };

// Rect takes top, left, bottom, right, so y comes before x.
Rect TaBoxOf(const ArrangementNode& node) {
  return Rect{node.y, node.x, SInt16(node.y + node.height), SInt16(node.x + node.width)};
}

// The height at which a line meets field `field` of a box.
SInt32 TaConnectionHeight(const ArrangementNode& node, SInt16 field) {
  const StructureWindowMetrics& m = StructureMetrics();
  // The title's band is the starting value and stays for field 0 and for a field whose row does
  // not fit in the box. With a title height of 15 and a line height of 12, field 3 has its row at
  // 15 + 24 + 14 = 53; in a box 60 high the limit is 48, so the line meets the title band at 10
  // instead.
  SInt32 band = (m.titleHeight + 5) / 2;
  if (field > 0) {
    const SInt32 row = m.titleHeight + SInt32(m.lineHeight) * (field - 1) + kTaFieldRowExtra;
    if (row <= node.height - m.lineHeight) band = row;
  }
  return node.y + band + kTaBandMiddle;
}

// The segment must be horizontal or vertical. A horizontal one from 0 to 100 through a box from 30
// to 50 gives 20, and one running along an edge counts as well. A segment of no length takes the
// vertical branch and gives 0.
SInt32 TaSegmentOverlap(SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2, const Rect& box) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 < box.left || x1 > box.right || y2 < box.top || y1 > box.bottom) return 0;
  if (x1 == x2) return std::min<SInt32>(box.bottom, y2) - std::max<SInt32>(y1, box.top);
  return std::min<SInt32>(box.right, x2) - std::max<SInt32>(x1, box.left);
}

// A resource's bytes.
const UInt8* TaBytes(Handle h) { return reinterpret_cast<const UInt8*>(*h); }

// The fields a structure's bytes hold, its count clamped to its size.
SInt16 TaFieldCount(const UInt8* bytes, Size size) {
  // Without this test the subtraction below would go negative for a short resource and clamp would
  // get an upper bound under its lower one.
  if (size < kTableStructureHeaderSize) return 0;
  const SInt64 held = (size - kTableStructureHeaderSize) / kFieldDescriptorSize;
  // The stored count is read as signed, so a negative one becomes 0; a count of 10 with room for 4
  // descriptors becomes 4. Callers can therefore index any field from 1 to the result.
  return SInt16(std::clamp<SInt64>(SInt16(platform::ReadBE16(bytes + kTsFieldCount)), 0, held));
}

// The 'FIQ7' id of table t of the current file's 'PRQ7' 0; 0 when none.
SInt16 TaTableStructureId(SInt16 t) {
  // Looks only in the current file, so the caller must have made the wanted file current. Table
  // numbers start at 1.
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr) return 0;
  const SInt32 count = TableListCount(TaBytes(prefs), GetHandleSize(prefs));
  if (t < 1 || t > count) return 0;
  return SInt16(platform::ReadBE16(TaBytes(prefs) + TableListEntryOffset(t) + kTleStructureId));
}

// The subtable that field `field` of structure `id` holds; 0 when none.
SInt16 TaSubtableOf(SInt16 id, SInt16 field) {
  Handle h = Get1PseudoResource('FIQ7', id);
  if (h == nullptr || field < 1 || field > TaFieldCount(TaBytes(h), GetHandleSize(h))) return 0;
  // The cast is needed because FieldDescriptor takes a writable pointer; the bytes are only read
  // here.
  FieldDescriptor f(const_cast<UInt8*>(TaBytes(h)) + kTableStructureHeaderSize +
                    kFieldDescriptorSize * (field - 1));
  return f.IsSubtable() ? f.SubtableId() : SInt16(0);
}

// An id that no node has gives -1, which ArrangeTables turns into its error.
SInt32 TaNodeOf(const std::vector<ArrangementNode>& nodes, SInt16 id) {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id == id) return SInt32(i);
  return -1;
}

// Step 5 of the arrangement over `candidates`: the most linked and largest
// first, by thresholds that fall from the maxima over those candidates.
void TaPlaceInOrder(std::vector<ArrangementNode>& nodes, const std::vector<SInt32>& candidates,
                    SInt64* progress) {
  SInt16 maxOut = 0, maxIn = 0, maxFields = 0;
  for (const SInt32 c : candidates) {
    maxOut = std::max(maxOut, nodes[size_t(c)].outCount);
    maxIn = std::max(maxIn, nodes[size_t(c)].inCount);
    maxFields = std::max(maxFields, nodes[size_t(c)].fieldCount);
  }
  SInt16 out = maxOut, in = maxIn, fields = maxFields;
  // The field threshold falls fastest, then the incoming links, then the outgoing ones. Take A
  // with out 2, in 0, fields 5 and B with out 1, in 3, fields 8: the search starts at (2, 3, 8),
  // reaches A at (2, 0, 5) and B at (1, 3, 8). Counts are never negative, so at (0, 0, 0) at the
  // latest every candidate has been taken.
  while (out >= 0) {
    SInt32 next = -1;
    for (const SInt32 c : candidates) {
      const ArrangementNode& node = nodes[size_t(c)];
      // The flag is tested afresh on each scan, because placing one candidate can place others
      // through the recursion.
      if (!node.placed && node.outCount >= out && node.inCount >= in && node.fieldCount >= fields) {
        next = c;
        break;
      }
    }
    if (next >= 0) {
      // The thresholds stay as they are after a hit, so further nodes that meet them follow in
      // candidate order.
      PlaceNode(nodes, next, progress);
      continue;
    }
    if (--fields < 0) {
      fields = maxFields;
      if (--in < 0) {
        in = maxIn;
        --out;
      }
    }
  }
}

// Whether a box at (x, y), grown by the gap, meets a placed box.
bool TaCrowded(const std::vector<ArrangementNode>& nodes, const ArrangementNode& node, SInt32 x,
               SInt32 y) {
  // The comparisons below include equality, so a distance of exactly the gap still counts as
  // crowded. Beside a placed box ending at 100, x = 120 is refused and 130 is the next spiral
  // column that passes.
  const SInt32 left = x - kTaBoxGap, top = y - kTaBoxGap;
  const SInt32 right = x + node.width + kTaBoxGap, bottom = y + node.height + kTaBoxGap;
  for (const ArrangementNode& other : nodes) {
    if (!other.placed) continue;
    if (left <= other.x + other.width && right >= other.x && top <= other.y + other.height &&
        bottom >= other.y)
      return true;
  }
  return false;
}

// The lines between node n and its placed neighbours, as (field of n, other
// node, field of the other).
void TaPlacedLines(const std::vector<ArrangementNode>& nodes, SInt32 n,
                   std::vector<ArrangementLine>* out) {
  out->clear();
  for (const ArrangementLine& line : nodes[size_t(n)].lines)
    if (nodes[size_t(line.other)].placed) out->push_back(line);
  // Lines are stored only at the node that starts them, so those arriving at n are found through
  // its neighbours and turned round to be seen from n. Each neighbour is in links once, so no line
  // is listed twice. A line from n to itself is left out while n is unplaced.
  for (const SInt32 other : nodes[size_t(n)].links) {
    if (other == n || !nodes[size_t(other)].placed) continue;
    for (const ArrangementLine& line : nodes[size_t(other)].lines)
      if (line.other == n) out->push_back({line.otherField, other, line.field});
  }
}

// The square spiral around the grid's centre.
struct TaSpiral {
  // The limits are the furthest column or row reached on each side. A step past a limit moves it
  // out by one step and turns the search, so every round is wider. From (1000, 1000) the path goes
  // to (1010, 1000), down to (1010, 1020), left to (980, 1020), up to (980, 980) and then right to
  // (1020, 980).
  TaDirection direction = kTaRight;
  SInt32 right = kTaGridCentre, bottom = kTaGridCentre + kTaSpiralStep;
  SInt32 left = kTaGridCentre - kTaSpiralStep, top = kTaGridCentre - kTaSpiralStep;

  void Advance(SInt32* x, SInt32* y) {
    switch (direction) {
      case kTaRight:
        if ((*x += kTaSpiralStep) > right) right += kTaSpiralStep, direction = kTaDown;
        break;
      case kTaDown:
        if ((*y += kTaSpiralStep) > bottom) bottom += kTaSpiralStep, direction = kTaLeft;
        break;
      case kTaLeft:
        if ((*x -= kTaSpiralStep) < left) left -= kTaSpiralStep, direction = kTaUp;
        break;
      case kTaUp:
        if ((*y -= kTaSpiralStep) < top) top -= kTaSpiralStep, direction = kTaRight;
        break;
    }
  }
  // All four sides must have reached the grid's edge, since they grow one after the other.
  bool Done() const {
    return left <= 0 && top <= 0 && right >= kTaGridSize && bottom >= kTaGridSize;
  }
};

void TaReportProgress(SInt64 progress, SInt64 maximum) {
  shell::UpdateProgress64(progress, maximum, 0);
}

// The maximum of the progress counter: set by ArrangeTables for its run.
SInt64& TaProgressMaximum() {
  static SInt64 maximum = 0;
  return maximum;
}

}  // namespace

SInt16 SegmentOverlap(SInt16 x1, SInt16 y1, SInt16 x2, SInt16 y2, const Rect& box) {
  return SInt16(TaSegmentOverlap(x1, y1, x2, y2, box));
}

// The route has three legs: level from a's side to column c, up or down along c, then level to b's
// side. The branches choose the sides and c from how the boxes lie horizontally, keeping c outside
// both boxes.
void LinkCost(SInt32 a, SInt16 fieldA, SInt32 b, SInt16 fieldB,
              const std::vector<ArrangementNode>& nodes, SInt32* crossing, SInt32* length) {
  *crossing = *length = 0;
  if (a == b && fieldA == fieldB) return;
  const ArrangementNode& na = nodes[size_t(a)];
  const ArrangementNode& nb = nodes[size_t(b)];
  const SInt32 heightA = TaConnectionHeight(na, fieldA), heightB = TaConnectionHeight(nb, fieldB);
  const SInt32 la = na.x, ra = na.x + na.width, lb = nb.x, rb = nb.x + nb.width;
  SInt32 start = 0, c = 0, end = 0;
  if (a == b) {
    // A line between two fields of one box loops out on its left, so its level legs add 23 each.
    start = end = la;
    c = la - kTaLineOut;
  } else if (ra < lb) {
    start = ra;
    // With a's right edge at 100 and b from 200 to 300, the line turns midway at 150. With b from
    // 130 to 230 the gap of 30 is under 46, so it passes b, turns at 253 and comes back to b's
    // right edge at 230.
    if (lb - ra >= 2 * kTaLineOut) {
      c = ra + (lb - ra) / 2;
      end = lb;
    } else {
      c = rb + kTaLineOut;
      end = rb;
    }
  } else if (rb < la) {
    start = la;
    if (la - rb >= 2 * kTaLineOut) {
      c = rb + (la - rb) / 2;
      end = rb;
    } else {
      c = lb - kTaLineOut;
      end = lb;
    }
  } else if (lb < la) {
    // The boxes overlap horizontally from here on. Both ends then use the same side, and c lies
    // beyond whichever box reaches further out there.
    start = la, c = lb - kTaLineOut, end = lb;
  } else if (rb < ra) {
    start = ra, c = ra + kTaLineOut, end = rb;
  } else {
    start = ra, c = rb + kTaLineOut, end = rb;
  }
  *length = std::abs(c - start) + std::abs(heightB - heightA) + std::abs(end - c);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Only placed boxes are where the line will run; the others have no
    // position yet.
    if (SInt32(i) == a || SInt32(i) == b || !nodes[i].placed) continue;
    // Each leg is measured against each box and added up, so a line through two boxes costs the
    // sum of both.
    const Rect box = TaBoxOf(nodes[i]);
    *crossing += TaSegmentOverlap(start, heightA, c, heightA, box) +
                 TaSegmentOverlap(c, heightA, c, heightB, box) +
                 TaSegmentOverlap(c, heightB, end, heightB, box);
  }
}

bool RelatedStructureOf(const UInt8* structure, Size size, SInt16 field, SInt16* targetId,
                        SInt16* targetField) {
  if (field < 1 || field > TaFieldCount(structure, size)) return false;
  FieldDescriptor f(const_cast<UInt8*>(structure) + kTableStructureHeaderSize +
                    kFieldDescriptorSize * (field - 1));
  const UInt8 type = f.Type();
  // These types are refused before the relation is looked at. On every false answer the two
  // outputs are left untouched.
  if (type == kFieldText || type == kFieldPicture || type == kFieldBlob) return false;
  if (f.IsSubtable()) {
    *targetId = f.SubtableId();
    *targetField = 0;
    return true;
  }
  if (f.RelatedTable() <= 0) return false;
  SInt16 id = TaTableStructureId(f.RelatedTable());
  const SInt16 steps = std::clamp<SInt16>(f.PathCount(), 0, kMaxRelationPathSteps);
  // Each step names a field of the structure reached so far, which must be a subtable; its id is
  // the start of the next step. The walk stops at the first id of 0, and the answer is still true
  // so that the caller can report the broken link.
  for (SInt16 i = 0; id != 0 && i < steps; ++i) id = TaSubtableOf(id, f.PathStep(i));
  *targetId = id;
  *targetField = f.RelatedField();
  return true;
}

// Two fields of a that both lead to b give one entry in links but an outCount of 2, so the counts
// weigh lines and not neighbours. A self link raises both counts of the same node.
void LinkNodes(std::vector<ArrangementNode>& nodes, SInt32 a, SInt32 b) {
  auto link = [&](SInt32 from, SInt32 to) {
    std::vector<SInt32>& links = nodes[size_t(from)].links;
    if (std::find(links.begin(), links.end(), to) == links.end()) links.push_back(to);
  };
  link(a, b);
  link(b, a);
  ++nodes[size_t(a)].outCount;
  ++nodes[size_t(b)].inCount;
}

// Node n must not be placed yet. Without placed neighbours it takes the first free position of the
// spiral. Otherwise the whole spiral is scored for the least crossing and then the least length,
// and a fine pass shifts the best position up or down.
void PlaceNode(std::vector<ArrangementNode>& nodes, SInt32 n, SInt64* progress) {
  ArrangementNode& node = nodes[size_t(n)];
  std::vector<ArrangementLine> lines;
  lines.reserve(node.lines.size() + 8);
  TaPlacedLines(nodes, n, &lines);
  const bool neighbours = !lines.empty();
  const SInt64 first = *progress;
  const SInt32 fineSteps = StructureMetrics().editorLineHeight + 4;

  SInt32 x = kTaGridCentre, y = kTaGridCentre;
  TaSpiral spiral;
  bool fine = false;
  SInt32 fineLeft = 0;
  SInt64 bestCrossing = std::numeric_limits<SInt32>::max();
  SInt64 bestLength = bestCrossing, bestShortest = bestCrossing;
  for (;;) {
    // The counter stops at this node's share, so a spiral with more positions than that cannot
    // push the total past the maximum.
    if (*progress < first + kTaStepsPerNode && (++*progress & (kTaProgressEvery - 1)) == 0)
      TaReportProgress(*progress, TaProgressMaximum());
    const bool inside =
        x >= 0 && x + node.width <= kTaGridSize && y >= 0 && y + node.height <= kTaGridSize;
    // The test against placed boxes applies to the spiral only; the fine pass checks just the
    // grid's bounds.
    const bool refused = !inside || (!fine && TaCrowded(nodes, node, x, y));
    if (!refused && !neighbours) {
      node.x = SInt16(x), node.y = SInt16(y);
      break;
    }
    if (!refused) {
      // LinkCost reads positions from the nodes, so a try has to be written into the node itself.
      // The old position is put back unless the try is better, which means the node holds the best
      // position so far between tries.
      const SInt16 keptX = node.x, keptY = node.y;
      node.x = SInt16(x), node.y = SInt16(y);
      SInt64 crossing = 0, length = 0, shortest = std::numeric_limits<SInt32>::max();
      for (const ArrangementLine& line : lines) {
        SInt32 c = 0, l = 0;
        LinkCost(n, line.field, line.other, line.otherField, nodes, &c, &l);
        crossing += c;
        length += l;
        shortest = std::min<SInt64>(shortest, l);
      }
      bool keep = false;
      if (!fine) {
        // Length decides only between equal crossings: crossing 0 with length 400 beats crossing 5
        // with length 100.
        keep = crossing < bestCrossing || (crossing == bestCrossing && length < bestLength);
        if (keep) bestCrossing = crossing, bestLength = length;
      } else if (shortest < bestShortest) {
        // The fine pass has its own measure, the shortest single line, and ignores the spiral's
        // scores. Its first position inside the grid is therefore kept, and later ones must be
        // strictly better.
        keep = true;
        bestShortest = shortest;
      }
      if (!keep) node.x = keptX, node.y = keptY;
    }
    if (fine) {
      if (--fineLeft <= 0) break;
      ++y;
      continue;
    }
    spiral.Advance(&x, &y);
    if (spiral.Done()) {
      if (fineSteps == 0) break;
      fine = true;
      // The fine pass moves only y, centred on the best position. With an editor line height of 12
      // it tries 16 rows, from y - 8 to y + 7.
      fineLeft = fineSteps;
      x = node.x;
      y = node.y - fineSteps / 2;
    }
  }
  *progress = first + kTaStepsPerNode;
  // Brings the counter to the full share even when a free position was found at once, so that all
  // nodes together end at the maximum.
  TaReportProgress(*progress, TaProgressMaximum());
  // Must be set before the neighbours are handled: they need this box as an obstacle and a line
  // end, and a neighbour linked back to n would otherwise place it again without end.
  node.placed = true;

  std::vector<SInt32> unplaced;
  for (const SInt32 other : nodes[size_t(n)].links)
    if (!nodes[size_t(other)].placed) unplaced.push_back(other);
  if (!unplaced.empty()) TaPlaceInOrder(nodes, unplaced, progress);
}

OSErr ArrangeTables(SInt16 file) {
  // The scope must come first, since the resource lookups below, and those in RelatedStructureOf,
  // read the current file.
  StructureFileScope scope(file);
  if (const OSErr err = PseudoResError()) return err;
  const SInt32 count = CountPseudoResources('FIQ7', false);
  if (count <= 0) {
    // No tables: nothing to arrange, and not a failure.
    SetPseudoResError(noErr);
    return noErr;
  }

  std::vector<ArrangementNode> nodes(static_cast<size_t>(count));
  for (SInt32 i = 0; i < count; ++i) {
    ArrangementNode& node = nodes[size_t(i)];
    node.structure = GetIndPseudoResource('FIQ7', i + 1);
    if (node.structure == nullptr) return PseudoResError();
    const Size size = GetHandleSize(node.structure);
    if (size < kTableStructureHeaderSize) {
      SetPseudoResError(kPseudoResNotFoundErr);
      return kPseudoResNotFoundErr;
    }
    ResType type = 0;
    GetPseudoResInfo(node.structure, &node.id, &type);
    const UInt8* b = TaBytes(node.structure);
    node.fieldCount = TaFieldCount(b, size);
    // The box is stored as top, left, bottom, right in 16 bits each. The difference is cut back to
    // 16 bits, so a negative left works: -10 is read as 65526, and 90 - 65526 narrows to 100.
    node.width = SInt16(platform::ReadBE16(b + kTsBox + 6) - platform::ReadBE16(b + kTsBox + 2));
    node.height = SInt16(platform::ReadBE16(b + kTsBox + 4) - platform::ReadBE16(b + kTsBox));
  }
  // A second pass, because a target can only be found once every node has its id. All links are
  // resolved before any box is written, so a failure here leaves the resources as they were.
  for (SInt32 i = 0; i < count; ++i) {
    for (SInt16 f = 1; f <= nodes[size_t(i)].fieldCount; ++f) {
      const Handle h = nodes[size_t(i)].structure;
      SInt16 targetId = 0, targetField = 0;
      if (!RelatedStructureOf(TaBytes(h), GetHandleSize(h), f, &targetId, &targetField)) continue;
      const SInt32 target = TaNodeOf(nodes, targetId);
      if (target < 0) {
        // A link to a structure the file does not hold: nothing moves.
        const OSErr err =
            PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResNotFoundErr);
        SetPseudoResError(err);
        return err;
      }
      nodes[size_t(i)].lines.push_back({f, target, targetField});
      LinkNodes(nodes, i, target);
    }
  }

  Str255 message;
  GetIndString(message, kTaMessageList, kTaMessageItem);
  shell::BeginProgress(message, 0, 0, 255);
  // Every node uses exactly one share, so 5 tables give a maximum of 200000.
  TaProgressMaximum() = kTaStepsPerNode * count;
  SInt64 progress = 0;
  std::vector<SInt32> all(static_cast<size_t>(count));
  for (SInt32 i = 0; i < count; ++i) all[size_t(i)] = i;
  // All nodes are candidates, although linked ones are mostly reached through the recursion. This
  // outer call starts each group that has no link to those already placed.
  TaPlaceInOrder(nodes, all, &progress);
  shell::EndProgress();

  SInt16 minX = std::numeric_limits<SInt16>::max(), minY = minX;
  for (const ArrangementNode& node : nodes) {
    minX = std::min(minX, node.x);
    minY = std::min(minY, node.y);
  }
  for (ArrangementNode& node : nodes) {
    UInt8* b = reinterpret_cast<UInt8*>(*node.structure);
    // Moves the layout as a whole and keeps the distances: with minX 940, a box at 940 goes to 50
    // and one at 970 to 80.
    const SInt16 left = SInt16(node.x - minX + kTaLayoutOrigin);
    const SInt16 top = SInt16(node.y - minY + kTaLayoutOrigin);
    platform::WriteBE16(b + kTsBox, UInt16(top));
    platform::WriteBE16(b + kTsBox + 2, UInt16(left));
    platform::WriteBE16(b + kTsBox + 4, UInt16(top + node.height));
    platform::WriteBE16(b + kTsBox + 6, UInt16(left + node.width));
    ChangedPseudoResource(node.structure);
    if (const OSErr err = PseudoResError()) return err;
  }
  // Written back once, after all boxes have their new positions.
  UpdatePseudoResFile(file);
  return PseudoResError();
}
