// Colours: the standard tables, the nearest-entry search, the port's
// colours, pixel patterns and single pixels.
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/Memory.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/PortState.h"
#include "platform/draw/StandardColors.h"

namespace {

// Has a fixed-size body so the standard tables can be static data. StandardColorTable casts it to
// ColorTable, so the order and types of these fields must match that struct. ctSize holds the last
// index, one less than the number of entries.
struct StandardTableStorage {
  SInt32 ctSeed;
  SInt16 ctFlags;
  SInt16 ctSize;
  ColorSpec entries[256];
};

// Builds one table with its depth as the seed. In each one entry 0 is white and the last entry is
// black, and the unused tail of entries stays zero.
StandardTableStorage MakeStandardTable(SInt16 depth) {
  StandardTableStorage t{};
  t.ctSeed = depth;
  t.ctFlags = 0;
  auto set = [&](int i, UInt16 r, UInt16 g, UInt16 b) {
    t.entries[i] = ColorSpec{SInt16(i), RGBColor{r, g, b}};
  };
  switch (depth) {
    case 1:
      t.ctSize = 1;
      set(0, 0xFFFF, 0xFFFF, 0xFFFF);
      set(1, 0, 0, 0);
      break;
    case 2:
      t.ctSize = 3;
      set(0, 0xFFFF, 0xFFFF, 0xFFFF);
      set(1, 0xAAAA, 0xAAAA, 0xAAAA);
      set(2, 0x5555, 0x5555, 0x5555);
      set(3, 0, 0, 0);
      break;
    case 4: {
      t.ctSize = 15;
      const UInt16 c[16][3] = {
          {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0x0000}, {0xFFFF, 0x8888, 0x0000},
          {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x0000, 0x9999}, {0x4444, 0x0000, 0xAAAA},
          {0x0000, 0x0000, 0xDDDD}, {0x0000, 0xAAAA, 0xEEEE}, {0x0000, 0xBBBB, 0x0000},
          {0x0000, 0x6666, 0x1111}, {0x6666, 0x3333, 0x0000}, {0x9999, 0x7777, 0x5555},
          {0xCCCC, 0xCCCC, 0xCCCC}, {0x8888, 0x8888, 0x8888}, {0x4444, 0x4444, 0x4444},
          {0x0000, 0x0000, 0x0000}};
      for (int i = 0; i < 16; ++i) set(i, c[i][0], c[i][1], c[i][2]);
      break;
    }
    default: {
      t.ctSeed = 8;
      t.ctSize = 255;
      const UInt16 levels[6] = {0xFFFF, 0xCCCC, 0x9999, 0x6666, 0x3333, 0x0000};
      // The 6 x 6 x 6 cube runs with blue fastest, so an entry sits at 36r + 6g + b: pure red (r
      // 0, g 5, b 5) is 35. The cube's 216th colour, black, is held back by the 215 limit and goes
      // to entry 255 instead.
      int i = 0;
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            if (i < 215) {
              set(i, levels[r], levels[g], levels[b]);
              ++i;
            }
      // These are the multiples of 0x1111 that the cube levels skip, so the red, green, blue and
      // grey ramps repeat no cube colour. They fill 215 to 254, ten entries each.
      const UInt16 ramp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888,
                               0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
      for (int k = 0; k < 10; ++k) set(215 + k, ramp[k], 0, 0);
      for (int k = 0; k < 10; ++k) set(225 + k, 0, ramp[k], 0);
      for (int k = 0; k < 10; ++k) set(235 + k, 0, 0, ramp[k]);
      for (int k = 0; k < 10; ++k) set(245 + k, ramp[k], ramp[k], ramp[k]);
      set(255, 0, 0, 0);
      break;
    }
  }
  return t;
}

const StandardTableStorage& StandardStorage(SInt16 depth) {
  // Built once on first use and kept until the program ends, so references handed out stay valid.
  static const std::array<StandardTableStorage, 4> tables = {
      MakeStandardTable(1), MakeStandardTable(2), MakeStandardTable(4), MakeStandardTable(8)};
  switch (depth) {
    case 1: return tables[0];
    case 2: return tables[1];
    case 4: return tables[2];
    // Any depth other than 1, 2 or 4 gets the 8-bit table, 16 and 32 included.
    default: return tables[3];
  }
}

UInt8 gHiliteMode = 0xFF;

// Memo of nearest entries per table seed: the inverse table, filled as
// colours are asked for.
std::unordered_map<SInt32, std::unordered_map<UInt64, UInt16>>& InverseTables() {
  // The outer key is a table's ctSeed and the inner key a packed colour. Tables with equal seeds
  // share answers, so a table with different entries needs a seed of its own.
  static std::unordered_map<SInt32, std::unordered_map<UInt64, UInt16>> tables;
  return tables;
}

// Linear search by squared RGB distance. The comparison is strict, so the lowest index wins a tie
// or a duplicate entry.
UInt32 NearestIndexSlow(const ColorTable& table, const RGBColor& c) {
  UInt64 best = ~UInt64(0);
  UInt32 bestIndex = 0;
  const int count = int(table.ctSize) + 1;
  for (int i = 0; i < count; ++i) {
    const RGBColor& e = table.ctTable[i].rgb;
    const SInt64 dr = SInt64(e.red) - c.red;
    const SInt64 dg = SInt64(e.green) - c.green;
    const SInt64 db = SInt64(e.blue) - c.blue;
    // Black to white is 3 x 65535 squared, about 12.9 billion, which would overflow 32 bits.
    const UInt64 d = UInt64(dr * dr + dg * dg + db * db);
    if (d < best) {
      best = d;
      bestIndex = UInt32(i);
    }
  }
  return bestIndex;
}

// Repeats the five bits down through all sixteen so that both ends of the range are reached: 31
// gives 0xFFFF, 0 gives 0, and 16 gives 0x8421.
UInt16 Expand5(UInt32 c5) { return UInt16((c5 << 11) | (c5 << 6) | (c5 << 1) | (c5 >> 4)); }

}  // namespace

namespace platform::draw {

const ColorTable& StandardColorTable(SInt16 depth) {
  return *reinterpret_cast<const ColorTable*>(&StandardStorage(depth));
}

// An index past the end of the table gives black.
RGBColor StandardColor(SInt16 depth, UInt32 index) {
  const StandardTableStorage& t = StandardStorage(depth);
  return index <= UInt32(t.ctSize) ? t.entries[index].rgb : RGBColor{0, 0, 0};
}

UInt32 NearestIndex(const ColorTable& table, const RGBColor& c) {
  // Three 16-bit channels packed into 48 bits, so distinct colours cannot collide.
  const UInt64 key = (UInt64(c.red) << 32) | (UInt64(c.green) << 16) | c.blue;
  auto& memo = InverseTables()[table.ctSeed];
  auto it = memo.find(key);
  if (it != memo.end()) return it->second;
  const UInt32 index = NearestIndexSlow(table, c);
  // Bounded: a picture of many colours must not grow it without end.
  if (memo.size() > 65536) memo.clear();
  // The reference is still good after clear(), which empties only this seed's map. The index fits
  // in 16 bits because ctSize is itself a signed 16-bit value.
  memo.emplace(key, UInt16(index));
  return index;
}

// Both the handle and the pointer in it must be set for the view's own table to be used; otherwise
// the standard table of its depth stands in.
const ColorTable& TableOf(const PixelView& v) {
  if (v.table && *v.table) return **v.table;
  return StandardColorTable(v.depth);
}

// Direct depths keep the top bits of each channel, 8-8-8 at 32 bits and 5-5-5 at 16. For example
// {0xFFFF, 0x8000, 0} at 16 bits is 31, 16, 0, or 0x7E00. Other depths search the table.
UInt32 PixelOfColor(const PixelView& v, const RGBColor& c) {
  switch (v.depth) {
    case 32: return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
    case 16: return (UInt32(c.red >> 11) << 10) | (UInt32(c.green >> 11) << 5) | (c.blue >> 11);
    default: return NearestIndex(TableOf(v), c) & v.Mask();
  }
}

// The inverse of PixelOfColor, less the bits dropped there: at 32 bits 0x1234 is stored as 0x12
// and comes back as 0x1212, since multiplying by 257 repeats the byte.
RGBColor ColorOfPixel(const PixelView& v, UInt32 value) {
  switch (v.depth) {
    case 32:
      return RGBColor{UInt16(((value >> 16) & 0xFF) * 257), UInt16(((value >> 8) & 0xFF) * 257),
                      UInt16((value & 0xFF) * 257)};
    case 16:
      return RGBColor{Expand5((value >> 10) & 31), Expand5((value >> 5) & 31), Expand5(value & 31)};
    default: {
      const ColorTable& t = TableOf(v);
      // A pixel can hold a value beyond a short table; it reads as black rather than past the
      // entries.
      if (value > UInt32(t.ctSize)) return RGBColor{0, 0, 0};
      return t.ctTable[value].rgb;
    }
  }
}

RGBColor ClassicColor(SInt32 color) {
  switch (color) {
    case whiteColor: return RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor: return RGBColor{0xFFFF, 0xFFFF, 0};
    case magentaColor: return RGBColor{0xFFFF, 0, 0xFFFF};
    case redColor: return RGBColor{0xFFFF, 0, 0};
    case cyanColor: return RGBColor{0, 0xFFFF, 0xFFFF};
    case greenColor: return RGBColor{0, 0xFFFF, 0};
    case blueColor: return RGBColor{0, 0, 0xFFFF};
    default: return RGBColor{0, 0, 0};
  }
}

// Restores the highlight mode only; the remembered nearest entries are kept, as they depend on
// nothing but the table seed and the colour.
void ResetColorState() { gHiliteMode = 0xFF; }

}  // namespace platform::draw

using platform::draw::CurrentPort;

// The port stores the full RGB value, not a pixel. Without a current port the setters here do
// nothing.
void ForeColor(SInt32 color) {
  if (GrafPtr port = CurrentPort()) port->rgbFgColor = platform::draw::ClassicColor(color);
}

void BackColor(SInt32 color) {
  if (GrafPtr port = CurrentPort()) port->rgbBkColor = platform::draw::ClassicColor(color);
}

void RGBForeColor(const RGBColor* color) {
  if (GrafPtr port = CurrentPort(); port && color) port->rgbFgColor = *color;
}

void RGBBackColor(const RGBColor* color) {
  if (GrafPtr port = CurrentPort(); port && color) port->rgbBkColor = *color;
}

void GetForeColor(RGBColor* color) {
  if (!color) return;
  GrafPtr port = CurrentPort();
  *color = port ? port->rgbFgColor : RGBColor{0, 0, 0};
}

// Without a port the background reads as white, where the foreground and the op colour read as
// black.
void GetBackColor(RGBColor* color) {
  if (!color) return;
  GrafPtr port = CurrentPort();
  *color = port ? port->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void OpColor(const RGBColor* color) {
  if (GrafPtr port = CurrentPort(); port && color) port->rgbOpColor = *color;
}

void GetOpColor(RGBColor* color) {
  if (!color) return;
  GrafPtr port = CurrentPort();
  *color = port ? port->rgbOpColor : RGBColor{0, 0, 0};
}

void HiliteColor(const RGBColor* color) {
  if (GrafPtr port = CurrentPort(); port && color) {
    port->rgbHiliteColor = *color;
    // Marks the colour as the port's own; until then GetHiliteColor answers with the system
    // colour.
    port->ownHilite = true;
  }
}

void GetHiliteColor(RGBColor* color) {
  if (!color) return;
  GrafPtr port = CurrentPort();
  *color = port && port->ownHilite ? port->rgbHiliteColor : platform::draw::kSystemHiliteColor;
}

UInt8 LMGetHiliteMode() { return gHiliteMode; }
void LMSetHiliteMode(UInt8 value) { gHiliteMode = value; }

void LMGetHiliteRGB(RGBColor* color) {
  if (color) *color = platform::draw::kSystemHiliteColor;
}

// IDs 1, 2, 4 and 8 give the standard table of that depth, and 33, 34, 36 and 40 the grey one. Any
// other ID, or a failed allocation, gives null. The result is a fresh copy that the caller
// releases with DisposeCTable.
CTabHandle GetCTable(SInt16 ctID) {
  SInt16 depth = ctID;
  const bool grey = ctID > 32;
  if (grey) depth = SInt16(ctID - 32);
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return nullptr;
  const ColorTable& std = platform::draw::StandardColorTable(depth);
  const Size count = Size(std.ctSize) + 1;
  // The 8 bytes are the header before the entries: a 4-byte seed and two 2-byte fields.
  Handle h = NewHandle(Size(8 + count * Size(sizeof(ColorSpec))));
  if (!h) return nullptr;
  auto* t = reinterpret_cast<ColorTable*>(*h);
  t->ctSeed = std.ctSeed;
  t->ctFlags = 0;
  t->ctSize = std.ctSize;
  for (Size i = 0; i < count; ++i) {
    t->ctTable[i] = std.ctTable[i];
    // The step divides exactly at each depth, so the last entry is true black: ID 34 has 4
    // entries, a step of 0x5555, and levels 0xFFFF, 0xAAAA, 0x5555 and 0.
    if (grey) {
      // Greys from white to black, evenly spaced.
      const UInt16 level = UInt16(0xFFFF - (0xFFFF / (count - 1)) * i);
      t->ctTable[i].rgb = RGBColor{level, level, level};
    }
  }
  // A grey table is not the standard one: its own seed.
  if (grey) t->ctSeed = 1000 + ctID;
  return reinterpret_cast<CTabHandle>(h);
}

void DisposeCTable(CTabHandle cTable) {
  if (cTable) DisposeHandle(reinterpret_cast<Handle>(cTable));
}

// Returns 0 when there is no colour, no view or a direct view, so 0 does not prove that a match
// was found.
SInt32 Color2Index(const RGBColor* myColor) {
  platform::draw::PixelView v;
  if (!myColor || !platform::draw::ViewOfPort(CurrentPort(), &v) || v.Direct()) return 0;
  return SInt32(platform::draw::NearestIndex(platform::draw::TableOf(v), *myColor));
}

void Index2Color(SInt32 index, RGBColor* aColor) {
  if (!aColor) return;
  platform::draw::PixelView v;
  // With no indexed view to consult, the low byte of the index picks from the standard 8-bit
  // table, so 256 wraps to entry 0, white.
  if (!platform::draw::ViewOfPort(CurrentPort(), &v) || v.Direct()) {
    *aColor = platform::draw::StandardColor(8, UInt32(index) & 0xFF);
    return;
  }
  *aColor = platform::draw::ColorOfPixel(v, UInt32(index) & v.Mask());
}

void GetCPixel(SInt16 h, SInt16 v, RGBColor* cPix) {
  if (!cPix) return;
  *cPix = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  platform::draw::PixelView view;
  if (!platform::draw::ViewOfPort(CurrentPort(), &view)) return;
  // Port coordinates become offsets into the pixels by taking off the bounds' origin: with a left
  // of -10, h = 5 is column 15. A point outside leaves the white set above.
  const SInt32 x = SInt32(h) - view.bounds.left;
  const SInt32 y = SInt32(v) - view.bounds.top;
  if (x < 0 || y < 0 || x >= view.Width() || y >= view.Height()) return;
  *cPix = platform::draw::ColorOfPixel(view, platform::draw::ReadPixel(view, x, y));
}

void SetCPixel(SInt16 h, SInt16 v, const RGBColor* cPix) {
  GrafPtr port = CurrentPort();
  platform::draw::PixelView view;
  if (!cPix || !platform::draw::ViewOfPort(port, &view)) return;
  // Through the clip, as every drawing is.
  const Point pt{v, h};
  if (!PtInRgn(pt, port->clip)) return;
  const Rect portRect = platform::draw::PortRect(port);
  if (!PtInRect(pt, &portRect)) return;
  if (port->visRgn && !PtInRgn(pt, port->visRgn)) return;
  const SInt32 x = SInt32(h) - view.bounds.left;
  const SInt32 y = SInt32(v) - view.bounds.top;
  // The regions and the port rectangle do not by themselves bound the pixel memory, so the offsets
  // are checked once more before writing.
  if (x < 0 || y < 0 || x >= view.Width() || y >= view.Height()) return;
  platform::draw::WritePixel(view, x, y, platform::draw::PixelOfColor(view, *cPix));
}

PixPatHandle NewPixPat() {
  // Cleared memory leaves patMap and patData null, which the dispose, copy and fill routines test
  // before freeing.
  Handle h = NewHandleClear(Size(sizeof(PixPat)));
  if (!h) return nullptr;
  auto pp = reinterpret_cast<PixPatHandle>(h);
  (**pp).patType = kOldPixPat;
  return pp;
}

// Detaches the pattern from the current port only; any other port using it must let go of it
// first. The map and data go before the block that holds their handles.
void DisposePixPat(PixPatHandle pp) {
  if (!pp) return;
  if (GrafPtr port = CurrentPort()) {
    if (port->pnPixPat == pp) port->pnPixPat = nullptr;
    if (port->bkPixPat == pp) port->bkPixPat = nullptr;
  }
  if ((**pp).patMap) platform::draw::DisposePixelMap((**pp).patMap);
  if ((**pp).patData) DisposeHandle((**pp).patData);
  DisposeHandle(reinterpret_cast<Handle>(pp));
}

void CopyPixPat(PixPatHandle src, PixPatHandle dst) {
  // Copying a pattern onto itself must stop here, because the next step frees the destination's
  // map and data.
  if (!src || !dst || src == dst) return;
  if ((**dst).patMap) platform::draw::DisposePixelMap((**dst).patMap);
  if ((**dst).patData) DisposeHandle((**dst).patData);
  (**dst) = (**src);
  (**dst).patMap = nullptr;
  (**dst).patData = nullptr;
  // The struct assignment brought over the source's handles, so they were nulled to keep two
  // patterns from owning one map. The pixels now get a map of their own; if that cannot be made,
  // patMap stays null.
  if ((**src).patMap) {
    const PixMap& m = **(**src).patMap;
    PixMapHandle copy = platform::draw::NewPixelMap(m.bounds, m.pixelSize, m.pmTable);
    if (copy) {
      // The mask strips the flag bits from rowBytes to leave the row length. A single copy works
      // only while the new map has the same row length as the source.
      const SInt64 bytes = SInt64(m.rowBytes & kRowBytesMask) * (m.bounds.bottom - m.bounds.top);
      std::memcpy((**copy).baseAddr, m.baseAddr, size_t(bytes));
    }
    (**dst).patMap = copy;
  }
}

void MakeRGBPat(PixPatHandle pp, const RGBColor* color) {
  if (!pp || !color) return;
  // A full-colour pattern of one 8 x 8 tile at 32 bits of the colour.
  if ((**pp).patMap) platform::draw::DisposePixelMap((**pp).patMap);
  const Rect bounds{0, 0, 8, 8};
  PixMapHandle pm = platform::draw::NewPixelMap(bounds, 32, nullptr);
  (**pp).patMap = pm;
  // On failure the old map is already gone, patMap is null and patType keeps its former value.
  if (!pm) return;
  (**pp).patType = kFullColorPixPat;
  platform::draw::PixelView v;
  platform::draw::ViewOfBits(reinterpret_cast<const BitMap*>(*pm), &v);
  // At 32 bits the value comes straight from the channels, so the map needs no colour table.
  const UInt32 value = platform::draw::PixelOfColor(v, *color);
  for (SInt32 y = 0; y < 8; ++y)
    for (SInt32 x = 0; x < 8; ++x) platform::draw::WritePixel(v, x, y, value);
  std::memset((**pp).pat1Data.pat, 0xFF, 8);
}
