// VShape and its plain subclasses VRect and VOval: the framework's boxes.
//
// A box is held as left, top, width and height in 32-bit coordinates; its
// right (left + width) and bottom (top + height) edges are exclusive. A box
// is empty when its width or height is 0 or less. Constructors store the
// absolute sizes they are given; the setters store what they compute, so a
// negative size can arise from them and then reads as empty. Conversion to
// the toolbox's 16-bit Rect pins each edge to the 16-bit range (ToQDRect).
//
// VRect and VOval add no data: an oval is drawn inscribed in its box and
// otherwise behaves as the box.
#pragma once

#include "framework/core/VObject.h"
#include "framework/system/VPoint.h"

class VRect;

class VShape : public VObject {
 public:
  VShape() = default;
  // Sizes are stored as absolute values.
  VShape(SInt32 left, SInt32 top, SInt32 width, SInt32 height);

  virtual void SetPosition(SInt32 left, SInt32 top);
  // Stored as given, negative sizes included.
  virtual void SetSize(SInt32 width, SInt32 height);
  // left <= x < right and top <= y < bottom.
  virtual bool ContainsPoint(const VPoint& point) const;
  // The point measured from the box's top-left corner.
  virtual bool ContainsLocalPoint(const VPoint& point) const;
  // Moves each edge inwards by dx or dy (negative values grow the box).
  virtual void Inset(SInt32 dx, SInt32 dy);
  // Edges compare inclusively: boxes that only touch overlap.
  virtual bool Overlaps(const VRect& other) const;
  virtual void SetEmpty();
  virtual bool IsEmpty() const;

  SInt32 GetLeft() const { return fLeft; }
  SInt32 GetTop() const { return fTop; }
  SInt32 GetWidth() const { return fWidth; }
  SInt32 GetHeight() const { return fHeight; }
  SInt32 GetRight() const { return fLeft + fWidth; }
  SInt32 GetBottom() const { return fTop + fHeight; }

 protected:
  SInt32 fLeft = 0;
  SInt32 fTop = 0;
  SInt32 fWidth = 0;
  SInt32 fHeight = 0;
};

class VRect : public VShape {
 public:
  VRect() = default;
  VRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) : VShape(left, top, width, height) {}
  VRect(const VRect& other) : VRect(static_cast<const VShape&>(other)) {}
  explicit VRect(const VShape& shape)
      : VShape(shape.GetLeft(), shape.GetTop(), shape.GetWidth(), shape.GetHeight()) {}
  // From two toolbox points: the first is the corner, the sizes are the
  // absolute differences (so a reversed pair keeps the first point).
  VRect(Point topLeft, Point bottomRight);
  VRect& operator=(const VRect& other) {
    Assign(other);
    return *this;
  }

  // Takes the other's position and size through the virtual setters.
  void Assign(const VRect& other);
  // The smallest box holding both; an empty box's corner counts too.
  void Union(const VRect& other);
  // The overlap of both; (0, 0, 0, 0) when they do not overlap (touching
  // boxes included).
  void Intersect(const VRect& other);
  // The toolbox rectangle, each edge pinned to the 16-bit range.
  void ToQDRect(Rect* out) const;
};

class VOval : public VShape {
 public:
  VOval() = default;
  VOval(SInt32 left, SInt32 top, SInt32 width, SInt32 height) : VShape(left, top, width, height) {}
};
