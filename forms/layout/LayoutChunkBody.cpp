/*
 * Decodes and encodes chunk bodies in the stream's byte order and decides when a state chunk has
 * to be written. The reader's calls go through Take, which holds the one bounds check and moves
 * the position. The Put functions build a body with ChunkBodyWriter and hand it to the sink.
 * LayoutWriteState remembers the last drawing and font state that the sink accepted, so objects
 * with equal attributes share one chunk.
 */
#include "forms/layout/LayoutChunkBody.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/LayoutObject.h"
#include "forms/runtime/FormResources.h"

namespace forms {

namespace {

constexpr OSType kDrawChunk = MakeOSType("DRAW");
constexpr OSType kFontChunk = MakeOSType("FONT");
constexpr OSType kThemeListChunk = MakeOSType("Thm#");
constexpr Size kDrawChunkBytes = 32;
// A colour some writers stored for white.
constexpr UInt32 kStoredWhite = 0xFFFF00FFu;

// A missing colour reads as 0, since a failed Long leaves the preset value.
SInt32 ReadColor(ChunkBodyReader& in) {
  SInt32 color = 0;
  (void)in.Long(&color);
  return UInt32(color) == kStoredWhite ? 0x00FFFFFF : color;
}

}  // namespace

// ---- Reading.

const UInt8* ChunkBodyReader::Take(Size n) {
  // Compares n with what is left instead of adding it to at_, so a huge length cannot overflow the
  // sum.
  if (!HasLeft(n)) return nullptr;
  const UInt8* p = data_ + at_;
  at_ += n;
  return p;
}

bool ChunkBodyReader::Byte(UInt8* out) {
  const UInt8* p = Take(1);
  if (p == nullptr) return false;
  *out = *p;
  return true;
}

bool ChunkBodyReader::Word(SInt16* out) {
  const UInt8* p = Take(2);
  if (p == nullptr) return false;
  *out = SInt16(platform::Read16(p, order_));
  return true;
}

bool ChunkBodyReader::Long(SInt32* out) {
  const UInt8* p = Take(4);
  if (p == nullptr) return false;
  *out = SInt32(platform::Read32(p, order_));
  return true;
}

bool ChunkBodyReader::Bytes(void* out, Size n) {
  const UInt8* p = Take(n);
  if (p == nullptr) return false;
  if (n != 0) std::memcpy(out, p, n);
  return true;
}

bool ChunkBodyReader::BytesWhileLeft(std::initializer_list<UInt8*> targets) {
  for (UInt8* t : targets)
    if (!Byte(t)) return false;
  return true;
}

// The stored length moves the position and the limit cuts just the copy: with length 40 and limit
// 31, 40 bytes are passed and 31 kept, so the next field is read from its right place. On failure
// `out` is untouched.
SInt32 ChunkBodyReader::PString(Str255 out, UInt8 limit) {
  UInt8 n = 0;
  if (!Byte(&n)) return 1;
  const UInt8* p = Take(n);
  if (p == nullptr) return kLayoutChunkDamaged;
  const UInt8 kept = std::min(n, limit);
  out[0] = kept;
  std::memcpy(out + 1, p, kept);
  return kLayoutChunkOk;
}

// ---- Writing.

void ChunkBodyWriter::Word(SInt16 v) {
  UInt8 b[2];
  platform::Write16(b, UInt16(v), order_);
  Bytes(b, 2);
}

void ChunkBodyWriter::Long(SInt32 v) {
  UInt8 b[4];
  platform::Write32(b, UInt32(v), order_);
  Bytes(b, 4);
}

void ChunkBodyWriter::Bytes(const void* data, Size n) {
  const UInt8* p = static_cast<const UInt8*>(data);
  // `data` must not point into this writer's own buffer, which the insert may reallocate.
  bytes_.insert(bytes_.end(), p, p + n);
}

void ChunkBodyWriter::Bytes(std::initializer_list<UInt8> values) {
  bytes_.insert(bytes_.end(), values.begin(), values.end());
}

void ChunkBodyWriter::PString(ConstStr255Param text, UInt8 limit) {
  const UInt8 n = std::min(text[0], limit);
  Byte(n);
  Bytes(text + 1, n);
}

// ---- State chunks.

std::vector<UInt8> WriteDrawChunkBody(const LayoutDrawState& draw, platform::ByteOrder order) {
  ChunkBodyWriter out(order);
  out.Bytes(draw.fillPattern, 8);
  out.Bytes(draw.borderPattern, 8);
  out.Word(draw.penWidth);
  out.Word(draw.penHeight);
  out.Long(draw.foreColor);
  out.Long(draw.backColor);
  out.Byte(draw.filled);
  out.Byte(draw.framed);
  out.Byte(draw.hairline);
  // Fills the body up to 32 bytes, the size by which ReadDrawChunkBody recognises the form with
  // full colours.
  out.Byte(0);
  return out.Data();
}

SInt32 ReadDrawChunkBody(ChunkBodyReader& in, LayoutDrawState* draw) {
  // Measured before the first read, as Left() shrinks with each one; the reader must stand at the
  // chunk's start.
  const bool current = in.Left() == kDrawChunkBytes;
  // Works on a copy, so a damaged chunk leaves the caller's state unchanged.
  LayoutDrawState d = *draw;
  if (!in.Bytes(d.fillPattern, 8) || !in.Bytes(d.borderPattern, 8) || !in.Word(&d.penWidth) ||
      !in.Word(&d.penHeight))
    return kLayoutChunkDamaged;
  if (current) {
    d.foreColor = ReadColor(in);
    d.backColor = ReadColor(in);
  } else {
    SInt16 fore = 0, back = 0;
    if (!in.Word(&fore) || !in.Word(&back)) return kLayoutChunkDamaged;
    // Both colours stay -1 when no palette hook is installed.
    SInt32 f = -1, b = -1;
    if (auto palette = GetFormLoadingHooks().paletteColor) palette(fore, back, &f, &b);
    d.foreColor = f;
    d.backColor = b;
  }
  (void)(in.Byte(&d.filled) && in.Byte(&d.framed) && in.Byte(&d.hairline));
  *draw = d;
  return kLayoutChunkOk;
}

std::vector<UInt8> WriteFontChunkBody(const LayoutFontState& font, platform::ByteOrder order) {
  ChunkBodyWriter out(order);
  for (SInt16 v :
       {font.font, font.size, font.justification, font.face, font.textStyle, font.lineHeight})
    out.Word(v);
  return out.Data();
}

SInt32 ReadFontChunkBody(ChunkBodyReader& in, LayoutFontState* font) {
  const bool short_ = in.Left() <= 8;
  SInt16* fields[] = {&font->font, &font->size,      &font->justification,
                      &font->face, &font->textStyle, &font->lineHeight};
  for (SInt16* f : fields)
    if (!in.Word(f)) break;
  // Eight bytes hold four words, so the style was not stored and must not carry over from the
  // previous chunk. The line height does carry over.
  if (short_) font->textStyle = -1;
  return kLayoutChunkOk;
}

SInt32 LayoutWriteState::PutDraw(LayoutChunkSink& sink, const LayoutDrawState& draw) {
  // The flag is needed because the first state may equal the defaults in lastDraw and still has to
  // be written. Both are updated after a successful put, so a failed one is not taken as written.
  if (drawWritten && draw == lastDraw) return kLayoutChunkOk;
  const SInt32 err = sink.PutChunk(kDrawChunk, WriteDrawChunkBody(draw, sink.Order()));
  if (err != kLayoutChunkOk) return err;
  lastDraw = draw;
  drawWritten = true;
  return kLayoutChunkOk;
}

SInt32 LayoutWriteState::PutFont(LayoutChunkSink& sink, const LayoutFontState& font) {
  // The line height of the last style stays when the object has none.
  LayoutFontState written = font;
  // With a last line height of 14, an unstyled font is compared and written with 14, so a
  // differing height alone causes no new chunk.
  if (written.textStyle < 0 && fontWritten) written.lineHeight = lastFont.lineHeight;
  if (fontWritten && written == lastFont) return kLayoutChunkOk;
  const SInt32 err = sink.PutChunk(kFontChunk, WriteFontChunkBody(written, sink.Order()));
  if (err != kLayoutChunkOk) return err;
  lastFont = written;
  fontWritten = true;
  return kLayoutChunkOk;
}

SInt32 PutThemeList(LayoutChunkSink& sink, const LayoutObject& object) {
  const VLongArray* ids = object.Themes().Ids();
  const SInt32 count = object.Themes().Count();
  if (count == 0) return kLayoutChunkOk;
  const VLongArray& themes = *ids;
  ChunkBodyWriter out(sink.Order());
  out.Long(count);
  // Ids 3, 7, 9 are written as the count 3, then 9, 7, 3.
  for (SInt32 i = count - 1; i >= 0; --i) out.Long(themes.GetLongAt(i));
  return sink.PutChunk(kThemeListChunk, out.Data());
}

}  // namespace forms
