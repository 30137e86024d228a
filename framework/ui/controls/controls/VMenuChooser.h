// The menu choosers: small buttons that show a swatch of their command's
// value and, clicked, pop up a menu to pick another: a colour
// (VColorChooser, with a colour menu), a fill pattern (VPatternChooser,
// with a pattern menu) or a line width (VLineWidthChooser, with a text menu
// of an 'XMNU' resource). Tool bars and status bars build them from 'XCCH'
// records; VMenuChooser, their base, reads the record, holds the optional
// icon drawn at the left, draws the button and has the subclass draw the
// swatch.
//
// The colour and pattern menus set the command's value themselves; the
// line-width menu's choice comes back as a frame message whose param is the
// chosen item's tag, the width, which the chooser sets.
//
// Values (the command's value as a long): a colour is a packed 0x00BBGGRR,
// or, with a high byte not 0, the 1-based index of an entry of the
// command's target, whose text shows; a pattern is 1 (none: the
// application's 'STR ' 9016) or 2 to n + 1 (pattern value - 1 of 'PAT#'
// 9000); a width of 1 or more draws a line, 0 or less the width menu's
// item tagged 0. No command, no value or a null value: a checkerboard.
//
// 'XCCH' record (big-endian): command number, left, top, width (0: from the
// icon), height (replaced when there is an icon), each 4 bytes; 2 not read;
// the 'cicn' id of the icon (0: none) and the 'XMNU' id of the width menu,
// each 2, signed. A record shorter than its 26 bytes counts as missing.
#pragma once

#include <vector>

#include "framework/core/VUniString.h"
#include "framework/ui/controls/controls/VControl.h"
#include "platform/draw/PixelTypes.h"

class VIcon;
class VMenu;
class VTextMenu;

inline constexpr ResType kMenuChooserRecordType = 0x58434348;  // 'XCCH'
constexpr SInt32 kMenuChooserRecordSize = 26;
// The size of a chooser whose record is missing.
constexpr SInt32 kMenuChooserDefaultSide = 20;
// The box kinds of the button and of the swatch's frame beside an icon.
constexpr SInt32 kBoxChooserButton = 9;
constexpr SInt32 kBoxChooserSwatchFrame = 17;
// The look colour of a swatch's text and lines.
constexpr SInt32 kChooserSwatchColor = 10;
// The application's word for no pattern.
inline constexpr SInt16 kNoPatternStringId = 9016;
// A width menu's message whose param is this or more is no width.
constexpr SInt32 kFirstNonWidthParam = 100;

class VMenuChooser : public VControl {
 public:
  // Bound to the command number (the clones).
  VMenuChooser(VView* parent, SInt32 commandNumber);
  // Bound to the override when it is not 0, else to the record's command.
  // Without an id or a file nothing more; without a record (or with one
  // too short), 20 x 20 at (0, 0). The icon is read from the file, else
  // from the application's resources.
  VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
               SInt32 commandOverride);
  ~VMenuChooser() override;

  // -- VFrame slots replaced --
  // Box kind 9 in state 0, then the icon (dimmed while the command is
  // disabled) and the swatch.
  void Draw(VPainter* painter) override;
  bool CanBecomeTarget() override;
  // The view part, the source's command, its icon (shared) and menu id.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;

  // -- new virtual slot --
  // Draws the value's swatch into the rectangle.
  virtual void DrawSwatch(VPainter* painter, const VRect& rect) = 0;

  // -- non-virtual --
  VIcon* GetIcon() const { return icon; }
  bool OwnsIcon() const { return ownsIcon; }
  SInt16 GetMenuId() const { return menuId; }
  // The swatch's rectangle Draw gives DrawSwatch.
  VRect GetSwatchRect() const;

 protected:
  // A text in the swatch: the system font of kind 5, look colour 10, at the
  // left, centred vertically.
  static void DrawSwatchText(VPainter* painter, const VRect& rect, const VString& text);
  // Whether the swatch shows the checkerboard: no command, or no value or a
  // null one.
  bool HasNoValue() const;
  // Pops the menu up under the chooser.
  void PopUpBelow(VMenu* menu);

  VIcon* icon = nullptr;
  bool ownsIcon = false;
  SInt16 menuId = 0;
};

class VColorChooser : public VMenuChooser {
 public:
  VColorChooser(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                SInt32 commandOverride);
  // Bound to the command number (the clones).
  VColorChooser(VView* parent, SInt32 commandNumber);
  // Pops up a small colour menu on the command, made for the click.
  bool Click(VClic* clic) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void DrawSwatch(VPainter* painter, const VRect& rect) override;
};

class VPatternChooser : public VMenuChooser {
 public:
  // Keeps a copy of the application's 'PAT#' 9000.
  VPatternChooser(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                  SInt32 commandOverride);
  // Bound to the command number (the clones).
  VPatternChooser(VView* parent, SInt32 commandNumber);
  // Pops up a small pattern menu on the command, made for the click.
  bool Click(VClic* clic) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void DrawSwatch(VPainter* painter, const VRect& rect) override;

  SInt32 GetPatternCount() const { return SInt32(patterns.size()); }

 private:
  std::vector<Pattern> patterns;  // pattern n at n - 1
};

class VLineWidthChooser : public VMenuChooser {
 public:
  // The width menu is read from the 'XMNU' of the record's menu id, with no
  // command of its own; a command whose value is null starts at 1. The item
  // tagged 0 gives the text shown for widths below 1.
  VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                    SInt32 commandOverride);
  // Gives up its reference to the width menu; the menu it made loses its
  // owner frame first, so copies that still hold it send nothing.
  ~VLineWidthChooser() override;

  // Pops up the width menu with the item tagged with the current width
  // marked (its command holding that item's command number, 0 for none).
  bool Click(VClic* clic) override;
  // A width chosen in the width menu (param below 100) becomes the value,
  // and the chooser's own command climbs; any other message climbs as it is.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // As the base's, and the source's width menu (shared).
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  void DrawSwatch(VPainter* painter, const VRect& rect) override;

  VTextMenu* GetWidthMenu() const { return widthMenu; }
  bool OwnsWidthMenu() const { return ownsWidthMenu; }
  void GetNoneLabel(VString& out) const { out.AssignString(noneLabel); }

 private:
  // The clones: bound, no menu.
  VLineWidthChooser(VView* parent, SInt32 commandNumber);
  void DropWidthMenu();

  VStr<40> noneLabel;
  VTextMenu* widthMenu = nullptr;  // one reference held
  bool ownsWidthMenu = false;      // made by this chooser: its owner frame
};
