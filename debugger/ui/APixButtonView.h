// The picture buttons of a kit window's button bar: an icon, optionally
// with a title to its right. A titled button is a toggle (its value flips
// 0 and 1 at each click and it shows pressed while on); an icon-only button
// is a plain push (value -1). The button follows the mouse while it is
// held and reports its command only when released inside.
//
// APixButtonView draws its bevel by hand; APixButtonBG asks the current
// look's appearance handler for it.
#pragma once

#include <memory>

#include "debugger/ui/AView.h"
#include "framework/core/IconCache.h"

namespace debugger {

// pressed: the press itself, then whether the mouse is inside.
inline constexpr UInt8 kPixButtonReleased = 0;
inline constexpr UInt8 kPixButtonInside = 1;
inline constexpr UInt8 kPixButtonPress = 2;

// The faces' grays.
inline constexpr RGBColor kPixButtonLightGray = {0xC000, 0xC000, 0xC000};
inline constexpr RGBColor kPixButtonDarkGray = {0x4000, 0x4000, 0x4000};

class APixButtonView : public AView {
 public:
  // The registry's button: no icon, command 0, no tip.
  APixButtonView();
  // The icon (none for 0), the command a click reports, and the tip: item
  // tipItem of 'STR#' tipList (-1: none).
  APixButtonView(SInt16 iconId, SInt32 command, SInt16 tipList, SInt16 tipItem);
  ~APixButtonView() override;

  // A titled button fills its background through the look; the face by the
  // state, then the title right of the icon.
  void DrawContent() override;
  // The arrow; a resting mouse shows the button's tip.
  bool AdjustCursor(Point point) override;
  // The press starts tracking; the release inside redraws the face and runs
  // Clicked. The owner's tracking and capturedView are cleared at the
  // release whatever happened.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // Pressed inside, normal outside (a toggled titled button keeps its face).
  void MouseDragged(Point point) override;
  // Sized to the icon first (see Create).
  void SetBounds(const Rect& rect, bool redraw) override;
  // Titled: 0 or 1, the toggle; icon-only: -1.
  SInt32 GetValue() override;
  void SetValue(SInt32 value) override;
  void SetCommand(SInt32 number) override;
  SInt32 GetCommand() override;
  bool PerformClick() override;
  // Flips toggled and reports DoMessage(command, GetValue(), this); true.
  bool Clicked(Point point, UInt16 modifiers) override;
  // Keeps a non-empty title; the height becomes the icon's and, without a
  // title, the width too.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;

  virtual void DrawNormal();
  virtual void DrawPressed();
  // The normal face.
  virtual void DrawDisabled();
  virtual void GetIconSize(SInt16* width, SInt16* height);

  bool HasTitle() const { return title != nullptr; }

  SInt16 iconId = 0;
  SInt32 command = 0;
  SInt16 tipList = -1;
  SInt16 tipItem = -1;
  UInt8 pressed = kPixButtonReleased;
  bool toggled = false;
  Handle title = nullptr;  // length-prefixed; owned; null for an icon-only button
  std::unique_ptr<AIcon> icon;

 protected:
  // The face a titled button shows by its toggle, else the normal one.
  void DrawFace(bool pressedFace);
  // Bounds sized to the icon (and, without a title, its width).
  Rect SizedToIcon(const Rect& rect);
  // The icon in r, black on white.
  void DrawIconIn(const Rect& r);
};

class APixButtonBG : public APixButtonView {
 public:
  APixButtonBG();
  APixButtonBG(SInt16 iconId, SInt32 command, SInt16 tipList, SInt16 tipItem);

  // The look's bevel (face 2), the icon 2 pixels from the left, centred.
  void DrawNormal() override;
  // The look's bevel (face 1), the icon one pixel further right and down.
  void DrawPressed() override;
  void GetIconSize(SInt16* width, SInt16* height) override;

 private:
  void DrawBevelAndIcon(SInt16 face, SInt16 offset);
};

}  // namespace debugger
