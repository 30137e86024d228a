// The layout objects that draw a shape: rectangles, rounded rectangles,
// ovals, lines and matrices. Their drawing attributes (patterns, pen,
// colours, flags) do not travel in their own chunks: a reader takes them
// from the current DRAW values and a writer writes a DRAW chunk before the
// object when they changed. They build their records through one shape
// record builder with the record kind of their class.
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

class DrawingObject : public LayoutObject {
 public:
  explicit DrawingObject(Layout* layout = nullptr) : LayoutObject(layout) {}

  // A new shape record (a rectangle's layout, or the matrix's for kind 19)
  // of `recordKind` with the object's rectangle and name; null for any
  // other kind or when memory is short.
  static Handle NewShapeRecord(const LayoutObject& object, UInt8 recordKind);

  // The 34-byte shape block.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  Handle MakeObjectRecord() override;
  SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const override;
  void SetFillPattern(const UInt8 pattern[8], UInt8 filled) override;
  void SetBorderPattern(const UInt8 pattern[8], UInt8 framed) override;
  void SetPenSize(SInt16 width, SInt16 height) override;

  // The chunk's id and its data; the writer's part (a DRAW chunk first when
  // the attributes changed, then the object's chunk).
  virtual OSType ChunkId() const = 0;
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;
  LayoutDrawState DrawAttributes() const;
  void SetDrawAttributes(const LayoutDrawState& draw);

  UInt8 fillPattern[8] = {};
  UInt8 borderPattern[8] = {};
  SInt16 penWidth = 1;
  SInt16 penHeight = 1;
  UInt8 framed = 0;
  UInt8 filled = 0;
  UInt8 hairline = 0;

 protected:
  DrawingObject(const DrawingObject& other) = default;
  // Fills the shape part of a record built by NewShapeRecord.
  void FillShapeRecord(Handle record) const;
  // The rect and name, then look, lookOption and the five option bytes.
  SInt32 ReadShapeBody(ChunkBodyReader& in);
  void WriteShapeBody(ChunkBodyWriter& out) const;
};

class RectObject : public DrawingObject {
 public:
  explicit RectObject(Layout* layout = nullptr) : DrawingObject(layout) {}
  SInt16 GetObjectKind() const override { return 1; }
  UInt8 GetRecordKind() const override;
  LayoutObject* Clone() const override { return new RectObject(*this); }
  OSType ChunkId() const override { return MakeOSType("RECT"); }

 protected:
  RectObject(const RectObject& other) = default;
};

class RoundRectObject : public RectObject {
 public:
  explicit RoundRectObject(Layout* layout = nullptr) : RectObject(layout) {}
  SInt16 GetObjectKind() const override { return 2; }
  UInt8 GetRecordKind() const override;
  LayoutObject* Clone() const override { return new RoundRectObject(*this); }
  OSType ChunkId() const override { return MakeOSType("RRCT"); }

 protected:
  RoundRectObject(const RoundRectObject& other) = default;
};

class OvalObject : public DrawingObject {
 public:
  explicit OvalObject(Layout* layout = nullptr) : DrawingObject(layout) {}
  SInt16 GetObjectKind() const override { return 3; }
  UInt8 GetRecordKind() const override;
  LayoutObject* Clone() const override { return new OvalObject(*this); }
  OSType ChunkId() const override { return MakeOSType("OVAL"); }

 protected:
  OvalObject(const OvalObject& other) = default;
};

// A line: its record's direction is computed from the rectangle as drawn
// (before its sides are put in order).
class LineObject : public DrawingObject {
 public:
  explicit LineObject(Layout* layout = nullptr) : DrawingObject(layout) {}
  SInt16 GetObjectKind() const override { return 4; }
  UInt8 GetRecordKind() const override;
  LayoutObject* Clone() const override { return new LineObject(*this); }
  OSType ChunkId() const override { return MakeOSType("LINE"); }

 protected:
  LineObject(const LineObject& other) = default;
};

// A matrix of countA by countB cells (2 by 2 when new).
class MatrixObject : public DrawingObject {
 public:
  explicit MatrixObject(Layout* layout = nullptr) : DrawingObject(layout) {}
  SInt16 GetObjectKind() const override { return 9; }
  UInt8 GetRecordKind() const override;
  bool IsMatrix() const override { return true; }
  // The 38-byte matrix block.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  Handle MakeObjectRecord() override;
  LayoutObject* Clone() const override { return new MatrixObject(*this); }
  OSType ChunkId() const override { return MakeOSType("GRID"); }
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  SInt16 countA = 2;
  SInt16 countB = 2;

 protected:
  MatrixObject(const MatrixObject& other) = default;
};

}  // namespace forms
