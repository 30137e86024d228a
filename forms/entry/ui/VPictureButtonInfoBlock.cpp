/*
 * Turns a picture button's format text into a picture, an optional mask and a grid of cells, and
 * does the arithmetic on that grid. ParsePictureFormat fills the shared info block, loading the
 * picture from resources or, through ReadPictureVariable, from a variable. The frame counts then
 * read the block, while PictureCellRect and CellAtPoint take an area and grid directly and are
 * each other's inverse. Cells are numbered from 1, left to right and then down, and a grid is
 * usable only if each cell gets at least one pixel.
 */
#include "forms/entry/ui/VPictureButtonInfoBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/PseudoResources.h"
#include "forms/runtime/PictureButtonFormat.h"
#include "framework/system/ProgramNames.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"

namespace forms {

namespace {

constexpr ResType kPictType = 'PICT';
constexpr ResType kMaskType = 'MASK';

// Reads the number after the one-character mark: ":130" gives 130. The item must not be empty, as
// its size less one is taken unsigned. The digits are cut to 255 for the length byte, and the
// number is narrowed to 16 bits.
SInt16 ReferenceId(const std::string& item) {
  Str255 digits;
  const size_t n = std::min<size_t>(item.size() - 1, 255);
  digits[0] = UInt8(n);
  std::memcpy(digits + 1, item.data() + 1, n);
  SInt32 id = 0;
  StringToNum(digits, &id);
  return SInt16(id);
}

// The edges of one axis: `from` to `from + length` cut into `count` parts.
// Writes the start and end of part `index` (from 0).
void AxisPart(SInt64 from, SInt64 length, SInt64 count, SInt64 index, SInt64* start, SInt64* end) {
  // A remainder of exactly one pixel is dropped, so 10 over 3 gives three parts of 3. Other
  // remainders are spread by dividing what is left by the parts left: 11 over 3 gives 3, 4 and 4,
  // and part 1 runs from 3 to 7.
  if (length % count == 1) --length;
  SInt64 edge = from;
  SInt64 remaining = length;
  for (SInt64 i = 0; i < index; ++i) {
    const SInt64 step = remaining / (count - i);
    edge += step;
    remaining -= step;
  }
  *start = edge;
  *end = edge + remaining / (count - index);
}

// At least one pixel per cell keeps every part of AxisPart non-empty, and the test for positive
// counts keeps its divisions away from zero.
bool GridFits(const Rect& area, SInt32 columns, SInt32 rows) {
  const SInt64 width = SInt64(area.right) - area.left;
  const SInt64 height = SInt64(area.bottom) - area.top;
  return columns > 0 && rows > 0 && width >= columns && height >= rows;
}

}  // namespace

void ReadPictureVariable(VPictureButtonInfoBlock* block, VariableProvider* provider) {
  // Without a variable name the picture came from a resource, or there is none, and it is left
  // alone. With a name, it is cleared first, so a variable that no longer holds a picture leaves
  // null.
  if (block->pictureVariable[0] == 0) return;
  block->picture = nullptr;
  Str255 name;
  std::memcpy(name, block->pictureVariable, block->pictureVariable[0] + 1u);
  LangValue value;
  bool found = false;
  const StringPtr prefix = InterprocessNamePrefix();
  if (prefix[0] > 0 && name[0] > 0 && name[1] == prefix[1]) {
    // Takes the prefix character out of the local copy, as the lookup wants the bare name; the
    // block keeps the full name for the next read.
    std::memmove(name + 1, name + 2, name[0] - 1u);
    --name[0];
    found = GetTypedVariable(nullptr, kInterprocessScope, name, &value, nullptr, nullptr, nullptr);
  } else {
    // A local variable hides a process variable of the same name, because the second lookup runs
    // only if the first finds nothing.
    found = GetTypedVariable(provider, kLocalScope, name, &value, nullptr, nullptr, nullptr) ||
            GetTypedVariable(provider, kProcessScope, name, &value, nullptr, nullptr, nullptr);
  }
  if (found && value.type == kPictureType && value.handle != nullptr)
    block->picture = reinterpret_cast<PicHandle>(value.handle);
}

void ParsePictureFormat(VPictureButtonInfoBlock* block, ConstStr255Param format, bool menu,
                        VariableProvider* provider) {
  block->picture = nullptr;
  block->mask = nullptr;
  block->ticks = 0;
  // Set before the early return, so an empty format counts as parsed too, with no picture and no
  // mask.
  block->parsed = 1;
  if (format == nullptr || format[0] == 0) return;
  PictureButtonSpec spec;
  ParsePictureButtonSpec(format, &spec);
  block->columns = spec.Number(0);
  block->rows = spec.Number(1);
  // Clears the name left by an earlier format; otherwise ReadPictureVariable would later replace a
  // resource picture with that variable's.
  block->pictureVariable[0] = 0;
  const std::string reference = spec.Has(2) ? spec.items[2] : std::string();
  if (reference.size() >= 1 && (reference[0] == ':' || reference[0] == '?')) {
    const SInt16 id = ReferenceId(reference);
    if (reference[0] == ':') {
      // The current resource file is global state: it is switched for the two lookups and put back
      // afterwards. The mask shares the picture's number.
      const SInt16 saved = CurResFile();
      language::commands::UseCurrentResourceFile();
      block->picture = reinterpret_cast<PicHandle>(GetResource(kPictType, id));
      block->mask = GetResource(kMaskType, id);
      UseResFile(saved);
    } else {
      block->picture = reinterpret_cast<PicHandle>(GetPseudoResource(kPictType, id, false));
      block->mask = GetPseudoResource(kMaskType, id, false);
    }
  } else if (!reference.empty()) {
    Str255 name;
    const size_t n = std::min<size_t>(reference.size(), 255);
    name[0] = UInt8(n);
    std::memcpy(name + 1, reference.data(), n);
    NormalizeInterprocessName(name);
    // The stored name is cut to 31 characters, after normalizing, which may change its length.
    block->pictureVariable[0] = std::min<UInt8>(name[0], 31);
    std::memcpy(block->pictureVariable + 1, name + 1, block->pictureVariable[0]);
    ReadPictureVariable(block, provider);
  }
  // The items after the reference; an empty one keeps its field.
  auto keep = [&spec](size_t i, SInt32* field) {
    if (spec.Has(i) && !spec.items[i].empty()) *field = spec.Number(i);
  };
  // The item positions depend on the kind: the options are item 5 for a menu, after the two
  // margins, but item 3 for a button, where item 4 gives the ticks.
  if (menu) {
    keep(3, &block->horizontalMargin);
    keep(4, &block->verticalMargin);
    keep(5, &block->options);
  } else {
    keep(3, &block->options);
    keep(4, &block->ticks);
    block->ticks = std::max<SInt32>(block->ticks, 0);
  }
}

// Reads the frame from the picture's header: a 2-byte size, then top, left, bottom and right as
// big-endian words. The result is moved to the origin, so a frame from 10 to 110 becomes 0 to 100.
// Too short or empty pictures give an empty rectangle.
Rect PictureBounds(Handle picture) {
  Rect r{0, 0, 0, 0};
  if (picture == nullptr || *picture == nullptr || GetHandleSize(picture) < 10) return r;
  const auto* bytes = reinterpret_cast<const UInt8*>(*picture);
  const SInt32 top = SInt16(platform::ReadBE16(bytes + 2));
  const SInt32 left = SInt16(platform::ReadBE16(bytes + 4));
  const SInt32 bottom = SInt16(platform::ReadBE16(bytes + 6));
  const SInt32 right = SInt16(platform::ReadBE16(bytes + 8));
  if (bottom <= top || right <= left) return r;
  // Two 16-bit edges can lie up to 65535 apart, so the size is capped to fit a coordinate.
  r.bottom = SInt16(std::min<SInt32>(bottom - top, 32767));
  r.right = SInt16(std::min<SInt32>(right - left, 32767));
  return r;
}

bool HasUsableGrid(const VPictureButtonInfoBlock& block) {
  if (block.picture == nullptr) return false;
  return GridFits(PictureBounds(reinterpret_cast<Handle>(block.picture)), block.columns,
                  block.rows);
}

SInt32 PictureStepFrameCount(const VPictureButtonInfoBlock& block) {
  if (!HasUsableGrid(block)) return 0;
  SInt64 count = SInt64(block.columns) * block.rows;
  // A single cell counts as two frames before the options are applied. A grid of 4 by 2 with both
  // options set gives 8 - 1 - 1 = 6; the rollover frame is taken off only while more than two
  // remain.
  if (count == 1) ++count;
  if ((block.options & kPictureLastReserved) != 0) --count;
  if ((block.options & kPictureRollover) != 0 && count > 2) --count;
  return SInt32(std::clamp<SInt64>(count, 0, 0x7FFFFFFF));
}

SInt32 PictureAnimationFrameCount(const VPictureButtonInfoBlock& block) {
  if (!HasUsableGrid(block)) return 0;
  SInt64 count = SInt64(block.columns) * block.rows;
  if ((block.options & kPictureLastReserved) != 0) --count;
  if ((block.options & kPictureRollover) != 0) --count;
  // Unlike the step count, this never falls below 1 for a usable grid: one cell with both options
  // gives -1, raised to 1.
  return SInt32(std::clamp<SInt64>(count, 1, 0x7FFFFFFF));
}

// The cell is cleared first, so a false result leaves an empty rectangle. With 3 columns, n = 5
// gives column 1 and row 1, both counted from 0.
bool PictureCellRect(const Rect& area, SInt32 columns, SInt32 rows, SInt64 n, Rect* cell) {
  *cell = Rect{0, 0, 0, 0};
  if (!GridFits(area, columns, rows)) return false;
  if (n < 1 || n > SInt64(columns) * rows) return false;
  const SInt64 column = (n - 1) % columns;
  const SInt64 row = (n - 1) / columns;
  SInt64 left = 0, right = 0, top = 0, bottom = 0;
  AxisPart(area.left, SInt64(area.right) - area.left, columns, column, &left, &right);
  AxisPart(area.top, SInt64(area.bottom) - area.top, rows, row, &top, &bottom);
  *cell = Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
  return true;
}

SInt32 CellAtPoint(const Rect& area, SInt32 columns, SInt32 rows, SInt32 otherwise, Point point) {
  if (!GridFits(area, columns, rows)) return otherwise;
  // The right and bottom edges are outside, as in the half-open test on each cell, so a shared
  // edge belongs to just one cell.
  if (point.h < area.left || point.h >= area.right || point.v < area.top || point.v >= area.bottom)
    return otherwise;
  // One pass along each axis, the edges found as AxisPart finds them.
  auto find = [](SInt64 from, SInt64 length, SInt64 count, SInt64 at) -> SInt64 {
    if (length % count == 1) --length;
    SInt64 edge = from;
    SInt64 remaining = length;
    for (SInt64 i = 0; i < count; ++i) {
      const SInt64 step = remaining / (count - i);
      if (at >= edge && at < edge + step) return i;
      edge += step;
      remaining -= step;
    }
    return -1;
  };
  const SInt64 column = find(area.left, SInt64(area.right) - area.left, columns, point.h);
  const SInt64 row = find(area.top, SInt64(area.bottom) - area.top, rows, point.v);
  // The pixel a one-pixel remainder drops belongs to no cell.
  if (column < 0 || row < 0) return otherwise;
  // Reverses PictureCellRect: with 3 columns, row 1 and column 1 give 3 + 1 + 1 = 5.
  return SInt32(row * columns + column + 1);
}

}  // namespace forms
