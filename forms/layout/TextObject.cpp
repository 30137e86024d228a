/*
 * Gives static texts and group boxes their font handling, their two stored forms and their runtime
 * record, with helpers for drawing and for string references. A textStyle of 0 or more puts font
 * and size under a style sheet, and lineHeight remembers the height the rect was fitted to. Font
 * attributes travel outside the chunk body, through the reader's and writer's font state. The
 * object owns its text handle until SetText replaces it or MakeObjectRecord moves it away, which
 * leaves the object without text.
 */
#include "forms/layout/TextObject.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/StyleSheets.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

constexpr SInt32 kTextBlockHeader = 30;
constexpr Size kFontTableEntryBytes = 64;

// Values out of range stop at the limit instead of wrapping: 40000 becomes 32767.
SInt16 Pinned(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

}  // namespace

void DrawObjectTextJustified(Handle text, const Rect& box, SInt16 justification) {
  if (text == nullptr || *text == nullptr || GetHandleSize(text) == 0) return;
  auto draw = GetLayoutObjectHooks().drawTextBox;
  if (draw == nullptr) return;
  // The box calls' codes: 0 left, 1 centre, 2 right.
  SInt32 boxJustification = 0;
  if (justification == 1)
    boxJustification = 1;
  else if (justification == -1 || (justification == 0 && GetSysDirection() == -1))
    boxJustification = 2;
  draw(reinterpret_cast<const UInt8*>(*text), GetHandleSize(text), box, boxJustification,
       IsPrintingToPort());
}

bool ParseStringReference(ConstStr255Param text, SInt16* listId, SInt16* item) {
  if (text[0] < 1 || text[1] != ':') return false;
  UInt8 comma = 0;
  for (UInt8 i = 2; i <= text[0]; ++i)
    if (text[i] == ',') {
      comma = i;
      break;
    }
  // The colon and a comma are all that is required. A half without digits reads as 0, so ":,5"
  // gives list 0 and item 5.
  if (comma == 0) return false;
  auto number = [&](UInt8 from, UInt8 to) {
    SInt32 v = 0;
    for (UInt8 i = from; i <= to; ++i)
      if (text[i] >= '0' && text[i] <= '9') v = std::min<SInt32>(v * 10 + (text[i] - '0'), 32767);
    return SInt16(v);
  };
  *listId = number(2, UInt8(comma - 1));
  *item = comma < text[0] ? number(UInt8(comma + 1), text[0]) : 0;
  return true;
}

TextObject::TextObject(const TextObject& other)
    : LayoutObject(other),
      filled(other.filled),
      font(other.font),
      size(other.size),
      justification(other.justification),
      face(other.face),
      textStyle(other.textStyle),
      lineHeight(other.lineHeight),
      text_(CopyOwnedHandle(other.text_)) {
  std::memcpy(fillPattern, other.fillPattern, 8);
}

TextObject::~TextObject() {
  if (text_ != nullptr) DisposeHandle(text_);
}

UInt8 TextObject::GetRecordKind() const { return kTextObject; }
UInt8 GroupBoxObj::GetRecordKind() const { return kGroupBoxObject; }
LayoutObject* TextObject::Clone() const { return new TextObject(*this); }
// Without this override, cloning a group box would produce a plain text object.
LayoutObject* GroupBoxObj::Clone() const { return new GroupBoxObj(*this); }

void TextObject::GetEffectiveFont(SInt16* fontOut, SInt16* sizeOut, SInt16* faceOut) const {
  *fontOut = font;
  *sizeOut = size;
  *faceOut = face;
  if (textStyle < 0) return;
  // The style's face and the object's own are combined bit by bit: a style face of 2 and an object
  // face of 1 give 3.
  Style styleFace = 0;
  GetStyleSheetFont(textStyle, fontOut, sizeOut, &styleFace);
  *faceOut = SInt16(styleFace | face);
}

void TextObject::GetTextMetrics(SInt16* lineHeightOut, SInt16* baseline) const {
  SInt16 f = 0, s = 0, st = 0;
  GetEffectiveFont(&f, &s, &st);
  FontInfo info{};
  // Leading counts above the baseline. Ascent 9, descent 3 and leading 1 give a line height of 13
  // and a baseline of 10.
  platform::FontMetricsFor(f, s, Style(st), &info);
  *lineHeightOut = SInt16(info.ascent + info.descent + info.leading);
  *baseline = SInt16(info.ascent + info.leading);
}

SInt16 TextObject::MeasureLineHeight() const {
  SInt16 height = 0, baseline = 0;
  GetTextMetrics(&height, &baseline);
  return height;
}

SInt16 TextObject::GetBaseline() const {
  SInt16 height = 0, baseline = 0;
  GetTextMetrics(&height, &baseline);
  return Pinned(SInt32(Bounds().top) + baseline);
}

void TextObject::RemapFont(const UInt8* table, Size tableBytes) {
  // A styled object takes its font from the style sheet, so there is nothing to renumber.
  if (textStyle >= 0 || table == nullptr || tableBytes < 2) return;
  const Size count = platform::ReadBE16(table);
  // The stored count is limited to the entries that fit: a table of 130 bytes yields at most two,
  // whatever its count says.
  const Size fit = (tableBytes - 2) / kFontTableEntryBytes;
  for (Size i = 0; i < std::min(count, fit); ++i) {
    const UInt8* entry = table + 2 + i * kFontTableEntryBytes;
    // An entry begins with the old font number and ends with the new one in its last two bytes.
    // The search stops at the first match, so the new number is not mapped again by a later entry.
    if (SInt16(platform::ReadBE16(entry)) == font) {
      font = SInt16(platform::ReadBE16(entry + 62));
      return;
    }
  }
}

SInt32 TextObject::GetFillPattern(UInt8 pattern[8], UInt8* filledOut) const {
  std::memcpy(pattern, fillPattern, 8);
  *filledOut = filled;
  return 1;
}

void TextObject::SetFillPattern(const UInt8 pattern[8], UInt8 filledIn) {
  std::memcpy(fillPattern, pattern, 8);
  filled = filledIn;
}

void TextObject::SetTextFace(SInt16 faceIn, SInt16 mask) {
  // Only bits in the mask change: face 5 with new bits 2 and mask 3 gives 6.
  face = SInt16((face & ~mask) | (faceIn & mask));
}
void TextObject::SetFont(SInt16 fontIn) {
  font = fontIn;
  // The style must go, or GetEffectiveFont would keep returning the sheet's font. The size stays
  // at the value SetTextStyle last copied here.
  textStyle = -1;
}
void TextObject::SetTextSize(SInt16 sizeIn) {
  size = sizeIn;
  textStyle = -1;
}
void TextObject::SetJustification(SInt16 value) { justification = value; }

void TextObject::SetTextStyle(SInt16 styleId) {
  // Without a style the stored height may not fit the current font, so it is measured now, before
  // textStyle changes what is measured.
  if (textStyle < 0) lineHeight = MeasureLineHeight();
  const SInt16 old = lineHeight;
  textStyle = styleId;
  GetStyleSheetFont(styleId, &font, &size, nullptr);
  const SInt16 now = GetStyleSheetLineHeight(styleId);
  // The test for a positive old height also keeps the division below from dividing by zero.
  if (now != old && old > 0) {
    Rect r = Bounds();
    const SInt32 height = r.bottom - r.top;
    // The division counts whole lines. A height of 50 with lines going from 12 to 15 has four
    // lines, so the bottom moves down by 12 and the odd 2 units stay.
    r.bottom = Pinned(SInt32(r.bottom) - SInt32(old - now) * (height / old));
    SetRect(r);
  }
  lineHeight = now;
}

void GroupBoxObj::SetTextStyle(SInt16 styleId) {
  // Unlike the text object's version, this leaves the font and size fields alone, so the box's own
  // values stay stored beneath the style.
  textStyle = styleId;
  lineHeight = GetStyleSheetLineHeight(styleId);
}

void TextObject::ScaleRect(SInt16 percent, bool scaleSize) {
  LayoutObject::ScaleRect(percent, scaleSize);
  // Multiplying before dividing keeps the fraction: size 12 at 150 percent gives 18.
  if (textStyle < 0) size = Pinned(SInt32(size) * percent / 100);
}

void TextObject::SetText(Handle text) {
  if (text_ != nullptr && text_ != text) DisposeHandle(text_);
  text_ = text;
}

void TextObject::SetTextFromPString(ConstStr255Param text) {
  Handle h = NewHandle(text[0]);
  // When allocation fails, the object keeps the text it had.
  if (h == nullptr) return;
  std::memcpy(*h, text + 1, text[0]);
  // SetText is virtual, so for a group box this call also clears the cached title value.
  SetText(h);
}

void GroupBoxObj::SetText(Handle text) {
  TextObject::SetText(text);
  cachedTitleValue = 0;
}

void GroupBoxObj::SetTextFromPString(ConstStr255Param text) {
  TextObject::SetTextFromPString(text);
  cachedTitleValue = 0;
}

// ---- Chunks.

LayoutFontState TextObject::FontAttributes() const {
  LayoutFontState f;
  f.font = font;
  f.size = size;
  f.justification = justification;
  f.face = face;
  f.textStyle = textStyle;
  f.lineHeight = lineHeight;
  return f;
}

SInt32 TextObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  font = state.font.font;
  size = state.font.size;
  justification = state.font.justification;
  face = state.font.face;
  textStyle = state.font.textStyle;
  Rect r;
  if (SInt32 err = ReadChunkRect(in, &r); err != kLayoutChunkOk) return err;
  if (!in.Bytes(fillPattern, 8) || !in.Byte(&filled)) return kLayoutChunkDamaged;
  const bool isText = GetRecordKind() == kTextObject;
  // The style's line height may differ from the one stored with the text, so the rect is stretched
  // in proportion before it is set. A height of 40 saved with lines of 10 becomes 48 when the
  // style now gives 12. Group boxes keep their stored rect.
  if (isText && textStyle >= 0 && state.font.lineHeight > 0) {
    const SInt16 now = GetStyleSheetLineHeight(textStyle);
    if (now >= 0) {
      const double height = double(r.bottom) - r.top;
      r.bottom = Pinned(SInt64(r.top) + SInt64(now * (height / state.font.lineHeight)));
    }
  }
  SetRect(r);
  SInt32 count = 0;
  if (!in.Long(&count)) return kLayoutChunkDamaged;
  // The count is checked before allocating, so a damaged length neither reserves memory nor reads
  // beyond the chunk.
  if (count < 0 || !in.HasLeft(Size(count))) return kLayoutChunkDamaged;
  Handle text = NewHandle(Size(count));
  if (text == nullptr) return MemError();
  (void)in.Bytes(*text, Size(count));
  SetText(text);
  bool more = false;
  if (SInt32 err = ReadChunkName(in, &more); err != kLayoutChunkOk) return err;
  // What follows the name is optional. A shorter body leaves the remaining fields as they were and
  // still counts as read.
  if (more) {
    SInt32 fore = 0, back = 0;
    if (in.Byte(&recordOptionA) && in.Long(&fore) && in.Long(&back)) {
      SetColors(fore, back);
      if (ReadLook(in)) (void)in.BytesWhileLeft({&layer, &recordOptionB, &hidden, &designOptionC});
    }
  }
  // Kept so that a later style change or write starts from the sheet's present height.
  if (textStyle >= 0) lineHeight = GetStyleSheetLineHeight(textStyle);
  return kLayoutChunkOk;
}

SInt32 TextObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  // The font state goes out ahead of the chunk because ReadChunk takes its font attributes from
  // the state, not from the body.
  if (SInt32 err = state.PutFont(sink, FontAttributes()); err != kLayoutChunkOk) return err;
  ChunkBodyWriter out(sink.Order());
  WriteChunkRect(out, Bounds());
  out.Bytes(fillPattern, 8);
  out.Byte(filled);
  const Size count = text_ != nullptr ? GetHandleSize(text_) : 0;
  out.Long(SInt32(count));
  if (count != 0) out.Bytes(*text_, count);
  WriteChunkName(out);
  out.Byte(recordOptionA);
  out.Long(GetForeColor());
  out.Long(GetBackColor());
  WriteLook(out);
  out.Bytes({layer, recordOptionB, hidden, designOptionC});
  return sink.PutChunk(ChunkId(), out.Data());
}

// ---- Compact block and record.

SInt32 TextObject::ReadFromBlock(const UInt8* data, SInt32 sizeIn) {
  if (sizeIn < kTextBlockHeader) return kTextBlockHeader;
  ReadBlockRect(data);
  std::memcpy(fillPattern, data + 8, 8);
  face = data[16];
  font = SInt16(platform::ReadBE16(data + 18));
  size = SInt16(platform::ReadBE16(data + 20));
  justification = SInt16(platform::ReadBE16(data + 22));
  ReadBlockColors(data + 24);
  // No fill flag is read from the block, so its texts count as filled.
  filled = 1;
  const SInt32 count = platform::ReadBE16(data + 28);
  // An odd text length is padded to even: 5 characters need 30 + 6 = 36 bytes.
  const SInt32 needed = kTextBlockHeader + (count + 1) / 2 * 2;
  // A result larger than the size passed means the text was not loaded, although the rect, font
  // and colours are already set.
  if (needed > sizeIn) return needed;
  Handle text = NewHandle(Size(count));
  if (text == nullptr) return -1;
  if (count != 0) std::memcpy(*text, data + kTextBlockHeader, Size(count));
  SetText(text);
  return needed;
}

Handle TextObject::MakeObjectRecord() {
  Handle record = NewObjectRecordOfKind(GetRecordKind());
  if (record == nullptr) return nullptr;
  FillRecordHeader(record, false);
  TextObjectRecord::backgroundPattern::Set(record, fillPattern);
  SInt16 f = 0, s = 0, st = 0;
  // The record receives the font already resolved through the style sheet.
  GetEffectiveFont(&f, &s, &st);
  TextObjectRecord::fontStyle::Set(record, UInt8(st));
  TextObjectRecord::fontNumber::Set(record, f);
  TextObjectRecord::fontSize::Set(record, s);
  TextObjectRecord::justification::Set(record, justification);
  TextObjectRecord::opaque::Set(record, filled);
  TextObjectRecord::foreColor::Set(record, GetForeColor());
  TextObjectRecord::backColor::Set(record, GetBackColor());
  if (HasLook()) {
    TextObjectRecord::lookHandler::Set(record, GetLookHandler());
    TextObjectRecord::lookNumber::Set(record, GetLookOption());
  }
  Handle text = text_;
  // The handle is detached so the destructor does not dispose what the record now holds. A second
  // call would therefore make a record without text.
  text_ = nullptr;
  if (text != nullptr && GetHandleSize(text) > 1 && (*text)[0] == ':') {
    // A string reference: the text becomes the string it names.
    Str255 ref;
    ref[0] = UInt8(std::min<Size>(GetHandleSize(text), 255));
    std::memcpy(ref + 1, *text, ref[0]);
    Str255 before;
    std::memcpy(before, ref, size_t(ref[0]) + 1);
    language::ResolveStringRef(ref);
    // ResolveStringRef works on ref in place, so a difference from the saved copy shows that it
    // found a string. If the lengths differ, the first byte settles it. Otherwise the handle keeps
    // its full text, even beyond 255 characters.
    if (std::memcmp(before, ref, size_t(ref[0]) + 1) != 0) {
      SetHandleSize(text, ref[0]);
      // Copied only after the resize succeeds, since the handle might otherwise be too small.
      if (MemError() == noErr) std::memcpy(*text, ref + 1, ref[0]);
    }
  }
  if (text != nullptr) TextObjectRecord::text::Set(record, text);
  return record;
}

}  // namespace forms
