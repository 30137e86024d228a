// The drawing steps every look shares: the common pen set-up of a box, fills,
// two-tone edges, frames, titles (plain, embossed, centred), the default box
// and the looks' colour pictures.
//
// Coordinates are the painter's; a box is (left, top, width, height) and its
// last column and row are right - 1 and bottom - 1, where right = left +
// width and bottom = top + height. Colours are look colour indices, so a
// look's own table (through the painter) decides what they are.
#pragma once

#include "framework/system/VIcon.h"
#include "framework/ui/views/VPainter.h"
#include "platform/MacTypes.h"

namespace looks {

// A box as the looks pass it around.
struct Box {
  SInt32 left, top, width, height;
  SInt32 right() const { return left + width; }
  SInt32 bottom() const { return top + height; }
  Box Inset(SInt32 d) const { return {left + d, top + d, width - 2 * d, height - 2 * d}; }
};

// Box states the looks read.
enum : SInt32 {
  kNormal = 0,
  kOn = 1,
  kMixed = 2,
  kPushed = -100,
  kPushedOn = -99,
  kPushedMixed = -97,
  kDisabled = -96,
  kDisabledOn = -95,
  kDisabledMixed = -94,
  kInactive = -93,
};

inline bool IsDisabledState(SInt32 s) {
  return s == kDisabled || s == kDisabledOn || s == kDisabledMixed;
}
inline bool IsCheckedState(SInt32 s) { return s == kOn || s == kPushedOn || s == kDisabledOn; }
inline bool IsMixedState(SInt32 s) {
  return s == kMixed || s == kPushedMixed || s == kDisabledMixed;
}

// The look drawing a box: its colours and system fonts are the ones the
// box is drawn in, whatever the painter's own look (a painter knows only the
// Windows-style and theme entries). Set for the scope of a handler's
// DrawBox; nested boxes of another handler (the theme's fallback) set
// theirs.
class StDrawingLook {
 public:
  explicit StDrawingLook(VLookHandler* look);
  ~StDrawingLook();
  StDrawingLook(const StDrawingLook&) = delete;
  StDrawingLook& operator=(const StDrawingLook&) = delete;

 private:
  VLookHandler* fSaved;
};
// The drawing look's colour of an index, white where it has none; the
// painter's look colour outside any DrawBox.
PainterColor LookColor(VPainter* p, SInt32 index);
// The painter's pens and text in the drawing look's colour of an index.
void SetFill(VPainter* p, SInt32 index);
void SetLine(VPainter* p, SInt32 index);
void SetText(VPainter* p, SInt32 index);
void SetBack(VPainter* p, SInt32 index);
// The painter's font becomes the drawing look's system font of a kind
// ("Geneva" 9 when the look has none for it).
void SetSystemFont(VPainter* p, SInt32 kind);

// Solid fill and line patterns, line width 1, drawing mode 0: what every
// box starts from.
void BeginBox(VPainter* p);
// Fills the box with a look colour.
void Fill(VPainter* p, SInt32 color, const Box& b);
// A line in a look colour, both ends included.
void Line(VPainter* p, SInt32 color, SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2);
// The left and top edges in colour a (from the bottom-left corner up and to
// the right), then the bottom and right edges in colour b (from the
// bottom-left corner to the right and up).
void Edges(VPainter* p, SInt32 a, SInt32 b, const Box& box);
// The left and top edges alone, and the bottom and right edges alone.
void TopLeftEdges(VPainter* p, SInt32 color, const Box& box);
void BottomRightEdges(VPainter* p, SInt32 color, const Box& box);
// A one-pixel frame in a look colour.
void Frame(VPainter* p, SInt32 color, const Box& box);
// Fill colour 0 and line colour 10 over the box: what a type a look does
// not know draws.
void DefaultBox(VPainter* p, const Box& box);

// The title in a text colour, justified horizontally by hJust (0 left, 1
// centre, -1 right) and centred vertically; theme text when useTheme.
void Title(VPainter* p, const VString* title, SInt32 color, SInt16 hJust, const Box& box,
           bool useTheme = false);
// The title in colour 20 one pixel right and down, then in colour 29: how a
// disabled title looks.
void EmbossedTitle(VPainter* p, const VString* title, SInt16 hJust, const Box& box,
                   bool useTheme = false);

// A colour picture of the looks, loaded by its resource name the first time
// a box needs it and kept until the handler goes. A name no resource file
// has leaves an empty icon, which draws nothing.
class LookPicture {
 public:
  explicit LookPicture(const char* name) : fName(name) {}
  ~LookPicture();
  LookPicture(const LookPicture&) = delete;
  LookPicture& operator=(const LookPicture&) = delete;
  // The icon, loaded on first use; null when it has no image.
  VIcon* Get();
  bool IsLoaded() const { return fIcon != nullptr; }
  const char* GetName() const { return fName; }

 private:
  const char* fName;
  VIcon* fIcon = nullptr;
};

// How a picture is drawn: as it is, dimmed (halfway to white).
enum class PictureMode { kNormal, kDimmed };
// Draws the picture with its top-left at (left, top), through its mask.
void DrawPicture(VPainter* p, LookPicture& picture, SInt32 left, SInt32 top,
                 PictureMode mode = PictureMode::kNormal);
// Draws the picture centred in the box, moved by (dx, dy).
void DrawPictureCentred(VPainter* p, LookPicture& picture, const Box& box, PictureMode mode,
                        SInt32 dx = 0, SInt32 dy = 0);

// Index into the nine state pictures of check boxes and radio buttons:
// normal, checked, mixed, pushed normal, pushed checked, pushed mixed,
// disabled normal, disabled checked, disabled mixed. A state not listed
// is normal.
int StatePictureIndex(SInt32 state);

}  // namespace looks
