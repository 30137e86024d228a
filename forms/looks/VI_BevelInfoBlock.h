// VI_BevelInfoBlock: the parsed and laid-out description of one bevel button
// (display kinds 18 to 20), read by every look's bevel drawing and by the
// bevel trackers, which never parse the parameter string themselves.
//
// The parameter string is the object's format: fields cut at the language's
// list separator, in order title; icon reference; background reference;
// title placement; show title; show icon; bevel kind; horizontal inset;
// vertical inset; pressed offset; arrow kind[; underline on hover]. Only a
// string that reaches the eleventh field is "parsed"; fields a shorter
// string does not reach keep the values of the previous fill, which is why
// the run-time object fills its embedded block without a reset.
//
// The layout itself (content and arrow rectangles from the look, icon and
// title placement) belongs to the look handlers; until a look lays the block
// out, the arrow rectangle stays empty and needsLayout stays 1. The icon and
// background pictures are loaded here, each held by one reference.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VCachedBitmap;

namespace forms {

class VIObj;
class VI_Handler;

// What a bevel description reads of the run-time object it belongs to. The
// bevel button object (forms/entry/ui/VFormObject_BevelButton) implements
// it; the looks reach the embedded block back through BevelInfo().
class VI_BevelOwner {
 public:
  virtual ~VI_BevelOwner() = default;
  // The object's rectangle as its form context reports it.
  virtual Rect GetBevelBounds() = 0;
  // The object's format string (its parameter string), at most 255 characters.
  virtual void GetBevelParameters(Str255 params) = 0;
  virtual class VI_BevelInfoBlock& BevelInfo() = 0;
};

class VI_BevelInfoBlock : public VObject {
 public:
  // Bevel kinds the system tells apart (each look decides how the others look).
  enum : SInt16 {
    kPlainFrame = 1,
    kPictureStrip = 4,
    kStretchedBackground = 1966,
    kTiledBackground = 1967,
    kKeepsPlacementWithoutIcon = 1970,
  };
  // Arrow kinds: no menu, the whole button opens its menu, a separate arrow part.
  enum : SInt16 { kNoArrow = 0, kWholeButtonArrow = 1, kSeparateArrow = 2 };
  // Answers of HitPart.
  enum : SInt16 { kHitNone = 0, kHitButton = 1, kHitMenu = 2 };

  // No owner, no icon, no background, then Reset.
  VI_BevelInfoBlock();
  // Releases the icon and the background.
  ~VI_BevelInfoBlock() override;
  VI_BevelInfoBlock(const VI_BevelInfoBlock&) = delete;
  VI_BevelInfoBlock& operator=(const VI_BevelInfoBlock&) = delete;

  // The defaults: empty texts, placement 0, nothing shown, parsed 0, bevel
  // kind 1, insets 10, needs layout 1, no arrow, empty arrow rectangle and
  // bounds. The pictures are kept (released only when replaced or destroyed).
  void Reset();

  // Reset when asked; owner := object; bounds := its rectangle; the fields
  // of its parameter string; its pictures; needs layout := 1 (the layout
  // waits for the next drawing or tracking step).
  void InitFromObject(VI_BevelOwner* object, bool reset);

  // Reset when asked; no owner; bounds := `r`; the fields of `params` (a
  // description's own text, for a bevel drawn without a run-time object);
  // its pictures. The looks lay it out as they draw.
  void InitFromDescription(const Rect& r, ConstStr255Param params, bool reset);

  // Fills fields 1 to 12 from a parameter string (see the file comment). An
  // empty string sets the bevel kind to 1 and changes nothing else.
  void ParseParameters(ConstStr255Param params);

  // Loads the icon (when shown) and the background (bevel kinds 4, 1966 and
  // 1967) from their references, replacing the pictures held.
  void LoadPictures();
  // A picture reference: ":" and a number, the language's resource files'
  // 'PICT' with its 'MASK'; "?" and a number, the structure's; anything
  // else a picture variable (an interprocess one after the interprocess
  // prefix), whose non-picture value gives an empty bitmap. Null when the
  // reference names nothing. The caller owns the one reference answered.
  static VCachedBitmap* LoadPicture(ConstStr255Param reference);

  // Rewrites the title's escapes: "\\" becomes one backslash, a backslash
  // before anything else (or ending the title) a line break (13). True, and
  // multiLineTitle set, when the title now holds a line break.
  bool ExpandTitleEscapes();

  // -- Layout (defined with the looks, forms/looks/ui/VI_BevelLayout.cpp,
  // which alone call them: the content rectangle is the look's) --
  // Nothing until parsed. The look's content and arrow rectangles, the
  // icon's and background's sizes, the title resolved (":list,item" unless
  // drawn forced active), its escapes expanded and measured in the current
  // port's font, the icon and title placed in the content by the title
  // placement, then the picture frames; needs layout := 0.
  // `look` is the handler drawing it (null: the description's own).
  void Layout(VIObj& object, VI_Handler* look = nullptr);
  // Layout when needs layout is set, else only the picture frames. Every
  // drawing step of a bevel button calls it first.
  void UpdateLayout(VIObj& object, VI_Handler* look = nullptr);
  // The frames of the icon strip and the kind-4 background for the
  // description's availability, activity, state and value.
  void SelectPictureFrames(const VIObj& object);

  // Whether the bevel kind takes clicks (false for 1966, 1967, 1971, 2000, 2002, 2011).
  bool IsTrackable() const;
  // 0 outside, 1 the button, 2 the menu part.
  SInt16 HitPart(Point where) const;

  // Fields, in the order the looks read them.
  UInt8 parsed = 0;
  UInt8 needsLayout = 1;
  Str255 title = {0};
  SInt32 titleScript = 0;
  Str255 iconReference = {0};
  VCachedBitmap* icon = nullptr;
  SInt16 iconWidth = 0;
  SInt16 iconStripHeight = 0;
  Str255 backgroundReference = {0};
  VCachedBitmap* background = nullptr;
  SInt16 backgroundWidth = 0;
  SInt16 backgroundHeight = 0;
  SInt16 titlePlacement = 0;
  UInt8 showTitle = 0;
  UInt8 showIcon = 0;
  SInt16 bevelKind = kPlainFrame;
  SInt16 horizontalInset = 10;
  SInt16 verticalInset = 10;
  SInt16 pressedOffset = 0;
  Rect titleRect = {0, 0, 0, 0};
  Rect iconRect = {0, 0, 0, 0};
  Rect iconStripRect = {0, 0, 0, 0};
  Rect backgroundRect = {0, 0, 0, 0};
  Rect arrowRect = {0, 0, 0, 0};
  Rect bounds = {0, 0, 0, 0};
  Rect contentRect = {0, 0, 0, 0};
  UInt8 multiLineTitle = 0;
  SInt16 arrowKind = kNoArrow;
  UInt8 underlineOnHover = 0;
  VI_BevelOwner* owner = nullptr;

 private:
  static void ReplacePicture(VCachedBitmap** held, VCachedBitmap* picture);
};

}  // namespace forms
