/*
 * Converts shape objects between memory and three outside forms: compact big-endian blocks, chunks
 * of a layout stream, and the record handles used for a form. Reading fills the object's public
 * fields, either from a block at fixed offsets or from the stream's current draw state plus the
 * object's own chunk. Writing hands the draw state to the sink first and the object's chunk
 * second, and that order has to stay. Records are made in two steps, NewShapeRecord and then
 * FillShapeRecord, which the matrix reuses before it adds its two counts. The rectangle helpers at
 * the top also serve the editable objects.
 */
#include "forms/layout/DrawingObject.h"

#include <cstring>

#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "platform/Endian.h"

namespace forms {

namespace {

constexpr SInt32 kShapeBlockBytes = 34;
constexpr SInt32 kMatrixBlockBytes = 38;
// The first four bytes of a record's border pattern when it has no border.
constexpr UInt8 kNoBorderMarker[4] = {0x01, 0x02, 0x03, 0x04};

}  // namespace

// ---- Reading and writing helpers shared by every object class.

SInt32 ReadChunkRect(ChunkBodyReader& in, Rect* r) {
  // The stream order is top, left, bottom, right, the same as in WriteChunkRect. All four words
  // are read before the result is stored, so a damaged chunk leaves *r as it was.
  SInt16 v[4];
  for (SInt16& x : v)
    if (!in.Word(&x)) return kLayoutChunkDamaged;
  *r = Rect{v[0], v[1], v[2], v[3]};
  return kLayoutChunkOk;
}

void WriteChunkRect(ChunkBodyWriter& out, const Rect& r) {
  out.Word(r.top);
  out.Word(r.left);
  out.Word(r.bottom);
  out.Word(r.right);
}

// ---- The shape block, chunk and record.

Handle DrawingObject::NewShapeRecord(const LayoutObject& object, UInt8 recordKind) {
  Handle record = nullptr;
  switch (recordKind) {
    case kRectObject: record = NewRectObjectRecord(); break;
    case kRoundRectObject: record = NewRoundRectObjectRecord(); break;
    case kOvalObject: record = NewOvalObjectRecord(); break;
    case kLineObject: record = NewLineObjectRecord(); break;
    case kMatrixObject: record = NewMatrixObjectRecord(); break;
    default: return nullptr;
  }
  // Covers a failed allocation in any of the cases above. The caller gets a record with only its
  // rectangle and name set; FillShapeRecord has to supply the rest.
  if (record == nullptr) return nullptr;
  FormObjectRecord::SetRect(record, object.Bounds());
  Str255 name;
  object.GetName(name);
  FormObjectRecord::name::Set(record, name);
  return record;
}

LayoutDrawState DrawingObject::DrawAttributes() const {
  // This copy and SetDrawAttributes must list the same values. One that is missing from either
  // side would be lost when a layout is written and read back.
  LayoutDrawState d;
  std::memcpy(d.fillPattern, fillPattern, 8);
  std::memcpy(d.borderPattern, borderPattern, 8);
  d.penWidth = penWidth;
  d.penHeight = penHeight;
  d.foreColor = GetForeColor();
  d.backColor = GetBackColor();
  d.filled = filled;
  d.framed = framed;
  d.hairline = hairline;
  return d;
}

void DrawingObject::SetDrawAttributes(const LayoutDrawState& d) {
  std::memcpy(fillPattern, d.fillPattern, 8);
  std::memcpy(borderPattern, d.borderPattern, 8);
  penWidth = d.penWidth;
  penHeight = d.penHeight;
  SetColors(d.foreColor, d.backColor);
  filled = d.filled;
  framed = d.framed;
  hairline = d.hairline;
}

SInt32 DrawingObject::ReadShapeBody(ChunkBodyReader& in) {
  bool more = false;
  // Two cases leave here: a damaged head returns its error, while a chunk that simply ends after
  // the head returns kLayoutChunkOk and the option bytes keep the values they had.
  if (SInt32 err = ReadChunkHead(in, true, &more); err != kLayoutChunkOk || !more) return err;
  (void)in.BytesWhileLeft({&recordOptionA, &layer, &recordOptionB, &hidden, &designOptionC});
  return kLayoutChunkOk;
}

void DrawingObject::WriteShapeBody(ChunkBodyWriter& out) const {
  WriteChunkHead(out, true);
  out.Bytes({recordOptionA, layer, recordOptionB, hidden, designOptionC});
}

SInt32 DrawingObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  SetDrawAttributes(state.draw);
  return ReadShapeBody(in);
}

SInt32 DrawingObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  // The draw state has to reach the sink before the object's chunk, because ReadChunk copies
  // whatever draw state is current when it meets the object.
  if (SInt32 err = state.PutDraw(sink, DrawAttributes()); err != kLayoutChunkOk) return err;
  ChunkBodyWriter out(sink.Order());
  WriteShapeBody(out);
  return sink.PutChunk(ChunkId(), out.Data());
}

SInt32 DrawingObject::ReadFromBlock(const UInt8* data, SInt32 size) {
  // A short block changes nothing in the object but still returns 34, so a result larger than size
  // is how a caller can tell that the block did not fit.
  if (size < kShapeBlockBytes) return kShapeBlockBytes;
  ReadBlockRect(data);
  penWidth = SInt16(platform::ReadBE16(data + 8));
  penHeight = SInt16(platform::ReadBE16(data + 10));
  filled = data[12];
  hairline = data[13];
  std::memcpy(fillPattern, data + 14, 8);
  std::memcpy(borderPattern, data + 22, 8);
  ReadBlockColors(data + 30);
  // The block has no byte for this flag, so a shape read from it counts as framed and
  // FillShapeRecord keeps its border pattern.
  framed = 1;
  return kShapeBlockBytes;
}

void DrawingObject::FillShapeRecord(Handle record) const {
  FillRecordHeader(record, true);
  const Rect drawn = Bounds();
  Rect r = FormObjectRecord::GetRect(record);
  ShapeObjectRecord::penWidth::Set(record, penWidth);
  ShapeObjectRecord::penHeight::Set(record, penHeight);
  if (GetRecordKind() == kLineObject) {
    // 0 when the line runs down and right (or up and left), 1 otherwise.
    const bool down = drawn.bottom >= drawn.top;
    const bool right = drawn.right >= drawn.left;
    // A line from top 10, left 50 to bottom 40, right 20 runs down but not right, so the two tests
    // differ and the direction is 1. With both sides reversed the tests agree again and it is 0.
    const UInt8 direction = down == right ? 0 : 1;
    ShapeObjectRecord::lineDirection::Set(record, direction);
    // Without a look option, a line with no extent one way is widened by the pen so that its
    // rectangle is not empty. A vertical line with left and right at 30 and a pen 2 wide ends at
    // right 32. A single point grows in width only.
    if (GetLookOption() == 0) {
      if (r.left == r.right)
        r.right = SInt16(r.left + penWidth);
      else if (r.top == r.bottom)
        r.bottom = SInt16(r.top + penHeight);
    }
    FormObjectRecord::SetRect(record, r);
  } else {
    ShapeObjectRecord::filled::Set(record, filled);
  }
  ShapeObjectRecord::hairline::Set(record, hairline);
  // Bytes 68 and 76 hold the fill and the border pattern, in the compact
  // block's order.
  ShapeObjectRecord::fillPattern::Set(record, fillPattern);
  UInt8 border[8];
  std::memcpy(border, borderPattern, 8);
  // Only the first four bytes are replaced, and only in the local copy, so the object keeps its
  // real pattern and shows it again once it is framed.
  if (framed == 0) std::memcpy(border, kNoBorderMarker, 4);
  ShapeObjectRecord::borderPattern::Set(record, border);
  ShapeObjectRecord::foreColor::Set(record, GetForeColor());
  ShapeObjectRecord::backColor::Set(record, GetBackColor());
}

Handle DrawingObject::MakeObjectRecord() {
  Handle record = NewShapeRecord(*this, GetRecordKind());
  if (record == nullptr) return nullptr;
  FillShapeRecord(record);
  if (HasLook()) {
    ShapeObjectRecord::lookHandler::Set(record, GetLookHandler());
    ShapeObjectRecord::lookNumber::Set(record, GetLookOption());
  }
  return record;
}

SInt32 DrawingObject::GetFillPattern(UInt8 pattern[8], UInt8* filledOut) const {
  std::memcpy(pattern, fillPattern, 8);
  *filledOut = filled;
  return 1;
}

void DrawingObject::SetFillPattern(const UInt8 pattern[8], UInt8 filledIn) {
  std::memcpy(fillPattern, pattern, 8);
  filled = filledIn;
}

void DrawingObject::SetBorderPattern(const UInt8 pattern[8], UInt8 framedIn) {
  std::memcpy(borderPattern, pattern, 8);
  framed = framedIn;
}

void DrawingObject::SetPenSize(SInt16 width, SInt16 height) {
  // A zero in either direction asks for a hairline: 0 by 5 is stored as a pen of 1 by 1 with the
  // flag set. Any other size clears the flag, so pen and flag must be changed together here.
  if (width == 0 || height == 0) {
    penWidth = 1;
    penHeight = 1;
    hairline = 1;
    return;
  }
  penWidth = width;
  penHeight = height;
  hairline = 0;
}

UInt8 RectObject::GetRecordKind() const { return kRectObject; }
UInt8 RoundRectObject::GetRecordKind() const { return kRoundRectObject; }
UInt8 OvalObject::GetRecordKind() const { return kOvalObject; }
UInt8 LineObject::GetRecordKind() const { return kLineObject; }
UInt8 MatrixObject::GetRecordKind() const { return kMatrixObject; }

// ---- Matrices.

SInt32 MatrixObject::ReadFromBlock(const UInt8* data, SInt32 size) {
  // The base class is satisfied with 34 bytes, so the longer length must be tested before its
  // call; the two counts take bytes 34 to 37.
  if (size < kMatrixBlockBytes) return kMatrixBlockBytes;
  (void)DrawingObject::ReadFromBlock(data, size);
  countA = SInt16(platform::ReadBE16(data + 34));
  countB = SInt16(platform::ReadBE16(data + 36));
  return kMatrixBlockBytes;
}

Handle MatrixObject::MakeObjectRecord() {
  Handle record = NewShapeRecord(*this, kMatrixObject);
  if (record == nullptr) return nullptr;
  FillShapeRecord(record);
  ShapeObjectRecord::matrixRows::Set(record, countA);
  ShapeObjectRecord::matrixColumns::Set(record, countB);
  // A matrix keeps its look in fields of its own, which is why this method does not go through the
  // base class's MakeObjectRecord.
  if (HasLook()) {
    ShapeObjectRecord::matrixLookHandler::Set(record, GetLookHandler());
    ShapeObjectRecord::matrixLookNumber::Set(record, GetLookOption());
  }
  return record;
}

SInt32 MatrixObject::ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) {
  SetDrawAttributes(state.draw);
  bool more = false;
  if (SInt32 err = ReadChunkHead(in, true, &more); err != kLayoutChunkOk || !more) return err;
  // The counts sit between the first option byte and the layer, so ReadShapeBody cannot be used. A
  // chunk that ends within them is accepted, and values that were not reached stay as they were, 2
  // by 2 in a new object.
  if (!in.Byte(&recordOptionA) || !in.Word(&countA) || !in.Word(&countB)) return kLayoutChunkOk;
  (void)in.BytesWhileLeft({&layer, &recordOptionB, &hidden, &designOptionC});
  return kLayoutChunkOk;
}

SInt32 MatrixObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  if (SInt32 err = state.PutDraw(sink, DrawAttributes()); err != kLayoutChunkOk) return err;
  ChunkBodyWriter out(sink.Order());
  WriteChunkHead(out, true);
  out.Byte(recordOptionA);
  out.Word(countA);
  out.Word(countB);
  out.Bytes({layer, recordOptionB, hidden, designOptionC});
  return sink.PutChunk(ChunkId(), out.Data());
}

}  // namespace forms
