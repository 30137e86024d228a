// VLayoutFrame: the layout object that hosts a framework view in the layout
// of a form. The list box object derives from it and carries the frame part
// (WriteFrameHead, ReadChunk) at the start of its own chunk. Beside it, the
// update accumulator and the helpers that redraw parts of a layout window
// through the layout's screen (LayoutScreen).
#pragma once

#include "forms/layout/EditableObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "platform/MacTypes.h"

class VFrame;
struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;

namespace forms {

// How a layout is shown: its window, the view that shows it, the zoom
// factor and the offsets that turn layout coordinates into window ones.
// The layout window owns it and sets Layout::screen to it.
struct LayoutScreen {
  WindowRef window = nullptr;
  VFrame* view = nullptr;
  double zoom = 1.0;
  Point origin = {0, 0};  // the view's, in the window
  Point scroll = {0, 0};
  Point margin = {0, 0};
  // The layout view's visible area in window coordinates.
  VRect visible;
};
LayoutScreen* ScreenOf(const LayoutObject& object);

// The frame modes a chunk gives (any other byte reads as the first).
inline constexpr SInt32 kFrameModeFirst = 1;
inline constexpr SInt32 kFrameModeSecond = 2;
inline constexpr SInt32 kFrameModeNew = 10;
inline constexpr SInt32 kFrameNameLimit = 31;

class VLayoutFrame : public EditableObject {
 public:
  explicit VLayoutFrame(Layout* layout = nullptr);
  // Deletes the view and the second object.
  ~VLayoutFrame() override;

  // Reads nothing: 0.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  bool IsFrame() const override { return true; }
  // Frames keep their size.
  void ScaleRect(SInt16 percent, bool scaleSize) override;
  void FrameAttach() override;
  // In a layout, detaches the view from its parent and makes it inactive.
  void FrameDetach() override;
  SInt16 GetFieldType() const override { return 5; }
  SInt16 GetFormatCharA() const override { return 0; }
  SInt16 GetFormatCharB() const override { return 0; }
  SInt16 GetFormatCharC() const override { return 0; }
  bool GetFormatText(VString& out) const override;
  // Frames keep no extra record: the caller keeps `record`.
  void AdoptExtraRecord(Handle record) override;
  // The frame part (see WriteFrameHead).
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  // Moves and sizes the view over the rect in window coordinates (no
  // redraw); with `invalidate`, the rect is redrawn afterwards.
  virtual void PlaceFrameView(bool invalidate);

  // The hosted view and the list box's second object, owned.
  VFrame* view = nullptr;
  VObject* second = nullptr;
  SInt32 changeCount = 0;
  VStr<kFrameNameLimit> frameName;
  SInt32 frameMode = kFrameModeNew;

 protected:
  // The editable part, frameName and frameMode; no view, no second object,
  // changeCount 0.
  VLayoutFrame(const VLayoutFrame& other);
};

void BumpFrameChangeCount(VLayoutFrame* frame);

// The frame part of a chunk: rect, name, look (16-bit) and lookOption,
// recordOptionA, layer, frameName (a 32-bit count n, then n + 1 UTF-16
// units, the last 0; nothing more for n = 0), frameMode (1 byte). The list
// box writes its own data after it into `out` and puts the chunk.
void WriteFrameHead(const VLayoutFrame& frame, ChunkBodyWriter& out);

// Collects the rects to redraw in a window and adds them as one.
struct LayoutUpdateAccumulator {
  WindowRef window = nullptr;
  SInt16 h = 0;
  SInt16 v = 0;
  bool hasRect = false;
  Rect rect = {0, 0, 0, 0};
};
// Puts `r` in order, offsets it by the accumulator's offset, grows it by 5
// on each side and adds it to the union.
void AddUpdateRect(LayoutUpdateAccumulator* acc, const Rect& r);
void AddObjectUpdateRect(LayoutUpdateAccumulator* acc, const LayoutObject& object);
// With a rect and a window: the union grown by 16 goes to the window's
// pending update. Nothing otherwise.
void FlushUpdateRect(LayoutUpdateAccumulator* acc);
// Redraw the object's rect, or `r`, in the layout's window (nothing
// without a layout screen).
void InvalidateObjectRect(const LayoutObject& object);
void InvalidateLayoutRect(const LayoutObject& object, const VRect& r);
// The rect spanned by the object's corners in window coordinates, within
// the view's visible area; empty without a layout screen.
void ClipRectToLayout(const LayoutObject& object, VRect* out);
// A layout point in window coordinates: each coordinate times the zoom
// (rounded away from zero by 0.01, truncated), plus the view's origin, the
// scroll offset and the margin.
void LayoutToWindowPoint(Point* out, const LayoutScreen& screen, Point p);

}  // namespace forms
