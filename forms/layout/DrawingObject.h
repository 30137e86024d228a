// The layout objects that draw a shape: rectangles, rounded rectangles,
// ovals, lines and matrices. They keep their colours and flags, and build
// their object record through one shape record builder with the record kind
// of their class.
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

// Colours and flags as the drawing, editable, text and picture objects keep
// them.
struct LayoutColors {
  SInt32 fore = 0;
  SInt32 back = 0;
  SInt32 flags = 0;
};

class DrawingObject : public LayoutObject {
 public:
  // A new shape record (a rectangle's layout, or the matrix's for kind 19)
  // of `recordKind` with the object's rectangle and name; null for any
  // other kind or when memory is short.
  static Handle NewShapeRecord(const LayoutObject& object, UInt8 recordKind);

  Handle MakeObjectRecord() override;
  SInt32 GetColorFlags() const override { return colors_.flags; }
  void SetForeColor(SInt32 color) override { colors_.fore = color; }
  void SetBackColor(SInt32 color) override { colors_.back = color; }
  void SetColorFlags(SInt32 flags) override { colors_.flags = flags; }
  const LayoutColors& GetColors() const { return colors_; }

 private:
  LayoutColors colors_;
};

class RectObject : public DrawingObject {
 public:
  SInt16 GetObjectKind() const override { return 1; }
  UInt8 GetRecordKind() const override;
};

class RoundRectObject : public DrawingObject {
 public:
  SInt16 GetObjectKind() const override { return 2; }
  UInt8 GetRecordKind() const override;
};

class OvalObject : public DrawingObject {
 public:
  SInt16 GetObjectKind() const override { return 3; }
  UInt8 GetRecordKind() const override;
};

class LineObject : public DrawingObject {
 public:
  SInt16 GetObjectKind() const override { return 4; }
  UInt8 GetRecordKind() const override;
};

class MatrixObject : public DrawingObject {
 public:
  SInt16 GetObjectKind() const override { return 9; }
  UInt8 GetRecordKind() const override;
  bool IsMatrixObject() const override { return true; }
};

}  // namespace forms
