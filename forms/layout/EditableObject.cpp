/*
 * Holds the shared part of fields and variables, text objects with a font, a format, options and
 * an optional extra record, and converts them between compact blocks, layout chunks and form
 * records. A chunk reader first takes font, colours and any waiting extra record from the read
 * state, then a fixed head, then a tail that may end early, and last repairs values that no longer
 * fit. A writer sends those state chunks ahead of the object's own chunk. Handles belong to the
 * object, so clones and records get copies of them.
 */
#include "forms/layout/EditableObject.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/LayoutObjectIFF.h"
#include "forms/layout/ObjectExtraChunks.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/VString.h"
#include "framework/system/ProgramNames.h"
#include "framework/system/StringLists.h"
#include "framework/system/StructureHelpers.h"
#include "framework/system/StyleSheets.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ProcessContextTable.h"

namespace forms {

namespace {

constexpr Size kEditableFontEntryBytes = 64;
// The dialect a new field or variable record holds (NewFieldObjectRecord):
// the compact items carry none.
constexpr SInt32 kCompactBlockDialect = -2;

SInt16 ScrollBarWidth() {
  auto width = GetLayoutObjectHooks().scrollBarWidth;
  return width != nullptr ? width() : SInt16(16);
}

// Pins to the 16-bit range instead of wrapping: 32760 plus a 16-pixel scroll bar gives 32767,
// where a plain cast would turn it into a negative coordinate.
SInt16 PinnedCoordinate(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

}  // namespace

EditableObject::EditableObject(Layout* layout) : LayoutObject(layout) {}

// Written out by hand because the extra record is an owned handle: sharing it would make two
// destructors dispose of the same memory. A field added to the class must be added here too, or
// Clone and the working copy in FieldObject::WriteChunks will lose it.
EditableObject::EditableObject(const EditableObject& other)
    : LayoutObject(other),
      font(other.font),
      face(other.face),
      size(other.size),
      justification(other.justification),
      textStyle(other.textStyle),
      lineHeight(other.lineHeight),
      entryOption(other.entryOption),
      flagA(other.flagA),
      flagB(other.flagB),
      draggable(other.draggable),
      droppable(other.droppable),
      verticalScrollBar(other.verticalScrollBar),
      displayOption(other.displayOption),
      horizontalScrollBar(other.horizontalScrollBar),
      optionC(other.optionC),
      optionD(other.optionD),
      methodId(other.methodId),
      auxValue(other.auxValue),
      optionWordA(other.optionWordA),
      optionWordB(other.optionWordB),
      optionWordC(other.optionWordC),
      eventMask(other.eventMask),
      formatValue(other.formatValue),
      backgroundOption(other.backgroundOption),
      lastOption(other.lastOption),
      extraAttributes_(CopyOwnedHandle(other.extraAttributes_)) {
  // Copies the length byte and the text only; bytes past the format's length carry no meaning.
  std::memcpy(format_, other.format_, size_t(other.format_[0]) + 1);
}

EditableObject::~EditableObject() {
  if (extraAttributes_ != nullptr) DisposeHandle(extraAttributes_);
}

void EditableObject::GetRect(Rect* out) const {
  *out = Bounds();
  // Scroll bars lie outside Bounds, so the covered area grows to the right and downward. With bars
  // 16 wide, bounds ending at right 200 give 216. Chunks store Bounds, not this rectangle.
  if (verticalScrollBar != 0) out->right = PinnedCoordinate(SInt32(out->right) + ScrollBarWidth());
  if (horizontalScrollBar != 0)
    out->bottom = PinnedCoordinate(SInt32(out->bottom) + ScrollBarWidth());
}

void EditableObject::GetEffectiveFont(SInt16* fontOut, SInt16* sizeOut, SInt16* faceOut) const {
  *fontOut = font;
  *sizeOut = size;
  *faceOut = face;
  // Without a style the object's own values, already stored in the results, stand. With one, the
  // style decides font and size, while the object's own face bits are added to the style's face.
  if (textStyle < 0) return;
  Style styleFace = 0;
  GetStyleSheetFont(textStyle, fontOut, sizeOut, &styleFace);
  *faceOut = SInt16(styleFace | face);
}

void EditableObject::GetTextMetrics(SInt16* lineHeightOut, SInt16* baseline) const {
  SInt16 f = 0, s = 0, st = 0;
  GetEffectiveFont(&f, &s, &st);
  // The line height adds ascent, descent and leading, and the baseline leaves out the descent:
  // values of 9, 3 and 1 give a height of 13 and a baseline of 10.
  FontInfo info{};
  platform::FontMetricsFor(f, s, Style(st), &info);
  *lineHeightOut = SInt16(info.ascent + info.descent + info.leading);
  *baseline = SInt16(info.ascent + info.leading);
}

SInt16 EditableObject::MeasureLineHeight() const {
  SInt16 height = 0, baseline = 0;
  GetTextMetrics(&height, &baseline);
  return height;
}

void EditableObject::RemapFont(const UInt8* table, Size tableBytes) {
  // An object with a style is skipped, since its font comes from the style sheet. The table needs
  // at least its two-byte count.
  if (textStyle >= 0 || table == nullptr || tableBytes < 2) return;
  const Size count = platform::ReadBE16(table);
  // The stored count is not relied on alone: it is limited to the entries that fit. A table of 130
  // bytes holds (130 - 2) / 64 = 2 entries, even when its count says 5.
  const Size fit = (tableBytes - 2) / kEditableFontEntryBytes;
  for (Size i = 0; i < std::min(count, fit); ++i) {
    const UInt8* entry = table + 2 + i * kEditableFontEntryBytes;
    // An entry starts with the old font number and has the new one at byte 62. The search stops at
    // the first match, otherwise a later entry could map the new number a second time.
    if (SInt16(platform::ReadBE16(entry)) == font) {
      font = SInt16(platform::ReadBE16(entry + 62));
      return;
    }
  }
}

SInt32 EditableObject::GetFillPattern(UInt8 pattern[8], UInt8* filled) const {
  // These objects have no pattern of their own. The only fill choice is backgroundOption, whose
  // sense is reversed: 0 means filled. SetFillPattern ignores the pattern for the same reason.
  std::memset(pattern, 0, 8);  // white
  *filled = backgroundOption != 0 ? 0 : 1;
  return 1;
}

void EditableObject::SetFillPattern(const UInt8[8], UInt8 filled) {
  backgroundOption = filled != 0 ? 0 : 1;
}

void EditableObject::SetTextFace(SInt16 faceIn, SInt16 mask) {
  // Only bits within the mask change: face 1 with faceIn 2 and mask 2 becomes 3. The style stays
  // attached, unlike in SetFont, because GetEffectiveFont combines these bits with the style's.
  face = SInt16((face & ~mask) | (faceIn & mask));
}
void EditableObject::SetFont(SInt16 fontIn) {
  font = fontIn;
  // A font chosen directly must detach the style, or GetEffectiveFont would go on returning the
  // style's font. The size and justification setters do the same.
  textStyle = -1;
}
void EditableObject::SetTextSize(SInt16 sizeIn) {
  size = sizeIn;
  textStyle = -1;
}
void EditableObject::SetJustification(SInt16 value) {
  justification = value;
  textStyle = -1;
}

void EditableObject::SetTextStyle(SInt16 styleId) {
  if (textStyle < 0) lineHeight = MeasureLineHeight();
  textStyle = styleId;
  if (styleId >= 0) {
    // The style's font and size are also copied into the object's own fields, so they remain as
    // its values when a later SetFont or SetTextSize detaches the style. The face is not copied;
    // it is combined when needed.
    GetStyleSheetFont(styleId, &font, &size, nullptr);
    lineHeight = GetStyleSheetLineHeight(styleId);
  }
}

void EditableObject::ScaleRect(SInt16 percent, bool scaleSize) {
  LayoutObject::ScaleRect(percent, scaleSize);
  // A style fixes the size, so only a size of the object's own is scaled. The division drops the
  // fraction: 12 at 150 percent gives 18, and 9 gives 13.
  if (textStyle < 0) size = PinnedCoordinate(SInt64(size) * percent / 100);
}

// ---- The extra record.

namespace {

// The object's record, made when it has none; null when memory is short.
Handle EnsureExtra(Handle* extra) {
  if (*extra == nullptr) *extra = NewObjectExtraRecord();
  return *extra;
}

SInt16 ExtraWord(Handle extra, Size at) {
  // Returns -1 when there is no record or it is too short, so callers cannot tell a missing record
  // from a stored -1. The words are big-endian on every platform.
  if (extra == nullptr || *extra == nullptr || GetHandleSize(extra) < kObjectExtraRecordBytes)
    return -1;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*extra) + at));
}

void SetExtraWord(Handle extra, Size at, SInt16 value) {
  platform::WriteBE16(reinterpret_cast<UInt8*>(*extra) + at, UInt16(value));
}

}  // namespace

void EditableObject::SetEntryFilter(const VString& filter) {
  // When memory is short the setter leaves without a word and the object stays as it was; the
  // other setters of the extra record behave alike.
  if (EnsureExtra(&extraAttributes_) == nullptr) return;
  Str255 text;
  filter.ToPString(text, 255, kCharSetMacRoman);
  (void)SetExtraFilter(extraAttributes_, text);
}

void EditableObject::SetExtraId(SInt16 id) {
  if (EnsureExtra(&extraAttributes_) == nullptr) return;
  // The id and its flag byte are a pair: -1 clears the flag and any other id sets it. GetExtraId
  // reports an id only when both agree.
  SetExtraWord(extraAttributes_, kExtraIdAt, id);
  (*extraAttributes_)[kExtraIdFlagAt] = id != -1 ? 1 : 0;
}

void EditableObject::SetExtraValueA(SInt16 value) {
  if (EnsureExtra(&extraAttributes_) != nullptr)
    SetExtraWord(extraAttributes_, kExtraValueAAt, value);
}

void EditableObject::SetExtraValueB(SInt16 value) {
  if (EnsureExtra(&extraAttributes_) != nullptr)
    SetExtraWord(extraAttributes_, kExtraValueBAt, value);
}

bool EditableObject::GetEntryFilter(VString& out) const {
  Str255 filter;
  GetExtraFilter(extraAttributes_, filter);
  out.FromPString(filter);
  // The text is set in either case; a false result means that the filter is empty.
  return filter[0] != 0;
}

SInt16 EditableObject::GetExtraId() const {
  // The order of the two tests matters. ExtraWord gives -1 for a null or short record, and that
  // stops the second test from reading the flag through a handle that is not usable.
  if (ExtraWord(extraAttributes_, kExtraIdAt) == -1 || (*extraAttributes_)[kExtraIdFlagAt] == 0)
    return -1;
  return ExtraWord(extraAttributes_, kExtraIdAt);
}
SInt16 EditableObject::GetExtraValueA() const {
  return ExtraWord(extraAttributes_, kExtraValueAAt);
}
SInt16 EditableObject::GetExtraValueB() const {
  return ExtraWord(extraAttributes_, kExtraValueBAt);
}

void EditableObject::GetTextStyle(SInt16* styleId) const { *styleId = textStyle; }
void EditableObject::SetEventMask(UInt32 low, UInt32 high) { eventMask = {low, high}; }
void EditableObject::GetEventMask(UInt32* low, UInt32* high) const {
  *low = eventMask.low;
  *high = eventMask.high;
}
void EditableObject::GetOptionWords(SInt16* a, SInt16* b, SInt16* c) const {
  *a = optionWordA;
  *b = optionWordB;
  *c = optionWordC;
}
void EditableObject::SetOptionWords(SInt16 a, SInt16 b, SInt16 c) {
  optionWordA = a;
  optionWordB = b;
  optionWordC = c;
}
void EditableObject::AdoptExtraRecord(Handle record) { SetExtraRecord(record); }
bool EditableObject::HasEditableData() const { return true; }

void EditableObject::SetExtraRecord(Handle record) {
  // The object takes over the record, and its destructor disposes of it, so a caller must not
  // dispose of it as well. Passing the handle already held is allowed: the comparison keeps it
  // from being freed just before it is stored again.
  if (extraAttributes_ != nullptr && extraAttributes_ != record) DisposeHandle(extraAttributes_);
  extraAttributes_ = record;
  DisposeObjectExtraIfDefault(&extraAttributes_);
}

// ---- The format.

void EditableObject::GetFormat(Str255 out) const {
  std::memcpy(out, format_, size_t(format_[0]) + 1);
}
void EditableObject::SetFormat(ConstStr255Param format) {
  std::memcpy(format_, format, size_t(format[0]) + 1);
}

namespace {

std::vector<std::string> FormatItems(ConstStr255Param format) {
  std::vector<std::string> items;
  // An empty format has no items, but a format with any text has one more item than it has
  // semicolons: "a;;b" gives "a", "" and "b", and "a;" gives "a" and an empty item.
  if (format[0] == 0) return items;
  std::string text(reinterpret_cast<const char*>(format + 1), format[0]);
  size_t from = 0;
  for (;;) {
    const size_t semi = text.find(';', from);
    items.push_back(text.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return items;
}

void JoinFormatItems(const std::vector<std::string>& items, Str255 out) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != 0) text += ';';
    text += items[i];
  }
  // A joined text that is too long is cut at the limit, which may fall inside an item, so the last
  // items can be lost.
  out[0] = UInt8(std::min<size_t>(text.size(), kLayoutFormatLimit));
  std::memcpy(out + 1, text.data(), out[0]);
}

}  // namespace

void EditableObject::SetFormatItem(SInt16 index, ConstStr255Param item) {
  if (index < 1) return;
  std::vector<std::string> items = FormatItems(format_);
  // Items are counted from 1, and missing ones before the index are added empty: setting item 3 of
  // "a" to "x" gives "a;;x".
  if (items.size() < size_t(index)) items.resize(size_t(index));
  items[size_t(index) - 1] = std::string(reinterpret_cast<const char*>(item + 1), item[0]);
  JoinFormatItems(items, format_);
}

// ---- Chunks.

UInt8 EditableObject::FlagsByte() const {
  // The bit values must match SetFlagsByte. For example, flagA and draggable alone give 1 + 4 = 5.
  return UInt8((flagA ? 1 : 0) | (flagB ? 2 : 0) | (draggable ? 4 : 0) | (droppable ? 8 : 0));
}

void EditableObject::SetFlagsByte(UInt8 flags) {
  flagA = flags & 1;
  flagB = (flags >> 1) & 1;
  draggable = (flags >> 2) & 1;
  droppable = (flags >> 3) & 1;
}

SInt32 EditableObject::ReadEditableHead(ChunkBodyReader& in) {
  Rect r;
  // Everything up to the end of the format is required, so running out of data in this method is
  // damage. The tails that fields and variables read after it may stop early.
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  SetRect(r);
  // Bytes 8 and 9 are two bytes in either order.
  if (!in.Byte(&entryOption) || !in.Byte(&displayOption) || !in.Word(&auxValue) ||
      !in.Word(&optionWordA) || !in.Word(&methodId))
    return kLayoutChunkDamaged;
  Str255 format;
  if (in.PString(format, kLayoutFormatLimit) != kLayoutChunkOk) return kLayoutChunkDamaged;
  // The length byte and the text together take an even number of bytes. "abc" uses 4 and needs no
  // pad, "ab" uses 3 and has one pad byte, which must be consumed or every later value would be
  // read one byte off.
  if ((format[0] + 1) % 2 != 0) {
    UInt8 pad = 0;
    if (!in.Byte(&pad)) return kLayoutChunkDamaged;
  }
  SetFormat(format);
  return kLayoutChunkOk;
}

void EditableObject::WriteEditableHead(ChunkBodyWriter& out) const {
  // Bounds is written and not GetRect. The scroll bars would otherwise be added to the stored
  // rectangle, and the object would grow each time it was saved and read.
  WriteChunkRect(out, Bounds());
  out.Byte(entryOption);
  out.Byte(displayOption);
  out.Word(auxValue);
  out.Word(optionWordA);
  out.Word(methodId);
  out.PString(format_, kLayoutFormatLimit);
  if ((format_[0] + 1) % 2 != 0) out.Byte(0);
}

void EditableObject::TakeReadState(const LayoutReadState& state) {
  SetColors(state.draw.foreColor, state.draw.backColor);
  font = state.font.font;
  size = state.font.size;
  // A stored justification of 10 is taken as 0; other values pass unchanged.
  justification = state.font.justification == 10 ? SInt16(0) : state.font.justification;
  face = state.font.face;
  textStyle = state.font.textStyle;
  // Ownership passes from the read state to this object. The state's handle is cleared first, so
  // the next object cannot take the same record and dispose of it again.
  if (state.waitingExtraRecord != nullptr) {
    Handle record = state.waitingExtraRecord;
    state.waitingExtraRecord = nullptr;
    SetExtraRecord(record);
  }
  // This must follow the font assignments above, which it measures. It is the height in force now;
  // the one saved in the stream stays in state.font.lineHeight, and the chunk readers compare the
  // two to decide on resizing.
  lineHeight = textStyle >= 0 ? GetStyleSheetLineHeight(textStyle) : MeasureLineHeight();
}

LayoutFontState EditableObject::FontAttributes() const {
  LayoutFontState f;
  f.font = font;
  f.size = size;
  f.justification = justification;
  f.face = face;
  f.textStyle = textStyle;
  // The line height only matters with a style (it rescales the object when
  // the style's font changed since).
  f.lineHeight = textStyle >= 0 ? lineHeight : SInt16(-1);
  return f;
}

LayoutDrawState EditableObject::DrawAttributes(const LayoutWriteState& state) const {
  // Starting from the last values written means only the two colours can differ, so patterns and
  // pen, which these objects do not use, never cause a change of draw state.
  LayoutDrawState draw = state.lastDraw;
  draw.foreColor = GetForeColor();
  draw.backColor = GetBackColor();
  return draw;
}

SInt32 EditableObject::WriteStateChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  // All of these go out before the object's own chunk, because TakeReadState expects colours, font
  // and the waiting extra record to be in the state when the object is read.
  if (SInt32 err = state.PutDraw(sink, DrawAttributes(state)); err != kLayoutChunkOk) return err;
  if (SInt32 err = state.PutFont(sink, FontAttributes()); err != kLayoutChunkOk) return err;
  if (extraAttributes_ == nullptr) return kLayoutChunkOk;
  return sink.PutChunk(MakeOSType("SATT"), WriteExtraChunkBody(extraAttributes_, sink.Order()));
}

void EditableObject::RescaleBottom(SInt16 stored, SInt16 current) {
  // Also guards the division below. The top stays fixed and the height follows the line height: an
  // object 24 high, saved at 12 and now at 15, becomes 24 / 12 * 15 = 30 high.
  if (stored <= 0) return;  // nothing to scale from
  Rect r = Bounds();
  const double height = double(r.bottom) - r.top;
  r.bottom = PinnedCoordinate(SInt64(r.top) + SInt64(current * (height / stored)));
  SetRect(r);
}

namespace {

// The tail of a chunk after the first event word, shared by fields and
// variables: each reader step answers false once the chunk has ended.
bool ReadFullMask(ChunkBodyReader& in, LayoutEventMask* mask, SInt32* err) {
  SInt32 count = 0;
  if (!in.Long(&count)) return false;
  // A negative length or one past the chunk's end is damage and is reported through err. A false
  // result with err still kLayoutChunkOk only means that the chunk ended.
  if (count < 0 || !in.HasLeft(Size(count))) {
    *err = kLayoutChunkDamaged;
    return false;
  }
  // With 8 bytes or more the first two longs replace the mask and the rest is skipped. A shorter
  // mask is skipped whole, which leaves the low word that the caller read earlier.
  if (count >= 8) {
    SInt32 low = 0, high = 0;
    (void)in.Long(&low);
    (void)in.Long(&high);
    *mask = {UInt32(low), UInt32(high)};
    (void)in.Take(Size(count - 8));
  } else {
    (void)in.Take(Size(count));
  }
  return true;
}

// The option pair word: optionWordB and C, written only when all three
// option words are set.
SInt32 OptionPairWord(SInt16 a, SInt16 b, SInt16 c) {
  // Zero stands for no pair, so it is the result when any of the words is 0. Otherwise b fills the
  // high half and c the low: 1 and 2 give 0x00010002.
  if (a == 0 || b == 0 || c == 0) return 0;
  return SInt32(UInt32(UInt16(b)) << 16 | UInt16(c));
}

void TakeOptionPair(SInt32 pair, SInt16* b, SInt16* c) {
  // A pair is taken only when it is not 0 and the process's form compatibility is on; in other
  // cases the two words keep their values.
  if (pair == 0 || !shell::ProcessFormCompatibility()) return;
  *b = SInt16(UInt32(pair) >> 16);
  *c = SInt16(pair & 0xFFFF);
}

void WriteFullMask(ChunkBodyWriter& out, const LayoutEventMask& mask) {
  out.Long(8);
  out.Long(SInt32(mask.low));
  out.Long(SInt32(mask.high));
}

}  // namespace

// ---- Compact blocks.

SInt32 EditableObject::ReadBlockFormat(const UInt8* data, SInt32 at, SInt32 sizeIn) {
  if (at >= sizeIn) return -1;
  const UInt8 length = data[at];
  // Returns -1 when the length byte or the text does not fit in the block, and leaves the old
  // format in place.
  if (at + 1 + length > sizeIn) return -1;
  Str255 format;
  format[0] = length;
  std::memcpy(format + 1, data + at + 1, length);
  // A one-character format from 16 to 31 is brought down to 0 to 15: 18 becomes 2.
  if (length == 1 && format[1] >= 16 && format[1] <= 31) format[1] &= 0x0F;
  SetFormat(format);
  // The next offset counts the length byte and rounds up to even: a text of 2 characters takes 4
  // bytes, one of 3 also 4. The minimum allows for a block that ends without its pad byte.
  return std::min(sizeIn, at + (1 + length + 1) / 2 * 2);
}

SInt32 EditableObject::ReadBlockTail(const UInt8* data, SInt32 at, SInt32 sizeIn) {
  const SInt32 start = at;
  if (at + 2 > sizeIn) return 0;
  // The tail has two optional parts: a word of -2 followed by optionWordA, and then a marker word
  // that is nonzero when an extra block follows. The words -2, 5, 0 set optionWordA to 5 and use 6
  // bytes.
  if (SInt16(platform::ReadBE16(data + at)) == -2) {
    if (at + 4 > sizeIn) return -1;
    optionWordA = SInt16(platform::ReadBE16(data + at + 2));
    at += 4;
  }
  // Ending before the marker is not an error; the result is what was used so far. Only a part that
  // has begun and is cut off gives -1.
  if (at + 2 > sizeIn) return at - start;
  const SInt16 marker = SInt16(platform::ReadBE16(data + at));
  at += 2;
  if (marker == 0) return at - start;
  Handle extra = nullptr;
  const SInt32 used = ReadExtraBlock(data + at, sizeIn - at, &extra);
  if (used < 0) return -1;
  SetExtraRecord(extra);
  return at + used - start;
}

// ---- Records.

Handle EditableObject::CopyExtraForRecord(bool emptyDigitFilter) const {
  Handle copy = CopyOwnedHandle(extraAttributes_);
  // Scroll bars reach a form record through the extra record, so an object that has bars but no
  // extra record gets a new one here. The caller receives a separate handle, never the object's
  // own.
  if (copy == nullptr && (verticalScrollBar != 0 || horizontalScrollBar != 0))
    copy = NewObjectExtraRecord();
  if (copy == nullptr) return nullptr;
  if (GetHandleSize(copy) < kObjectExtraRecordBytes) {
    DisposeHandle(copy);
    return nullptr;
  }
  UInt8* p = reinterpret_cast<UInt8*>(*copy);
  p[kExtraVerticalBarAt] = verticalScrollBar;
  p[kExtraHorizontalBarAt] = horizontalScrollBar;
  if (emptyDigitFilter) {
    Str255 filter;
    GetExtraFilter(copy, filter);
    static const UInt8 kDigitsOnly[] = {7, '&', '"', '0', '-', '9', '"', 0};
    // Matches the filter &"0-9" exactly, six characters, and empties it in the copy only; the
    // object's filter is left for writing.
    if (filter[0] == 6 && std::memcmp(filter + 1, kDigitsOnly + 1, 6) == 0) {
      const UInt8 empty[1] = {0};
      (void)SetExtraFilter(copy, empty);
    }
  }
  return copy;
}

void* EditableObject::MakeDragProperties() const {
  if (draggable == 0 && droppable == 0) return nullptr;
  const auto& make = GetLayoutObjectHooks().makeDragProperties;
  return make != nullptr ? make(draggable != 0, droppable != 0) : nullptr;
}

namespace {

// The format of a record: a ":list,item" reference becomes the string.
void ResolvedFormat(ConstStr255Param format, bool resolve, Str255 out) {
  std::memcpy(out, format, size_t(format[0]) + 1);
  if (resolve && out[0] > 0 && out[1] == ':') language::ResolveStringRef(out);
}

// Predefined format texts of a one-character format.
bool PredefinedFormat(SInt16 list, SInt16 item, VString& out) {
  Str255 text;
  GetIndStringText(text, list, item);
  out.FromPString(text);
  return true;
}

}  // namespace

// ---- Fields.

UInt8 FieldObject::GetRecordKind() const { return kFieldObject; }
LayoutObject* FieldObject::Clone() const { return new FieldObject(*this); }

SInt16 FieldObject::EffectiveTable() const {
  // Table 0 means the table of the form. Without a layout the result stays 0, which TableOf turns
  // into null, so callers must handle a field that has no table.
  if (tableNumber != 0) return tableNumber;
  return GetLayout() != nullptr ? GetLayout()->formTable : SInt16(0);
}

namespace {

const TableStructure* TableOf(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  // Table numbers start at 1, as do field numbers.
  if (table < 1 || table > tables.Count()) return nullptr;
  return tables.Structure(table);
}

}  // namespace

SInt16 FieldObject::GetFieldType() const {
  const TableStructure* table = TableOf(EffectiveTable());
  if (table == nullptr || fieldNumber < 1 || fieldNumber > table->FieldCount()) return -1;
  return table->Field(fieldNumber).Type();
}

// Without a one-character format this one answers 0 while the next two answer -1, so 0 here may
// mean either no format or a stored 0.
SInt16 FieldObject::GetFormatCharA() const { return format_[0] == 1 ? format_[1] : 0; }
SInt16 FieldObject::GetFormatCharB() const { return format_[0] == 1 ? format_[1] : -1; }
SInt16 FieldObject::GetFormatCharC() const { return format_[0] == 1 ? format_[1] : -1; }

bool FieldObject::GetFormatText(VString& out) const {
  if (format_[0] == 0) return false;
  SInt16 list = 0;
  // For types 4, 10 and 11 a one-character format is an item number in the matching string list,
  // and a longer format gives false. For other types the format is the text itself.
  switch (GetFieldType()) {
    case 4: list = 75; break;
    case 10: list = 148; break;
    case 11: list = 73; break;
    default: out.FromPString(format_); return true;
  }
  if (format_[0] != 1) return false;
  return PredefinedFormat(list, format_[1], out);
}

void FieldObject::ApplyVersion(SInt32 streamVersion) {
  // The order matters: streams at version 0 or below set both flags here, and the next line then
  // copies flagA over flagB for those and for versions 1 and 2. From version 3 on both flags stay
  // as read.
  if (streamVersion <= 0) flagA = flagB = 1;
  if (streamVersion < 3) flagB = flagA;
}

SInt32 FieldObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  TakeReadState(state);
  if (SInt32 err = ReadEditableHead(in); err != kLayoutChunkOk) return err;
  UInt8 maskByte = 0;
  if (!in.Word(&fieldNumber) || !in.Word(&tableNumber) || !in.Byte(&maskByte) ||
      !in.Byte(&fieldOption))
    return kLayoutChunkDamaged;
  bool maskRead = false;
  SInt32 err = kLayoutChunkOk;
  // The tail may stop after any value. Each failed read leaves this lambda, later fields keep
  // their values and err stays kLayoutChunkOk; only a bad name or mask sets an error. New values
  // can therefore be added only at the end, in the order that WriteChunks uses.
  [&] {
    if (!ReadLook(in)) return;
    bool more = false;
    if ((err = ReadChunkName(in, &more)) != kLayoutChunkOk || !more) return;
    SInt32 low = 0;
    if (!in.Long(&low)) return;
    eventMask = {UInt32(low), 0};
    maskRead = true;
    UInt8 flags = 0;
    if (!in.Byte(&flags)) return;
    SetFlagsByte(flags);
    if (!in.Byte(&recordOptionA) || !in.Byte(&verticalScrollBar)) return;
    SInt32 pair = 0;
    if (!in.Long(&pair)) return;
    TakeOptionPair(pair, &optionWordB, &optionWordC);
    if (!in.Byte(&backgroundOption) || !in.Long(&formatValue) || !in.Byte(&horizontalScrollBar) ||
        !in.Byte(&layer))
      return;
    if (!ReadFullMask(in, &eventMask, &err)) return;
    UInt8 last = 0;
    if (in.BytesWhileLeft({&recordOptionB, &hidden, &designOptionC, &optionC, &optionD, &last}))
      lastOption = UInt32(last) << 24;
  }();
  if (err != kLayoutChunkOk) return err;

  // Adjusts a field whose style now has another line height. Integer division limits this to
  // fields under three stored lines high: at a stored height of 12, a field 35 high is rescaled
  // and one 36 high is not.
  if (textStyle >= 0 && lineHeight > 0 && state.font.lineHeight > 0 && GetFieldType() != 6) {
    const Rect r = Bounds();
    if ((r.bottom - r.top) / state.font.lineHeight <= 2)
      RescaleBottom(state.font.lineHeight, lineHeight);
  }
  // The single mask byte counts only when the chunk ended before its event word; it then chooses
  // between two default masks.
  if (!maskRead) eventMask = {maskByte == 0 ? kEventMaskDefaultA : kEventMaskDefaultB, 0};
  if (verticalScrollBar != 0 || horizontalScrollBar != 0) backgroundOption = 0;
  if (Layout* layout = GetLayout()) {
    const SInt16 tables = SInt16(OpenTableStructures().Count());
    // A table number past the end of the structure falls back to the form's table, and a field
    // number too large for that table becomes 1. Zero is replaced below by the form's table
    // number, so later code finds a real number when the form has one.
    if (tableNumber > tables) {
      tableNumber = layout->formTable;
      const TableStructure* table = TableOf(tableNumber);
      if (table != nullptr && fieldNumber > table->FieldCount()) fieldNumber = 1;
    }
    if (tableNumber == 0) tableNumber = layout->formTable;
  }
  return kLayoutChunkOk;
}

SInt32 FieldObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  if (SInt32 err = WriteStateChunks(state, sink); err != kLayoutChunkOk) return err;
  FieldObject self(*this);  // the write-time adjustments leave the object as it is
  self.SetRect(Bounds());
  if (self.displayOption == 0) {
    // A display option of 0 is kept only for field types 2 and 3; for other types it is written as
    // 1.
    const SInt16 type = GetFieldType();
    if (type != 2 && type != 3) self.displayOption = 1;
  }
  if (self.tableNumber == 0 && GetLayout() != nullptr) self.tableNumber = GetLayout()->formTable;
  ChunkBodyWriter out(sink.Order());
  self.WriteEditableHead(out);
  out.Word(self.fieldNumber);
  out.Word(self.tableNumber);
  // This is the place of the mask byte. It can be 0, since the event word written further down
  // makes ReadChunk ignore it.
  out.Byte(0);
  out.Byte(fieldOption);
  WriteLook(out);
  WriteChunkName(out);
  out.Long(SInt32(eventMask.low));
  out.Byte(FlagsByte());
  out.Byte(recordOptionA);
  out.Byte(verticalScrollBar);
  out.Long(OptionPairWord(optionWordA, optionWordB, optionWordC));
  out.Byte(backgroundOption);
  out.Long(formatValue);
  out.Byte(horizontalScrollBar);
  out.Byte(layer);
  // The low event word has already gone out above, and the full mask repeats it with the high
  // word. ReadChunk takes the first and replaces it when it gets this far.
  WriteFullMask(out, eventMask);
  out.Bytes({recordOptionB, hidden, designOptionC, optionC, optionD, UInt8(lastOption >> 24)});
  if (SInt32 err = sink.PutChunk(MakeOSType("FILD"), out.Data()); err != kLayoutChunkOk) return err;
  return PutThemeList(sink, *this);
}

SInt32 FieldObject::ReadFromBlock(const UInt8* data, SInt32 sizeIn) {
  constexpr SInt32 kFieldBlockBytes = 28;
  // The result is the number of bytes used. A short or damaged item claims all that remains, so
  // nothing after it is read as another item.
  if (sizeIn < kFieldBlockBytes) return sizeIn;
  ReadBlockRect(data);
  face = data[8];
  font = SInt16(platform::ReadBE16(data + 10));
  size = SInt16(platform::ReadBE16(data + 12));
  fieldNumber = SInt16(platform::ReadBE16(data + 14));
  entryOption = data[16];
  tableNumber = data[17];
  const UInt8 maskByte = data[18];
  justification = data[19];
  displayOption = data[20];
  fieldOption = data[21];
  ReadBlockColors(data + 22);
  methodId = SInt16(platform::ReadBE16(data + 26));
  // A compact item has no dialect: its record keeps the new record's.
  formatValue = kCompactBlockDialect;
  const SInt32 afterFormat = ReadBlockFormat(data, kFieldBlockBytes, sizeIn);
  if (afterFormat < 0) return sizeIn;
  eventMask = {maskByte == 0 ? kEventMaskDefaultA : kEventMaskDefaultB, 0};
  const SInt32 tail = ReadBlockTail(data, afterFormat, sizeIn);
  if (tail < 0) return sizeIn;
  return afterFormat + tail;
}

Handle FieldObject::MakeObjectRecord() {
  using namespace FieldObjectRecord;
  Handle record = NewObjectRecordOfKind(kFieldObject);
  if (record == nullptr) return nullptr;
  Str255 text;
  const TableStructure* table = TableOf(EffectiveTable());
  const bool inRange = table != nullptr && fieldNumber >= 1 && fieldNumber <= table->FieldCount();
  // A string reference is looked up only when the field exists in its table. The lookup may change
  // the text's length, so it must come before the record is sized.
  ResolvedFormat(format_, inRange, text);
  // The record is 144 fixed bytes plus the text, so a format of 3 characters needs 147. MemError
  // must be checked at once, before another memory call can change it.
  SetHandleSize(record, 144 + Size(text[0]));
  if (MemError() != noErr) {
    DisposeObjectRecord(record);
    return nullptr;
  }
  FillRecordHeader(record, false);
  SInt16 f = 0, s = 0, st = 0;
  GetEffectiveFont(&f, &s, &st);
  fontNumber::Set(record, f);
  fontSize::Set(record, s);
  fontStyle::Set(record, UInt8(st));
  FieldObjectRecord::justification::Set(record, UInt8(justification));
  FieldObjectRecord::fieldNumber::Set(record, fieldNumber);
  FieldObjectRecord::tableNumber::Set(record, UInt8(tableNumber));
  fieldByte70::Set(record, entryOption);
  fieldOption74::Set(record, displayOption != 0 ? 255 : 0);
  fieldByte75::Set(record, fieldOption);
  foreColor::Set(record, GetForeColor());
  transparentPlain::Set(
      record, backgroundOption != 0 && verticalScrollBar == 0 && horizontalScrollBar == 0);
  dialect::Set(record, formatValue);
  // The record's colour is -2 whenever the background option is set. The transparentPlain flag
  // above asks for more: it also needs both scroll bars to be off.
  backColor::Set(record, backgroundOption != 0 ? -2 : GetBackColor());
  FieldObjectRecord::methodId::Set(record, methodId);
  if (Handle extra = CopyExtraForRecord(false)) extraRecord::Set(record, extra);
  fieldWord112::Set(record, optionWordA);
  fieldWord114::Set(record, optionWordB);
  fieldWord116::Set(record, optionWordC);
  format::Set(record, text);
  if (HasLook()) {
    lookHandler::Set(record, GetLookHandler());
    lookNumber::Set(record, GetLookOption());
  }
  eventMask1::Set(record, eventMask.low);
  eventMask2::Set(record, eventMask.high);
  fieldOption96::Set(record, flagA);
  fieldOption97::Set(record, flagB);
  if (void* drag = MakeDragProperties()) dragProperties::Set(record, drag);
  fieldByte136::Set(record, optionC);
  fieldByte137::Set(record, optionD);
  fieldByte138::Set(record, UInt8(lastOption & 0xFF));
  return record;
}

// ---- Variables.

SInt16 VariableToolCode(SInt32 displayKind) {
  static constexpr SInt16 kCodes[] = {13,  13, 14, 22, 20, 28, 25, 16, 17, 24, 35,
                                      100, 33, 34, 32, 0,  31, 29, 15, 21, 23, 28,
                                      19,  26, 30, 27, 28, 18, 14, 36, 38};
  // Kinds outside the table give 0, as does kind 15 within it. Several kinds share a code, 2 and
  // 28 both give 14 for instance, so a code cannot be turned back into its kind.
  if (displayKind < 0 || displayKind >= SInt32(std::size(kCodes))) return 0;
  return kCodes[displayKind];
}

VarObject::VarObject(Layout* layout) : EditableObject(layout) {}

VarObject::VarObject(const VarObject& other)
    : EditableObject(other),
      displayKind(other.displayKind),
      displayOption2(other.displayOption2),
      auxValue2(other.auxValue2),
      varOptionA(other.varOptionA),
      varOptionB(other.varOptionB),
      varOptionC(other.varOptionC),
      interprocess(other.interprocess),
      kindOption(other.kindOption),
      reserved16(other.reserved16),
      varOptionD(other.varOptionD),
      varOptionE(other.varOptionE),
      defaultStrings_(CopyOwnedHandle(other.defaultStrings_)) {
  std::memcpy(optionPair, other.optionPair, 2);
  std::memcpy(variableName_, other.variableName_, sizeof variableName_);
}

VarObject::~VarObject() {
  if (defaultStrings_ != nullptr) DisposeHandle(defaultStrings_);
}

SInt16 VarObject::GetObjectKind() const { return VariableToolCode(displayKind); }
UInt8 VarObject::GetRecordKind() const { return kVariableObject; }
LayoutObject* VarObject::Clone() const { return new VarObject(*this); }

void VarObject::SetDefaultStrings(Handle list) {
  if (defaultStrings_ != nullptr && defaultStrings_ != list) DisposeHandle(defaultStrings_);
  defaultStrings_ = list;
}

void VarObject::GetVariableName(Str255 out) const {
  out[0] = 0;
  if (interprocess != 0) {
    ConstStringPtr prefix = InterprocessNamePrefix();
    std::memcpy(out, prefix, size_t(prefix[0]) + 1);
  }
  // The stored name has no prefix; it is put back here from the interprocess flag. The name is
  // limited first to its own maximum and then to the room left, so the result never passes 255
  // characters.
  const UInt8 n = std::min<UInt8>(variableName_[0], kLayoutNameLimit);
  const UInt8 room = UInt8(255 - out[0]);
  const UInt8 take = std::min(n, room);
  std::memcpy(out + 1 + out[0], variableName_ + 1, take);
  out[0] = UInt8(out[0] + take);
}

void VarObject::SetVariableName(ConstStr255Param name) {
  Str255 normal;
  std::memcpy(normal, name, size_t(name[0]) + 1);
  // The spelling is normalized first, so that one comparison with the prefix is enough. The prefix
  // is then removed and remembered as a flag: with a 2-character prefix, a name of 7 characters
  // keeps 5.
  NormalizeInterprocessName(normal);
  ConstStringPtr prefix = InterprocessNamePrefix();
  UInt8 from = 1;
  if (prefix[0] > 0 && normal[0] >= prefix[0] &&
      std::memcmp(normal + 1, prefix + 1, prefix[0]) == 0) {
    interprocess = 1;
    from = UInt8(1 + prefix[0]);
  } else {
    interprocess = 0;
  }
  const UInt8 n = std::min<UInt8>(UInt8(normal[0] + 1 - from), kLayoutNameLimit);
  // The whole buffer is cleared because WriteChunks writes at least 8 bytes of it, and the rest of
  // a longer earlier name would otherwise end up in the stream.
  std::memset(variableName_, 0, sizeof variableName_);
  variableName_[0] = n;
  std::memcpy(variableName_ + 1, normal + from, n);
  if (GetLayout() != nullptr) ++GetLayout()->changeCount;
}

SInt16 VarObject::GetFormatCharA() const {
  if (format_[0] != 1) return 0;
  // The character codes share one byte in three ranges: 16 and up for this method, 8 to 15 for B
  // and 0 to 7 for C. A format of 18 gives 2 here and -1 from the other two.
  return format_[1] >= 16 ? SInt16(format_[1] - 16) : SInt16(0);
}
SInt16 VarObject::GetFormatCharB() const {
  if (format_[0] != 1) return -1;
  return format_[1] >= 8 && format_[1] <= 15 ? SInt16(format_[1] - 8) : SInt16(-1);
}
SInt16 VarObject::GetFormatCharC() const {
  if (format_[0] != 1) return -1;
  return format_[1] < 8 ? SInt16(format_[1]) : SInt16(-1);
}

bool VarObject::GetFormatText(VString& out) const {
  if (format_[0] == 0) return false;
  // Codes under 32 choose a list and an item: 18 is item 2 of list 75, and 9 is item 1 of list
  // 148. A single character from 32 up is ordinary format text.
  if (format_[0] == 1 && format_[1] < 32) {
    const UInt8 c = format_[1];
    if (c < 8) return PredefinedFormat(73, c, out);
    if (c < 16) return PredefinedFormat(148, SInt16(c - 8), out);
    return PredefinedFormat(75, SInt16(c - 16), out);
  }
  out.FromPString(format_);
  return true;
}

void VarObject::ApplyVersion(SInt32 streamVersion) {
  if (streamVersion <= 0) flagA = 1;
  if (streamVersion >= 3) return;
  // flagB must be copied before the switch, which may clear flagA. At version 0 without
  // compatibility, a variable of kind 5 ends with flagB 1 and flagA 0.
  flagB = flagA;
  if (shell::ProcessFormCompatibility()) return;
  switch (displayKind) {
    case 0:
    case 1:
    case 11:
    case 21:
    case 23:
    case 25:
    case 26: break;
    default: flagA = 0;
  }
}

namespace {

constexpr UInt8 kNameCountLimit = 32;
constexpr UInt8 kNameCountMinimum = 8;

bool IsNameReference(const UInt8* name) { return name[0] == 1 || name[0] == 7; }

// The look index (1 to 7) of an object's handler.
SInt16 LookIndexOf(void* handler) {
  auto index = GetLayoutObjectHooks().lookIndex;
  return index != nullptr ? index(handler) : SInt16(0);
}

bool IsLookOneFourOrFive(SInt16 look) { return look == 1 || look == 4 || look == 5; }

}  // namespace

void VarObject::FixUpAfterRead(const LayoutReadState& state, bool endedAfterOptionD, bool maskRead,
                               UInt8 defaultMaskByte) {
  if (displayKind == 15) displayKind = 0;
  if (displayKind == 23 && endedAfterOptionD && GetLookOption() == 0) SetLookOption(1);
  if (displayKind >= 18 && displayKind <= 20) {
    std::vector<std::string> items = FormatItems(format_);
    // Kinds 18 to 20 use the format as a list of numbers. With at most one item it becomes 7
    // items, empty ones set to 0 and the last to 1, so an empty format turns into "0;0;0;0;0;0;1".
    // Any other length is cut or filled with zeros to 12 items.
    if (items.size() <= 1) {
      items.resize(7, "0");
      for (auto& item : items)
        if (item.empty()) item = "0";
      items[6] = "1";
    } else if (items.size() != 12) {
      items.resize(12, "0");
    }
    JoinFormatItems(items, format_);
  }
  const SInt16 stored = state.font.lineHeight;
  const SInt16 current = lineHeight;
  // stored is the line height from the stream and current is the style's height now. A stored 0
  // passes this test, so the case that divides by it checks again.
  if (textStyle >= 0 && current > 0 && stored >= 0) {
    Rect r = Bounds();
    const SInt32 height = SInt32(r.bottom) - r.top;
    const SInt32 grow = SInt32(current) - stored;
    switch (displayKind) {
      case 0:
      case 1: {
        // One-character formats 16 to 24 are left at their saved height. Other variables of kinds
        // 0 and 1 follow the same limit as fields, under three stored lines.
        const bool dateOrTime = format_[0] == 1 && format_[1] >= 16 && format_[1] <= 24;
        if (!dateOrTime && stored > 0 && height / stored <= 2) RescaleBottom(stored, current);
        break;
      }
      case 2:
      case 28:
        // Grows only when the new line no longer fits inside a 2-pixel allowance: with 12 stored,
        // 15 now and a height of 16, 14 is less than 15 and the bottom moves down by 3.
        if (stored < current && height - 2 < current) r.bottom = PinnedCoordinate(r.bottom + grow);
        break;
      case 3:
      case 4:
        if (current < stored && height < current) r.bottom = PinnedCoordinate(r.bottom + grow);
        break;
      case 26:
        // Kind 26 is resized like kind 5, but only with look 1, 4 or 5. When no hook is installed
        // the index is 0 and the size stays.
        if (!IsLookOneFourOrFive(LookIndexOf(GetLookHandler()))) break;
        [[fallthrough]];
      case 5:
        if (stored < current && height - 3 < current) r.bottom = PinnedCoordinate(r.bottom + grow);
        break;
      default: break;
    }
    // r was copied before the switch. For kinds 0 and 1 RescaleBottom has already stored the new
    // rectangle, and setting r here would undo it.
    if (displayKind >= 2) SetRect(r);
  }
  // The mask byte selects the defaults the other way round from a field's: 0 gives default B here
  // and default A there.
  if (!maskRead) eventMask = {defaultMaskByte == 0 ? kEventMaskDefaultB : kEventMaskDefaultA, 0};
  if (verticalScrollBar != 0 || horizontalScrollBar != 0) backgroundOption = 0;
}

SInt32 VarObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  TakeReadState(state);
  if (SInt32 err = ReadEditableHead(in); err != kLayoutChunkOk) return err;
  UInt8 count = 0;
  if (!in.Byte(&count)) return kLayoutChunkDamaged;
  const UInt8* name = in.Take(count);
  if (name == nullptr) return kLayoutChunkDamaged;
  // A name count of 0 or above 32 skips the name: its bytes have been consumed, and the object
  // keeps the name it had.
  if (count <= kNameCountLimit && count > 0) {
    // A length byte past the count is damage.
    if (!IsNameReference(name) && name[0] + 1 > count) return kLayoutChunkDamaged;
    std::memset(variableName_, 0, sizeof variableName_);
    std::memcpy(variableName_, name, std::min<Size>(count, sizeof variableName_));
    if (!IsNameReference(name) && variableName_[0] > kLayoutNameLimit)
      variableName_[0] = kLayoutNameLimit;
    // In memory the four bytes after the first stay big-endian, so a stream in the other order is
    // converted here; WriteChunks makes the opposite change on its copy.
    if (IsNameReference(name) && count >= 5 && in.Order() != platform::kBigEndianOrder)
      platform::WriteBE32(variableName_ + 1, platform::Read32(name + 1, in.Order()));
  }
  SInt32 kind = 0, option2 = 0;
  UInt8 ignored = 0, maskByte = 0;
  if (!in.Long(&kind) || !in.Long(&option2) || !in.Byte(&interprocess) || !in.Byte(&ignored) ||
      !in.Byte(&varOptionB) || !in.Byte(&ignored) || !in.Byte(&maskByte) || !in.Byte(&ignored) ||
      !in.Bytes(optionPair, 2) || !in.Word(&auxValue2))
    return kLayoutChunkDamaged;
  displayKind = kind;
  displayOption2 = option2;
  varOptionA = 0;
  bool maskRead = false;
  bool endedAfterOptionD = false;
  SInt32 err = kLayoutChunkOk;
  [&] {
    if (!ReadLook(in)) return;
    bool more = false;
    if ((err = ReadChunkName(in, &more)) != kLayoutChunkOk || !more) return;
    SInt32 low = 0;
    if (!in.Long(&low)) return;
    eventMask = {UInt32(low), 0};
    maskRead = true;
    UInt8 flags = 0;
    if (!in.Byte(&flags)) return;
    SetFlagsByte(flags);
    if (!in.Byte(&recordOptionA) || !in.Byte(&verticalScrollBar)) return;
    SInt32 pair = 0;
    if (!in.Long(&pair)) return;
    TakeOptionPair(pair, &optionWordB, &optionWordC);
    if (!in.Byte(&backgroundOption) || !in.Long(&formatValue) || !in.Byte(&varOptionD)) return;
    UInt8 marker = 0;
    // The marker's value is not used. What counts is whether the byte is there, because
    // FixUpAfterRead gives kind 23 a default look option when the chunk ends at this point.
    if (!in.Byte(&marker)) {
      endedAfterOptionD = true;
      return;
    }
    if (!in.Byte(&horizontalScrollBar) || !in.Byte(&layer)) return;
    if (!ReadFullMask(in, &eventMask, &err)) return;
    UInt8 last = 0;
    if (in.BytesWhileLeft({&recordOptionB, &kindOption, &hidden, &designOptionC, &optionC, &optionD,
                           &varOptionE, &last}))
      lastOption = UInt32(last) << 24;
  }();
  if (err != kLayoutChunkOk) return err;
  FixUpAfterRead(state, endedAfterOptionD, maskRead, maskByte);
  return kLayoutChunkOk;
}

SInt32 VarObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  if (SInt32 err = WriteStateChunks(state, sink); err != kLayoutChunkOk) return err;
  ChunkBodyWriter out(sink.Order());
  WriteEditableHead(out);
  // The name: a count of at least 8, then the length-prefixed name (or the
  // 5-byte reference).
  UInt8 name[sizeof variableName_];
  std::memcpy(name, variableName_, sizeof name);
  const UInt8 used = UInt8(1 + std::min<UInt8>(name[0], kLayoutNameLimit));
  if (IsNameReference(name) && out.Order() != platform::kBigEndianOrder)
    platform::Write32(name + 1, platform::ReadBE32(variableName_ + 1), out.Order());
  // A 2-character name uses 3 bytes but is written as 8, the extra ones taken from the zeroed
  // buffer. The reader gets the real length from the name's own first byte.
  const UInt8 count = std::max(used, kNameCountMinimum);
  out.Byte(count);
  out.Bytes(name, count);
  out.Long(displayKind == 15 ? 0 : displayKind);
  out.Long(displayOption2);
  out.Bytes({interprocess, varOptionC, varOptionB, varOptionA, 0, 0, optionPair[0], optionPair[1]});
  out.Word(auxValue2);
  WriteLook(out);
  WriteChunkName(out);
  out.Long(SInt32(eventMask.low));
  out.Byte(FlagsByte());
  out.Byte(recordOptionA);
  out.Byte(verticalScrollBar);
  out.Long(OptionPairWord(optionWordA, optionWordB, optionWordC));
  out.Byte(backgroundOption);
  out.Long(formatValue);
  out.Bytes({varOptionD, 1, horizontalScrollBar, layer});
  WriteFullMask(out, eventMask);
  out.Bytes({recordOptionB, kindOption, hidden, designOptionC, optionC, optionD, varOptionE,
             UInt8(lastOption >> 24)});
  if (SInt32 err = sink.PutChunk(MakeOSType("VAR "), out.Data()); err != kLayoutChunkOk) return err;
  if (defaultStrings_ != nullptr && *defaultStrings_ != nullptr) {
    std::vector<UInt8> list(GetHandleSize(defaultStrings_));
    std::memcpy(list.data(), *defaultStrings_, list.size());
    // Written in the stream's order, the tag and the count read reversed.
    if (sink.Order() != platform::kBigEndianOrder && list.size() >= 6) {
      // Only the tag and the count depend on byte order, as the strings are length bytes and text.
      // ReadDefaultStringsChunk knows the order by the tag, "STR#" or "#RTS", so both must be
      // turned together.
      std::reverse(list.begin(), list.begin() + 4);
      std::swap(list[4], list[5]);
    }
    if (SInt32 err = sink.PutChunk(MakeOSType("DfSt"), list); err != kLayoutChunkOk) return err;
  }
  return PutThemeList(sink, *this);
}

SInt32 VarObject::ReadFromBlock(const UInt8* data, SInt32 sizeIn) {
  constexpr SInt32 kVariableBlockBytes = 42;
  if (sizeIn < kVariableBlockBytes) return sizeIn;
  ReadBlockRect(data);
  Str255 name;
  // The name takes bytes 8 to 19, one length byte and at most 11 characters; a larger length is
  // cut so the copy stays clear of the font number at byte 20.
  name[0] = std::min<UInt8>(data[8], 11);
  std::memcpy(name + 1, data + 9, name[0]);
  std::memset(variableName_, 0, sizeof variableName_);
  std::memcpy(variableName_, name, size_t(name[0]) + 1);
  font = SInt16(platform::ReadBE16(data + 20));
  face = data[22];
  size = SInt16(platform::ReadBE16(data + 24));
  // The sign of the size carries the interprocess flag: -12 means size 12 with the flag set. The
  // flag must be taken before the size is made positive.
  interprocess = size < 0 ? 1 : 0;
  if (size < 0) size = SInt16(-SInt32(size));
  entryOption = data[26];
  justification = data[27];
  ReadBlockColors(data + 28);
  displayKind = data[32] == 15 ? 0 : data[32];
  displayOption2 = data[33];
  methodId = SInt16(platform::ReadBE16(data + 34));
  displayOption = data[36];
  const UInt8 maskByte = data[37];
  optionPair[0] = data[38];
  optionPair[1] = data[39];
  auxValue2 = SInt16(platform::ReadBE16(data + 40));
  formatValue = kCompactBlockDialect;
  // A compact item has no focus flags: an enterable variable or a plug-in
  // area takes the focus and the tab, as the compact form reader records.
  flagA = flagB = displayKind == 0 || displayKind == 11 ? 1 : 0;
  const SInt32 afterFormat = ReadBlockFormat(data, kVariableBlockBytes, sizeIn);
  if (afterFormat < 0) return sizeIn;
  eventMask = {maskByte == 0 ? kEventMaskDefaultB : kEventMaskDefaultA, 0};
  const SInt32 tail = ReadBlockTail(data, afterFormat, sizeIn);
  if (tail < 0) return sizeIn;
  return afterFormat + tail;
}

Handle VarObject::MakeObjectRecord() {
  using namespace VariableObjectRecord;
  Handle record = NewObjectRecordOfKind(kVariableObject);
  if (record == nullptr) return nullptr;
  Str255 text;
  // Kinds 18 to 20 hold numbers in their format, so it is copied without looking up a string
  // reference. The record is sized after this, 220 bytes plus the final text.
  ResolvedFormat(format_, displayKind < 18 || displayKind > 20, text);
  SetHandleSize(record, 220 + Size(text[0]));
  if (MemError() != noErr) {
    DisposeObjectRecord(record);
    return nullptr;
  }
  const bool compatible = shell::ProcessFormCompatibility();
  FillRecordHeader(record, false);
  // The name is copied as a raw array and not through a Set call, so the bounds of the record are
  // checked by hand.
  if (detail::Inside(record, variableName::offset, sizeof variableName_))
    std::memcpy(*record + variableName::offset, variableName_, sizeof variableName_);
  SInt16 f = 0, s = 0, st = 0;
  GetEffectiveFont(&f, &s, &st);
  fontNumber::Set(record, f);
  fontSize::Set(record, s);
  fontStyle::Set(record, UInt8(st));
  VariableObjectRecord::justification::Set(record, UInt8(justification));
  varByte78::Set(record, entryOption);
  transparentPlain::Set(
      record, backgroundOption != 0 && verticalScrollBar == 0 && horizontalScrollBar == 0);
  dialect::Set(record, formatValue);
  foreColor::Set(record, GetForeColor());
  // Only kinds 0 and 1 can take -2 in place of the colour; other kinds keep their back colour even
  // when the background option is set.
  backColor::Set(record, backgroundOption != 0 && (displayKind == 0 || displayKind == 1)
                             ? -2
                             : GetBackColor());
  VariableObjectRecord::displayKind::Set(record, UInt8(displayKind));
  standardAction::Set(record, UInt8(displayOption2 & 0xFF));
  VariableObjectRecord::methodId::Set(record, methodId);
  varOption92::Set(record, displayOption != 0 || displayKind > 1 ? 1 : 0);
  shortcutChar::Set(record, optionPair[0]);
  shortcutKeyCode::Set(record, optionPair[1]);
  shortcutModifiers::Set(record, UInt16(auxValue2));
  const bool rightToLeft = GetSysDirection() == -1;
  // The digits-only filter is emptied only when both hold: the system direction is right to left
  // and form compatibility is on.
  if (Handle extra = CopyExtraForRecord(rightToLeft && compatible)) extraRecord::Set(record, extra);
  if (Handle strings = CopyOwnedHandle(defaultStrings_)) designData::Set(record, strings);
  noUpdateEvent::Set(record, varOptionA);
  const SInt16 tool = GetObjectKind();
  // varOptionB is passed on for tool code 36 (kind 29), and for code 16 (kind 7) only together
  // with display option 16. Other variables leave the new record's value alone.
  if (tool == 36 || (tool == 16 && displayOption2 == 16)) varOption121::Set(record, varOptionB);
  scope::Set(record, interprocess);
  eventMask1::Set(record, eventMask.low);
  eventMask2::Set(record, eventMask.high);
  varWord134::Set(record, optionWordA);
  varWord136::Set(record, optionWordB);
  varWord138::Set(record, optionWordC);
  format::Set(record, text);
  if (HasLook()) {
    void* handler = GetLookHandler();
    // With a look of -1 and compatibility on, the handler comes from the hook as look 6; when
    // there is no hook the object's own handler stays.
    if (GetLook() == -1 && compatible) {
      auto lookup = GetLayoutObjectHooks().lookHandler;
      handler = lookup != nullptr ? lookup(6) : handler;
    }
    lookHandler::Set(record, handler);
    lookNumber::Set(record, GetLookOption());
  }
  // The focus flags, and the second copy of the first in the list option.
  UInt8 first = flagA, second = 0;
  switch (displayKind) {
    case 4: varOption123::Set(record, kindOption); break;
    case 21:
    case 23: second = flagA; break;
    case 25: first = second = 1; break;
    case 26:
      if (IsLookOneFourOrFive(LookIndexOf(GetLookHandler())))
        first = second = 0;
      else
        second = flagA;
      break;
    default: break;
  }
  // This switch has to run after the one above, because these options clear the first flag even
  // where kind 25 has just set it. The second flag and flagB are not affected.
  switch (displayOption2) {
    case 12:
    case 13:
    case 14:
    case 28:
    case 29:
    case 30:
    case 33: first = 0; break;
    default: break;
  }
  takesFocus::Set(record, first);
  takesTabFocus::Set(record, flagB);
  listOption::Set(record, second);
  if (void* drag = MakeDragProperties()) dragProperties::Set(record, drag);
  varByte212::Set(record, optionC);
  varByte213::Set(record, optionD);
  varByte214::Set(record, UInt8(lastOption & 0xFF));
  // A variable heads its own list of scrollable areas (a lone area gets its
  // scroll bar); a group's splice chains its areas and clears the others.
  groupFirst::Set(record, 1);
  return record;
}

SInt32 ReadDefaultStringsChunk(ChunkBodyReader& in, Handle* out) {
  *out = nullptr;
  const Size total = in.Left();
  const UInt8* bytes = in.Take(total);
  // Six bytes are the least a list can have: a 4-byte tag and a 2-byte count.
  if (bytes == nullptr || total < 6) return kLayoutChunkDamaged;
  std::vector<UInt8> list(bytes, bytes + total);
  // A reversed tag shows that the list was written in the other byte order. After this step the
  // count is big-endian in either case, which the read below relies on.
  if (std::memcmp(list.data(), "#RTS", 4) == 0) {
    std::memcpy(list.data(), "STR#", 4);
    std::swap(list[4], list[5]);
  }
  // The strings must lie within the chunk.
  const SInt32 count = SInt16(platform::ReadBE16(list.data() + 4));
  if (count < 0) return kLayoutChunkDamaged;
  Size at = 6;
  for (SInt32 i = 0; i < count; ++i) {
    // The first test makes sure the length byte itself exists before it is used. In a chunk of 11
    // bytes with a count of 2, strings of 2 and 1 characters move the position from 6 to 9 to 11,
    // which just fits; bytes left over are allowed.
    if (at >= total || at + 1 + list[at] > total) return kLayoutChunkDamaged;
    at += 1 + list[at];
  }
  // The handle is made only after the whole list has passed, so no error path has to free it. On
  // success it belongs to the caller; on any failure *out stays null.
  Handle h = NewHandle(total);
  if (h == nullptr) return memFullErr;
  std::memcpy(*h, list.data(), total);
  *out = h;
  return kLayoutChunkOk;
}

}  // namespace forms
