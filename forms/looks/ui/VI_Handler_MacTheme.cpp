/*
 * Draws form objects with the Mac theme routines: buttons, pop-ups, combo boxes, group boxes and
 * bevels, with VI_Handler_Platinum taking some of the rest. ButtonRequest turns an object into a
 * theme button kind, draw info and a choice of label, and the drawing, the background bounds and
 * part of the sizing start from that one answer so that they agree. The label callbacks are made
 * in Open and released in Close; DrawPushButton hands them a stack holder from which they find the
 * object again. Drawing goes to the current port, and small stack classes save and put back theme
 * state and colours.
 */
#include "forms/looks/ui/VI_Handler_MacTheme.h"

#include <algorithm>
#include <cstdint>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "framework/core/IconCache.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/CachedBitmaps.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/TextBlockMeasure.h"
#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

// What a label procedure is told about the element it draws the title of;
// lives for one DrawThemeButton call. A clip kept here is the one to put
// back before the title is drawn (the mini buttons draw in a narrower band
// than their description) and is disposed with the holder.
struct MacThemeCallbackUserData {
  // Only references are kept, so the holder must not outlive the object or the handler; as a local
  // of the drawing method it cannot.
  MacThemeCallbackUserData(VIObj& o, VI_Handler_MacTheme& h) : object(o), handler(h) {}
  ~MacThemeCallbackUserData() {
    if (clip != nullptr) DisposeRgn(clip);
  }
  // A copy would own the same region, and both destructors would dispose it.
  MacThemeCallbackUserData(const MacThemeCallbackUserData&) = delete;
  MacThemeCallbackUserData& operator=(const MacThemeCallbackUserData&) = delete;
  // Must run before DrawThemeButton, so that the clip copied is the caller's. If no region can be
  // had, clip stays null and the label procedure leaves the port's clip as it finds it. Call it
  // once per holder at most, since the region is replaced without being disposed.
  void KeepClip() {
    clip = NewRgn();
    if (clip != nullptr) GetClip(clip);
  }
  // Ref and Of are the two halves of one cast: the theme carries the holder's address through its
  // reference value. The address is good only while the holder is in scope, that is, during the
  // DrawThemeButton call.
  URefCon Ref() { return reinterpret_cast<URefCon>(this); }
  static MacThemeCallbackUserData& Of(URefCon ref) {
    return *reinterpret_cast<MacThemeCallbackUserData*>(ref);
  }

  VIObj& object;
  VI_Handler_MacTheme& handler;
  // Null unless KeepClip ran and got its region; both the destructor and DrawRadioCheckLabel test
  // for that.
  RgnHandle clip = nullptr;
};

// The theme drawing state saved and normalised for a procedure's duration.
class StNormalizeDrawingState {
 public:
  StNormalizeDrawingState() {
    // The state must be read before it is normalised. If reading fails, the port is normalised all
    // the same, but the null tells the destructor that there is nothing to put back.
    if (GetThemeDrawingState(&saved_) != noErr) saved_ = nullptr;
    NormalizeThemeDrawingState();
  }
  ~StNormalizeDrawingState() {
    // The true asks the theme to dispose the saved state as well as set it, so it must not be
    // released again afterwards.
    if (saved_ != nullptr) SetThemeDrawingState(saved_, true);
  }
  StNormalizeDrawingState(const StNormalizeDrawingState&) = delete;
  StNormalizeDrawingState& operator=(const StNormalizeDrawingState&) = delete;

 private:
  ThemeDrawingState saved_ = nullptr;
};

// A title as a theme string (Mac Roman), released with the holder; null
// for a missing or empty title.
class TitleString {
 public:
  // The title is a Pascal string: title[0] is its length and the text starts at title + 1. The
  // copy is mutable because TruncateThemeText shortens the string in place, and the 0 sets no
  // limit on its length.
  explicit TitleString(ConstStringPtr title) {
    if (title != nullptr && title[0] != 0)
      text_ = CFStringCreateMutableCopy(
          nullptr, 0,
          Owned(CFStringCreateWithBytes(nullptr, title + 1, title[0], kCFStringEncodingMacRoman,
                                        false)));
  }
  ~TitleString() {
    if (text_ != nullptr) CFRelease(text_);
  }
  TitleString(const TitleString&) = delete;
  TitleString& operator=(const TitleString&) = delete;
  CFMutableStringRef get() const { return text_; }

 private:
  // The immutable string only lives until its mutable copy is made.
  struct Owned {
    explicit Owned(CFStringRef s) : s_(s) {}
    ~Owned() {
      if (s_ != nullptr) CFRelease(s_);
    }
    // Lets the temporary be passed straight to the copy call. It is destroyed at the end of that
    // full expression, after the copy has been made.
    operator CFStringRef() const { return s_; }
    CFStringRef s_;
  };
  CFMutableStringRef text_ = nullptr;
};

SInt16 Height(const Rect& r) { return SInt16(r.bottom - r.top); }
SInt16 Width(const Rect& r) { return SInt16(r.right - r.left); }
bool Enabled(const VIObj& object) { return (object.flags & kVIAvailable) != 0; }
bool Focused(const VIObj& object) { return (object.flags & kVIHasFocus) != 0; }

// Text dimensions: false when the theme could not measure.
bool Measure(CFStringRef text, ThemeDrawState state, bool wrap, SInt16 wrapWidth, Point* size,
             SInt16* baseline) {
  *size = Point{0, wrapWidth};
  *baseline = 0;
  // The outputs are already set here, so a caller that ignores the result still gets a height of 0
  // and the given width. A null text is what TitleString gives for an empty title; returning false
  // for it lets the label procedures stop before they touch the string.
  if (text == nullptr) return false;
  // On entry size.h holds the width to wrap at; on return size holds the text's measured height
  // and width. The measure uses the current port's font, so the font must be set before this is
  // called.
  return GetThemeTextDimensions(text, kThemeCurrentPortFont, state, wrap, size, baseline) == noErr;
}

// Every state other than the three dimmed ones, pressed included, takes the active colour.
ThemeTextColor LabelTextColor(ThemeDrawState state) {
  return state == kThemeStateInactive || state == kThemeStateUnavailable ||
                 state == kThemeStateUnavailableInactive
             ? kThemeTextColorPushButtonInactive
             : kThemeTextColorPushButtonActive;
}

// The title of push buttons and the wide pop-up button, in the label
// rectangle: wrapped when the rectangle is at least two lines high, else
// cut at its end to its width; centred for push buttons.
void DrawPushLabel(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                   URefCon userData, SInt16 depth, Boolean isColorDev) {
  MacThemeCallbackUserData& data = MacThemeCallbackUserData::Of(userData);
  StNormalizeDrawingState keep;
  TitleString title(data.object.title);
  Point size;
  SInt16 baseline;
  // Measured on one line first, to learn the height of a line. An empty title ends here, so the
  // calls below always have a string.
  if (!Measure(title.get(), info->state, false, 0, &size, &baseline)) return;
  const SInt16 width = Width(*bounds), height = Height(*bounds);
  bool wrap = false;
  if (height >= 2 * size.v) {
    wrap = true;
    // Wrapping changes the height, which the vertical centring below depends on, so the text is
    // measured again at the rectangle's width.
    if (!Measure(title.get(), info->state, true, width, &size, &baseline)) return;
  } else if (size.h > width) {
    // This shortens the string but leaves size as it was. Only size.v is used from here on, and
    // cutting a single line does not need a new height.
    TruncateThemeText(title.get(), kThemeCurrentPortFont, info->state, width, truncEnd, nullptr);
  }
  SetThemeTextColor(LabelTextColor(info->state), depth, isColorDev);
  Rect box = *bounds;
  // Centres the text with a correction of half the baseline offset. For a height of 20, text 16
  // high and a baseline of -4, the top moves by (20 - 16 + 2) / 2 = 3, where plain centring would
  // give 2.
  box.top = SInt16(box.top + (height - size.v - baseline / 2) / 2);
  box.bottom = SInt16(box.top + size.v);
  // The wide pop-up button shares this procedure and falls to the 0 below, the default alignment,
  // where the push buttons pass 1 for centred.
  const bool centred =
      kind == kThemePushButton || kind == kThemePushButtonSmall || kind == kThemePushButtonMini;
  DrawThemeTextBox(title.get(), kThemeCurrentPortFont, info->state, wrap, &box, centred ? 1 : 0,
                   nullptr);
}

// The width of the widest line of a title whose lines are separated by
// carriage returns.
SInt16 WidestLine(ConstStringPtr title) {
  SInt16 widest = 0;
  SInt16 start = 1;
  // Runs one past the last character so that the final line, which has no return after it, is
  // measured too. For "ab\rcd", length 5, the lines are closed at i = 3 (bytes 1 and 2) and i = 6
  // (bytes 4 and 5).
  for (SInt16 i = 1; i <= title[0] + 1; ++i) {
    // The end is tested first, so the byte after the title is never read.
    if (i == title[0] + 1 || title[i] == '\r') {
      widest = std::max<SInt16>(widest, TextWidth(title, start, SInt16(i - start)));
      // The next line starts after the return, which is itself never measured. Two returns in a
      // row give a line of width 0.
      start = SInt16(i + 1);
    }
  }
  return widest;
}

// The title of radio buttons and check boxes beside the mark, over the
// description's whole height.
void DrawRadioCheckLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo* info,
                         URefCon userData, SInt16 depth, Boolean isColorDev) {
  MacThemeCallbackUserData& data = MacThemeCallbackUserData::Of(userData);
  const VIObj& object = data.object;
  StNormalizeDrawingState keep;
  Rect label = *bounds;
  // Leaves two pixels between the mark and the title. Only the left edge and the width of this
  // rectangle are used; the vertical place comes from the object's own rectangle.
  InsetRect(&label, 2, 2);
  // The mini kinds are drawn in a band set by DrawPushButton, while the title uses the whole
  // description, so the clip kept before the theme call has to be back before any text is drawn.
  if (data.clip != nullptr) SetClip(data.clip);
  TitleString title(object.title);
  Point size;
  SInt16 baseline;
  if (!Measure(title.get(), info->state, false, 0, &size, &baseline)) return;
  const Rect& d = object.rect;
  const SInt16 descriptionHeight = Height(d);
  bool wrap = false;
  if (2 * size.v < descriptionHeight) {
    wrap = true;
    // The wrap width runs to the description's right edge, not to the inset label's, because the
    // box drawn below ends at d.right as well.
    if (!Measure(title.get(), info->state, true, SInt16(d.right - label.left), &size, &baseline))
      return;
  } else if (size.h > Width(label)) {
    TruncateThemeText(title.get(), kThemeCurrentPortFont, info->state, Width(label), truncEnd,
                      nullptr);
  }
  Rect box = {d.top, label.left, SInt16(d.top + size.v), d.right};
  // The box starts at the description's top and is moved down to its middle. For a description 17
  // high, text 13 high and a baseline of -4 the move is (17 - 2 - 13) / 2 = 1.
  OffsetRect(&box, 0, SInt16((descriptionHeight + baseline / 2 - size.v) / 2));
  SetThemeTextColor(LabelTextColor(info->state), depth, isColorDev);
  DrawThemeTextBox(title.get(), kThemeCurrentPortFont, info->state, wrap, &box, 0, nullptr);
  // Before 10.2 the focus is a grey frame around the title; later systems
  // draw it as the button's focus adornment.
  if (Focused(object) && VI_Handler_MacTheme::SystemVersion() < kMacThemeSystem102) {
    // The frame goes around the text and not the whole box, which reaches to the description's
    // right edge.
    SInt16 right = SInt16(box.left + size.h);
    // For a wrapped title the frame is no wider than its longest line between returns, so that it
    // does not enclose empty space when the measured width is larger.
    if (wrap && object.title != nullptr)
      right = std::min<SInt16>(right, SInt16(box.left + WidestLine(object.title)));
    Rect frame = {box.top, box.left, SInt16(box.top + size.v), right};
    // The negative inset grows the frame by a pixel on each side, to keep it off the letters.
    InsetRect(&frame, -1, -1);
    Pattern grey;
    GetQDGlobalsGray(&grey);
    PenPat(&grey);
    FrameRect(&frame);
  }
}

// The tab scroll buttons' arrow, the application's icon the user data
// names: 9000 back on a vertical band (up), 9001 back on a horizontal one
// (left), 9002 and 9003 forward (down, right); in the inactive states (0
// and 8) and while unavailable (7: the back button at the first tab, the
// forward one at the last) with the disabled icon transform, so that the
// arrow does not offer a scroll its button refuses. Without the icon
// (resources not loaded) the base's small arrow glyph stands in, grey in
// those states.
void DrawIconLabel(const Rect* bounds, ThemeButtonKind, const ThemeButtonDrawInfo* info,
                   URefCon userData, SInt16, Boolean) {
  StNormalizeDrawingState keep;
  SInt16 direction;
  // Here the user data is a plain number and not the address of a holder, so
  // MacThemeCallbackUserData::Of must not be used on it. Any other number draws nothing.
  switch (userData) {
    case 9000: direction = kVIArrowUp; break;
    case 9001: direction = kVIArrowLeft; break;
    case 9002: direction = kVIArrowDown; break;
    case 9003: direction = kVIArrowRight; break;
    default: return;
  }
  const bool dimmed = info->state == kThemeStateInactive ||
                      info->state == kThemeStateUnavailableInactive ||
                      info->state == kThemeStateUnavailable;
  // The user data doubles as the icon's ID, so the switch above also keeps unknown IDs from being
  // loaded.
  AIcon icon(SInt16(userData), false);
  if (icon.GetIcon() != nullptr) {
    if (dimmed)
      icon.DrawTransformed(bounds, true, true);
    else
      icon.Draw(bounds, false, true);
    return;
  }
  if (dimmed) {
    const RGBColor grey = {0x8080, 0x8080, 0x8080};
    RGBForeColor(&grey);
  }
  VI_DrawSmallArrow(*bounds, direction);
}

// Leaves the background alone: the look paints its own.
void EraseNothing(const Rect*, URefCon, SInt16, Boolean) {}

// Type sets of the offscreen and snapshot needs.
bool InTypeSetA(SInt8 type) {
  // Used as it stands by NeedsBackgroundSnapshot; the two offscreen questions ask InTypeSetB. A
  // type added here therefore changes all three answers.
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 12:
    case 13:
    case 18:
    case 19:
    case 20:
    case 24:
    case 26:
    case 28: return true;
    default: return false;
  }
}
// Types 16 and 25 are the only difference: they ask for an offscreen when printed or put in a
// picture, but not for a background snapshot.
bool InTypeSetB(SInt8 type) { return InTypeSetA(type) || type == 16 || type == 25; }

// Foreground and background kept across a drawing that sets its own.
class ColorKeeper {
 public:
  // Declare it before the first colour change in a scope, since it takes the colours in force at
  // that moment and puts them back when the scope ends, early returns included.
  ColorKeeper() {
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~ColorKeeper() {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  ColorKeeper(const ColorKeeper&) = delete;
  ColorKeeper& operator=(const ColorKeeper&) = delete;

 private:
  RGBColor fore_, back_;
};

}  // namespace

// Harmless after an explicit Close, which leaves every pointer null.
VI_Handler_MacTheme::~VI_Handler_MacTheme() { Close(); }

// -- what the drawings share --

SInt32 VI_Handler_MacTheme::SystemVersion() {
  // The result is binary coded decimal, so 10.3 reads as 0x1030 and versions compare in order as
  // plain numbers. When Gestalt fails the answer is 0, which every "from this system on" test
  // treats as older than any.
  SInt32 version = 0;
  return Gestalt('sysv', &version) == noErr ? version : 0;
}

// forceActive wins over the window. Otherwise the context's value must be exactly 1; any other
// value counts as inactive.
bool VI_Handler_MacTheme::IsActive(const VIObj& object) {
  return object.forceActive != 0 || object.drawingContext.active == 1;
}

ThemeDrawState VI_Handler_MacTheme::DrawState(const VIObj& object) {
  const bool active = IsActive(object);
  // Availability is asked first, so an unavailable object never shows as pressed, whatever its
  // state.
  if (!Enabled(object)) return active ? kThemeStateUnavailable : kThemeStateUnavailableInactive;
  if (!active) return kThemeStateInactive;
  switch (object.state) {
    case kVIStatePressed: return kThemeStatePressed;
    case kVIStateNormal:
    case kVIStateOutside:
    case kVIStateSelected: return kThemeStateActive;
    // A state outside the four above draws as inactive even in an active window.
    default: return kThemeStateInactive;
  }
}

ThemeBrush VI_Handler_MacTheme::WindowBrush(const VIObj& object) {
  const bool active = IsActive(object);
  WindowClass windowClass = 0;
  // Without a window, or when its class cannot be read, the class is 0 and the default below gives
  // the dialog background.
  if (object.drawingContext.window != nullptr &&
      GetWindowClass(static_cast<WindowRef>(object.drawingContext.window), &windowClass) != noErr)
    windowClass = 0;
  switch (windowClass) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
      return active ? kThemeBrushAlertBackgroundActive : kThemeBrushAlertBackgroundInactive;
    case kMovableModalWindowClass: return kThemeBrushMovableModalBackground;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
      return active ? kThemeBrushUtilityWindowBackgroundActive
                    : kThemeBrushUtilityWindowBackgroundInactive;
    case 10: return kThemeBrushNotificationWindowBackground;  // help tags
    case 11:                                                  // sheets
    case 15: return kThemeBrushSheetBackgroundTransparent;    // sheet alerts
    case 12: return kThemeBrushToolbarBackground;
    case 20: return kThemeBrushDrawerBackground;
    default:
      return active ? kThemeBrushDialogBackgroundActive : kThemeBrushDialogBackgroundInactive;
  }
}

SInt16 VI_Handler_MacTheme::Depth(const VIObj& object) {
  const SInt32 depth = object.drawingContext.depth;
  // A depth of 0, a negative one or one above 32 counts as 32, so an unset depth gets full colour.
  return depth > 0 && depth <= 32 ? SInt16(depth) : SInt16(32);
}

// Pure with regard to the object: it reads the object and draws nothing. Callers can ask again at
// any time, and the answer follows the object's present rectangle, value and flags as well as the
// system version.
MacThemeButtonRequest VI_Handler_MacTheme::ButtonRequest(const VIObj& object) {
  MacThemeButtonRequest request;
  const SInt32 system = SystemVersion();
  const bool from103 = system >= kMacThemeSystem103;
  const SInt16 height = Height(object.rect), width = Width(object.rect);
  // The theme value is 16 bits wide. Without the clamp 65536 would become 0 and a set button would
  // show as off; with it 65536 becomes 65535, and a negative value becomes 0.
  const auto value = ThemeButtonValue(std::clamp<SInt32>(object.value, 0, 0xFFFF));
  request.present = true;
  switch (object.category) {
    case kLookPushButton:
      // The height picks the size. From 10.3 on, 15 gives the mini button, 17 the small one and 18
      // the full one; on earlier systems any height gives the full one.
      request.kind = !from103       ? ThemeButtonKind(kThemePushButton)
                     : height <= 15 ? ThemeButtonKind(kThemePushButtonMini)
                     : height <= 17 ? ThemeButtonKind(kThemePushButtonSmall)
                                    : ThemeButtonKind(kThemePushButton);
      request.label = MacThemeButtonRequest::kPushLabel;
      break;
    case kLookRadioButton:
      // A height of 11 gives the mini mark only from 10.3; before that it falls through to the
      // small one. From 16 upwards the mark is full size.
      request.kind = from103 && height <= 11 ? ThemeButtonKind(kThemeMiniRadioButton)
                     : height <= 15          ? ThemeButtonKind(kThemeSmallRadioButton)
                                             : ThemeButtonKind(kThemeRadioButton);
      request.info.value = value;
      request.label = MacThemeButtonRequest::kRadioCheckLabel;
      break;
    case kLookCheckBox:
      request.kind = from103 && height <= 15 ? ThemeButtonKind(kThemeMiniCheckBox)
                     : height <= 16          ? ThemeButtonKind(kThemeSmallCheckBox)
                                             : ThemeButtonKind(kThemeCheckBox);
      request.info.value = value;
      request.label = MacThemeButtonRequest::kRadioCheckLabel;
      break;
    case kLookBooleanField: {
      Str255 label1, label2;
      // Only the yes or no of the split matters here: two labels make a radio button, anything
      // else a check box. The label texts are not used, and the height plays no part in the kind.
      request.kind = object.SplitBooleanLabels(label2, label1) ? ThemeButtonKind(kThemeRadioButton)
                                                               : ThemeButtonKind(kThemeCheckBox);
      request.info.value = value;
      break;
    }
    case kLookPopupMenu:
      // Up to 20 wide on Mac OS X there is room for just a pop-up button with a down arrow. Widths
      // up to 23 that miss this test get the arrow button; from 24 on the title is drawn too.
      if (width <= 20 && system >= kMacThemeSystemX) {
        request.kind = kThemePopupButton;
        request.info.adornment = kThemeAdornmentArrowDownArrow;
      } else if (width <= 23) {
        request.kind = kThemeArrowButton;
        request.info.adornment = kThemeAdornmentArrowDoubleArrow;
      } else {
        request.kind = kThemePopupButton;
        request.label = MacThemeButtonRequest::kPushLabel;
      }
      break;
    case kLookComboBox:
      request.kind = kThemePopupButton;
      request.info.adornment = kThemeAdornmentArrowDownArrow;
      break;
    case kLookBevelButton: request.kind = kThemeBevelButton; break;
    case kLookButtonGrid: request.kind = kThemeSmallBevelButton; break;
    // The state is not filled in for these categories, so present must be tested before the rest
    // is used, unless the caller already knows that its category is listed above.
    default: request.present = false; return request;
  }
  request.info.state = DrawState(object);
  // Added with an or, not assigned, so that the arrow chosen in the switch survives.
  if ((object.flags & kVIDefaultButton) != 0) request.info.adornment |= kThemeAdornmentDefault;
  // Before 10.2 only pop-up buttons, the combo box's included, show focus through the theme; radio
  // buttons and check boxes get the grey frame from DrawRadioCheckLabel.
  if (Focused(object) && (system >= kMacThemeSystem102 || request.kind == kThemePopupButton))
    request.info.adornment |= kThemeAdornmentFocus;
  return request;
}

// -- overrides --

void VI_Handler_MacTheme::Open() {
  // Opening twice would otherwise lose the first set of procedure pointers without disposing them.
  Close();
  pushLabelProc_ = NewThemeButtonDrawUPP(DrawPushLabel);
  radioCheckLabelProc_ = NewThemeButtonDrawUPP(DrawRadioCheckLabel);
  iconLabelProc_ = NewThemeButtonDrawUPP(DrawIconLabel);
  tabTitleProc_ = NewThemeTabTitleDrawUPP(DrawTabTitle);
  eraseProc_ = NewThemeEraseUPP(EraseNothing);
}

void VI_Handler_MacTheme::Close() {
  if (pushLabelProc_ != nullptr) DisposeThemeButtonDrawUPP(pushLabelProc_);
  if (radioCheckLabelProc_ != nullptr) DisposeThemeButtonDrawUPP(radioCheckLabelProc_);
  if (iconLabelProc_ != nullptr) DisposeThemeButtonDrawUPP(iconLabelProc_);
  if (tabTitleProc_ != nullptr) DisposeThemeTabTitleDrawUPP(tabTitleProc_);
  if (eraseProc_ != nullptr) DisposeThemeEraseUPP(eraseProc_);
  // Clearing the pointers is what makes a second Close, from Open or the destructor, do nothing.
  // Drawing needs a new Open first, or the titles have no procedure to draw them.
  pushLabelProc_ = radioCheckLabelProc_ = iconLabelProc_ = nullptr;
  tabTitleProc_ = nullptr;
  eraseProc_ = nullptr;
}

void VI_Handler_MacTheme::GetComboTextRect(const VIObj& object, Rect* out) {
  // The 17 or 20 pixels on the right are the width of the arrow button, which DrawComboBox works
  // out by the same rule; change both together. A box 18 high and 100 wide leaves text from 2 to
  // 83.
  const Rect& r = object.rect;
  *out = Rect{SInt16(r.top + 2), SInt16(r.left + 2), r.bottom,
              SInt16(r.right - (Height(r) < 20 ? 17 : 20))};
}

void VI_Handler_MacTheme::SetDrawingColors(VIObj& object) {
  const bool active = IsActive(object);
  const SInt16 depth = Depth(object);
  // From 8 bits up the port is treated as a colour device.
  const bool colour = depth > 7;
  RGBColor color;
  // Two values are special: -1 takes the theme's text colour for the category and -2 the window's
  // background colour. Anything else is looked up with GetSystemColor.
  if (object.foreColour == -1) {
    ThemeTextColor text;
    switch (object.category) {
      case kLookPushButton:
      case kLookRadioButton:
      case kLookCheckBox:
      case kLookBooleanField:
        text = active ? kThemeTextColorPushButtonActive : kThemeTextColorPushButtonInactive;
        break;
      case kLookPopupMenu:
        text = active ? kThemeTextColorPopupButtonActive : kThemeTextColorPopupButtonInactive;
        break;
      case kLookBevelButton:
        text = active ? kThemeTextColorBevelButtonActive : kThemeTextColorBevelButtonInactive;
        break;
      case kLookButtonGrid:
        text = active ? kThemeTextColorBevelButtonStickyActive
                      : kThemeTextColorBevelButtonStickyInactive;
        break;
      // The tab control, combo box and scroll bar take the dialog's text
      // colour as the other categories do.
      default: text = active ? kThemeTextColorDialogActive : kThemeTextColorDialogInactive; break;
    }
    SetThemeTextColor(text, depth, colour);
  } else if (object.foreColour == -2) {
    // If the brush cannot be given as a colour, the port keeps the foreground it had.
    if (GetThemeBrushAsColor(WindowBrush(object), depth, colour, &color) == noErr)
      RGBForeColor(&color);
  } else {
    // The current colour is read first so that the variable holds a proper colour whatever the
    // lookup does with it.
    GetForeColor(&color);
    GetSystemColor(object.foreColour, &color);
    RGBForeColor(&color);
  }
  // Only -2 means the theme background here; -1 goes to GetSystemColor like the other values.
  if (object.backColour == -2) {
    ThemeBrush brush = WindowBrush(object);
    // Some area types are filled as content rather than as window background. Type 1 is such an
    // area only without an alternate background; otherwise it keeps the window's brush.
    if (object.category == kLookArea) {
      switch (object.type) {
        case -1:
        case 0:
        case 6:
        case 25: brush = kThemeBrushActiveAreaFill; break;
        case 1:
          if (object.altBackground == 0) brush = kThemeBrushActiveAreaFill;
          break;
        case 23: brush = kThemeBrushListViewBackground; break;
        default: break;
      }
    }
    SetThemeBackground(brush, depth, colour);
  } else {
    GetBackColor(&color);
    GetSystemColor(object.backColour, &color);
    RGBBackColor(&color);
  }
}

bool VI_Handler_MacTheme::AcceptsFocus(const VIObj& object) {
  switch (object.category) {
    // The same system limit as the focus adornment in ButtonRequest: before 10.2 a push button
    // would have no way to show the focus.
    case kLookPushButton: return SystemVersion() >= kMacThemeSystem102;
    case kLookPopupMenu:
    case kLookComboBox: return true;
    default: return VI_Handler_Platinum::AcceptsFocus(object);
  }
}

void VI_Handler_MacTheme::CalcBestSize(VIObj& object) {
  const SInt32 system = SystemVersion();
  TitleString title(object.title);
  const ThemeDrawState state = DrawState(object);
  Point size;
  SInt16 baseline;
  // Keeps the top left corner and writes the size in both places the object holds it, so that the
  // rectangle and the width and height fields stay in step.
  auto store = [&object](SInt16 width, SInt16 height) {
    object.rect.right = SInt16(object.rect.left + width);
    object.rect.bottom = SInt16(object.rect.top + height);
    object.width = width;
    object.height = height;
  };
  switch (object.category) {
    case kLookPushButton: {
      MacThemeButtonRequest request = ButtonRequest(object);
      // The result is left unread on purpose: an empty title measures 0 by 0 and the button is
      // then sized from its borders alone.
      Measure(title.get(), state, false, 0, &size, &baseline);
      // An object that already has a width keeps to it where it can: a title wider than the
      // present content is measured again, wrapped within that content.
      if (object.width > 0) {
        Rect content;
        if (GetThemeButtonContentBounds(&object.rect, request.kind, &request.info, &content) ==
                noErr &&
            size.h > Width(content))
          Measure(title.get(), state, true, Width(content), &size, &baseline);
      }
      // Grown a pixel at a time until the content leaves room for the text
      // (bounded: a kind whose content never grows stops at 1024).
      Rect grown = {0, 0, size.v, size.h};
      // The theme tells the content of a given button but not the button for a given content,
      // hence the search. With borders of 10 on the left and right, a title 60 wide ends at 80.
      // Height grows along with the width, but only the width is taken from the result.
      for (int step = 0; step < 1024; ++step) {
        Rect content;
        if (GetThemeButtonContentBounds(&grown, request.kind, &request.info, &content) != noErr)
          break;
        if (Width(content) >= size.h && Height(content) >= size.v) break;
        const Rect before = content;
        ++grown.right;
        ++grown.bottom;
        // A mini button's content may stop growing, and the loop would then run to its bound. When
        // it is stuck, or the button has become taller than a mini one, the search goes on with
        // the full-size kind.
        if (system >= kMacThemeSystem103 && request.kind == kThemePushButtonMini) {
          Rect after;
          const bool stuck =
              GetThemeButtonContentBounds(&grown, request.kind, &request.info, &after) == noErr &&
              Width(after) == Width(before) && Height(after) == Height(before);
          if (Height(grown) > 15 || stuck) request.kind = kThemePushButton;
        }
      }
      SInt16 height = SInt16(size.v + 4);
      // From 10.3 the height snaps to one of three sizes: text 10 high gives 14 and so 15, 12
      // gives 16 and so 17, 16 gives 20. The values 15 and 17 are the limits at which
      // ButtonRequest picks the mini and small buttons, so the two must change together.
      if (system >= kMacThemeSystem103) height = height <= 14 ? 15 : height <= 16 ? 17 : 20;
      store(Width(grown), height);
      break;
    }
    case kLookRadioButton:
    case kLookCheckBox:
    case kLookBooleanField: {
      // The title as a text block beside the 25-pixel box: a line per
      // return, each wrapped within the description's width less the box.
      SInt32 wide = 0, high = 0;
      // A width of 125 leaves 100 for the text. With a width of 25 or less the room is 0, and the
      // text is then measured without wrapping.
      const SInt16 room = SInt16(std::clamp<SInt32>(object.width - 25, 0, 32000));
      if (object.title != nullptr)
        MeasureTextBlock(object.title + 1, object.title[0], &wide, &high, room, true, room > 0);
      // Capped so that adding the box and the margin below still fits 16 bits.
      wide = std::min<SInt32>(wide, 32767 - 25);
      high = std::min<SInt32>(high, 32767 - 4);
      // Text 11 high would give 15 and is raised to 17; text 16 high gives 20.
      store(SInt16(25 + wide), std::max<SInt16>(SInt16(high + 4), 17));
      break;
    }
    case kLookPopupMenu: {
      Measure(title.get(), state, false, 0, &size, &baseline);
      // This type is sized without asking the theme. A title 60 wide gives 60 + 15 + 24 = 99; with
      // no title the 15 pixel gap goes too and the width is 24.
      if (object.type == 25) {
        store(SInt16(size.h + (size.h != 0 ? 15 : 0) + 24),
              std::max<SInt16>(SInt16(size.v + 4), 24));
        break;
      }
      const MacThemeButtonRequest request = ButtonRequest(object);
      // The borders are read off a sample 256 wide and 32 high and added to the title's size. If
      // the sample's content is 226 wide, the borders take 30 and a title of 60 gives 90. This
      // relies on the borders being the same at any size.
      const Rect sample = {0, 0, 32, 256};
      Rect content;
      // When the theme gives no answer the object keeps its present size.
      if (GetThemeButtonContentBounds(&sample, request.kind, &request.info, &content) != noErr)
        break;
      store(SInt16(size.h + 256 - Width(content)), SInt16(size.v + 32 - Height(content)));
      break;
    }
    default: break;
  }
}

void VI_Handler_MacTheme::GetButtonBackgroundRect(const VIObj& object, Rect* out) {
  *out = object.rect;
  if (object.category == kLookTabControl) {
    InsetRect(out, -5, -5);
    return;
  }
  // The object's own rectangle is already in the output, so a category without a theme button, or
  // a failing theme call, still returns something usable.
  const MacThemeButtonRequest request = ButtonRequest(object);
  if (!request.present) return;
  Rect bounds;
  if (GetThemeButtonBackgroundBounds(&object.rect, request.kind, &request.info, &bounds) != noErr)
    return;
  const bool smallMark = request.kind == kThemeSmallRadioButton ||
                         request.kind == kThemeMiniRadioButton ||
                         request.kind == kThemeSmallCheckBox || request.kind == kThemeMiniCheckBox;
  // The bounds of a small mark can be lower than the description, while its title is drawn over
  // the whole height. Taking them then would leave part of the title outside the rectangle, so the
  // object's own is kept.
  if (!(smallMark && Height(bounds) < Height(object.rect))) *out = bounds;
  InsetRect(out, -2, -2);
}

bool VI_Handler_MacTheme::HasRollover(const VIObj& object) {
  return object.category == kLookBevelButton;
}

bool VI_Handler_MacTheme::NeedsOffscreenForPrinting(const VIObj& object) {
  if (object.category == kLookBooleanField || object.category == kLookScrollBar) return true;
  // A range test, so it depends on the order in which the category constants are declared; a
  // category inserted between the two is exempted as well.
  if (object.category >= kLookArea && object.category <= kLookRoundRect) return false;
  return InTypeSetB(object.type);
}

bool VI_Handler_MacTheme::NeedsOffscreenForPicture(const VIObj& object) {
  // Unlike printing, this has no exemption for the area to round rectangle range, and a Boolean
  // field needs an offscreen only if its type says so.
  return object.category == kLookScrollBar || InTypeSetB(object.type);
}

bool VI_Handler_MacTheme::NeedsBackgroundSnapshot(const VIObj& object) {
  return object.category == kLookBooleanField || object.category == kLookScrollBar ||
         InTypeSetA(object.type);
}

void VI_Handler_MacTheme::DrawBackground(VIObj& object) {
  ColorKeeper keep;
  // If the brush cannot be set, nothing is erased; going on would fill the object with whatever
  // background the port had.
  if (SetThemeBackground(WindowBrush(object), Depth(object), IsColorDevice(object)) != noErr)
    return;
  EraseRect(&object.rect);
}

// Shared by push buttons, radio buttons, check boxes and pop-up menus; the request alone tells
// them apart.
void VI_Handler_MacTheme::DrawPushButton(VIObj& object) {
  const MacThemeButtonRequest request = ButtonRequest(object);
  if (!request.present) return;
  // Must stay in scope until DrawThemeButton returns, since the label procedure runs inside that
  // call and reads it.
  MacThemeCallbackUserData data(object, *this);
  Rect r = object.rect;
  if (SystemVersion() >= kMacThemeSystem103) {
    const SInt16 width = Width(r);
    // From 10.3 a button too narrow for its kind is not drawn at all: below 20 for the full and
    // mini kinds, below 23 for the small one.
    if (((request.kind == kThemePushButton || request.kind == kThemePushButtonMini) &&
         width < 20) ||
        (request.kind == kThemePushButtonSmall && width < 23))
      return;
    // The mini marks are drawn in a band of fixed height about the middle. For a top of 100, a
    // check box 15 high has its middle at 107 and its band from 100 to 115; a radio button 11 high
    // has 105 and a band from 100 to 111.
    const SInt16 middle = SInt16(r.top + Height(r) / 2);
    if (request.kind == kThemeMiniRadioButton) {
      r.top = SInt16(middle - 5);
      r.bottom = SInt16(r.top + 11);
      data.KeepClip();
    } else if (request.kind == kThemeMiniCheckBox) {
      r.top = SInt16(middle - 7);
      r.bottom = SInt16(r.top + 15);
      data.KeepClip();
    }
  }
  ThemeButtonDrawUPP label = request.label == MacThemeButtonRequest::kPushLabel ? pushLabelProc_
                             : request.label == MacThemeButtonRequest::kRadioCheckLabel
                                 ? radioCheckLabelProc_
                                 : nullptr;
  // No previous draw info is given, so the theme has no earlier look to move on from. The erase
  // procedure does nothing, which leaves what is already behind the button in place.
  DrawThemeButton(&r, request.kind, &request.info, nullptr, eraseProc_, label, data.Ref());
}

void VI_Handler_MacTheme::DrawRadioCheck(VIObj& object) { DrawPushButton(object); }

void VI_Handler_MacTheme::DrawButtonGrid(VIObj& object) {
  VI_Handler_Platinum::DrawButtonGrid(object);
}

void VI_Handler_MacTheme::DrawComboBox(VIObj& object) {
  const MacThemeButtonRequest request = ButtonRequest(object);
  MacThemeCallbackUserData data(object, *this);
  const Rect& r = object.rect;
  // A focused box in an active window draws button, frame, text and ring
  // offscreen over its button background and shows them at once when the
  // drawing sequence ends, so the ring never flickers over a half-drawn
  // box. Without the offscreen it draws on the port directly.
  if (Focused(object) && IsActive(object) && !object.drawingContext.HasOffscreen()) {
    // The area is the background rectangle and not the box, because the ring reaches outside the
    // box.
    Rect area = r;
    GetButtonBackgroundRect(object, &area);
    (void)object.drawingContext.BeginOffscreen(area, object.backgroundWorld);
  }
  Rect button = r;
  // Must match the right edge given by GetComboTextRect, or the text being edited would run under
  // the button or stop short of it.
  button.left = SInt16(r.right - (Height(r) < 20 ? 17 : 20));
  if (DrawThemeButton(&button, request.kind, &request.info, nullptr, eraseProc_, nullptr,
                      data.Ref()) != noErr)
    return;
  Rect text = {SInt16(r.top + 1), SInt16(r.left + 1), r.bottom, button.left};
  {
    // The scope ends before the title is drawn, so the fill colour does not stay in the port as
    // background for the text. Without a look handler or a colour from it, the present background
    // is used.
    ColorKeeper keep;
    VLookHandler* framework = GetFrameworkLookHandler();
    const PackedRGB packed = framework != nullptr ? framework->GetColor(0) : kNoPackedRGB;
    if (packed != kNoPackedRGB) {
      RGBColor color;
      PackedRGBToRGBColor(packed, &color);
      RGBBackColor(&color);
    }
    EraseRect(&text);
  }
  if (DrawThemeEditTextFrame(&text, request.info.state) != noErr) return;
  Rect moved = text;
  moved.left = SInt16(moved.left + 2);
  moved.top = SInt16(moved.top + 1);
  if (object.title != nullptr && object.title[0] != 0) {
    // Draws just the letters, without painting a background box over the field just filled.
    TextMode(srcOr);
    DrawObjectText(object, object.title + 1, object.title[0], moved, object.justification, 0,
                   false);
  }
  if (Focused(object) && IsActive(object)) {
    // The ring is drawn with the button cut out of the clip, so that it does not run across the
    // arrow button. If one of the three regions cannot be had, the ring is left out, and those
    // that were made are still disposed.
    RgnHandle saved = NewRgn(), narrowed = NewRgn(), cut = NewRgn();
    if (saved != nullptr && narrowed != nullptr && cut != nullptr) {
      GetClip(saved);
      RectRgn(cut, &button);
      DiffRgn(saved, cut, narrowed);
      SetClip(narrowed);
      DrawThemeFocusRect(&moved, true);
      SetClip(saved);
    }
    if (saved != nullptr) DisposeRgn(saved);
    if (narrowed != nullptr) DisposeRgn(narrowed);
    if (cut != nullptr) DisposeRgn(cut);
  }
}

void VI_Handler_MacTheme::DrawPopupMenu(VIObj& object) { DrawPushButton(object); }

void VI_Handler_MacTheme::DrawGroupBox(VIObj& object) {
  const Rect& r = object.rect;
  // The title comes from a handle in items, not from the title field, and has no length byte: its
  // length is the handle's size.
  Handle titleText = static_cast<Handle>(object.items);
  const Size titleSize = titleText != nullptr ? GetHandleSize(titleText) : 0;
  if (titleSize <= 0) {
    DrawThemePrimaryGroup(&r, kThemeStatePressed);
    return;
  }
  SInt16 just;
  // Translates the object's alignment into the text box's: 9 is flush right, 11 centred and
  // anything else flush left.
  switch (object.justification) {
    case 9: just = -1; break;
    case 11: just = 1; break;
    default: just = -2; break;
  }
  Rect box = r;
  // A title at either end is moved 12 pixels in from the corner; a centred one has the whole
  // width.
  if (just == -2) box.left = SInt16(box.left + 12);
  if (just == -1) box.right = SInt16(box.right - 12);
  CFMutableStringRef title = nullptr;
  {
    // The block must not move while its text is read through the pointer. The earlier state is put
    // back rather than simply unlocking, so a handle that was locked before stays locked.
    const SInt8 handleState = HGetState(titleText);
    HLock(titleText);
    CFStringRef immutable = CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(*titleText), std::min<Size>(titleSize, 0x7FFF),
        kCFStringEncodingMacRoman, false);
    HSetState(titleText, handleState);
    // Tested only after the handle's state is back, so the early return does not leave the handle
    // locked.
    if (immutable == nullptr) return;
    title = CFStringCreateMutableCopy(nullptr, 0, immutable);
    CFRelease(immutable);
  }
  if (title == nullptr) return;
  Point size;
  SInt16 baseline;
  if (!Measure(title, kThemeStatePressed, false, 0, &size, &baseline)) {
    CFRelease(title);
    return;
  }
  if (size.h > Width(box)) {
    TruncateThemeText(title, kThemeCurrentPortFont, kThemeStatePressed, Width(box), truncEnd,
                      nullptr);
    // The new width is needed for the gap in the frame, which would otherwise be as wide as the
    // uncut title.
    Measure(title, kThemeStatePressed, false, 0, &size, &baseline);
  }
  box.bottom = SInt16(box.top + size.v);
  // With any other value the text is drawn in the colour the port already has.
  if (object.foreColour == -1)
    SetThemeTextColor(kThemeTextColorDialogActive, Depth(object), IsColorDevice(object));
  DrawThemeTextBox(title, kThemeCurrentPortFont, kThemeStatePressed, false, &box, just, nullptr);
  CFRelease(title);
  // From here the box is narrowed to the drawn text, to be cut out of the frame. In a rectangle
  // 200 wide, a left title of 50 gives 12 to 62 and a centred one 75 to 125; with the 3 pixels
  // added on each side the left one ends as 9 to 65.
  const SInt16 textWidth = std::min<SInt16>(size.h, Width(box));
  if (just == -2) box.right = SInt16(box.left + textWidth);
  if (just == -1) box.left = SInt16(box.right - textWidth);
  if (just == 1) {
    box.left = SInt16(box.left + (Width(box) - textWidth) / 2);
    box.right = SInt16(box.left + textWidth);
  }
  InsetRect(&box, -3, 0);
  // A form dialog of the running process (its variables not yet on) shows
  // the title without the frame before 10.3.
  if (auto flagsOf = CurrentDialogFlagsHook().runningProcessFlags) {
    const ProcessDialogFlags flags = flagsOf();
    if (flags.inFormDialog != 0 && flags.dialogVariablesOn == 0 &&
        SystemVersion() < kMacThemeSystem103)
      return;
  }
  Rect frame = r;
  // From 10.3 the frame starts below the title, before that it runs through it. For text 16 high
  // with a baseline of -4 the top is 17 down, or 11 on the older systems, where the gap cut below
  // keeps the line out of the letters.
  frame.top = SInt16(frame.top +
                     (SystemVersion() >= kMacThemeSystem103 ? size.v + 1 : size.v + baseline - 1));
  RgnHandle saved = NewRgn(), narrowed = NewRgn(), cut = NewRgn();
  if (saved != nullptr && narrowed != nullptr && cut != nullptr) {
    // The clip is saved, narrowed by the title's box and put back, so the gap needs no erasing and
    // the background behind the title is left as it was.
    GetClip(saved);
    RectRgn(cut, &box);
    DiffRgn(saved, cut, narrowed);
    SetClip(narrowed);
    DrawThemePrimaryGroup(&frame, kThemeStatePressed);
    SetClip(saved);
  }
  if (saved != nullptr) DisposeRgn(saved);
  if (narrowed != nullptr) DisposeRgn(narrowed);
  if (cut != nullptr) DisposeRgn(cut);
}

void VI_Handler_MacTheme::Draw3DFrame(VIObj& object) { VI_Handler_Platinum::Draw3DFrame(object); }
void VI_Handler_MacTheme::DrawDial(VIObj& object) { VI_Handler_Platinum::DrawDial(object); }
void VI_Handler_MacTheme::DrawOval(VIObj& object) { VI_Handler_Platinum::DrawOval(object); }

void VI_Handler_MacTheme::DrawSplitter(VIObj& object) {
  if (object.borderStyle == 0) return;
  // The object is first turned into its line and then drawn by DrawLine, which is given nothing
  // but the object; the rectangle and lineRising therefore have to be set before it is called.
  VI_SplitterLineRect(object);
  object.lineRising = 0;
  DrawLine(object);
}

// Always true because the theme's states, text colours and several window brushes differ between
// active and inactive windows, as IsActive tells them.
bool VI_Handler_MacTheme::UsesWindowActivity(const VIObj&) { return true; }

void VI_Handler_MacTheme::LayoutBevelButton(Rect* content, const VIObj& object,
                                            VI_BevelInfoBlock& bevel) {
  const SInt16 kind = bevel.bevelKind;
  // These two kinds are laid out wholly by VI_Handler, which gets both the content rectangle and
  // the info block to fill.
  if (kind == 7 || kind == 1969) {
    VI_Handler::LayoutBevelButton(content, object, bevel);
    return;
  }
  const Rect r = object.rect;
  Rect c = r;
  // Stays empty when there is no arrow, and for the kinds that have no arrow place below.
  Rect arrow = {0, 0, 0, 0};
  // The theme's own content bounds of the push button and the two bevels;
  // where the theme cannot answer, the whole rectangle.
  const auto themeContent = [&r, &c](ThemeButtonKind themeKind) {
    const ThemeButtonDrawInfo info = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
    Rect inside = r;
    if (GetThemeButtonContentBounds(&r, themeKind, &info, &inside) == noErr) c = inside;
  };
  // Worked out for every kind but meaningful only for 2, 8 and 9; the themed test below guards
  // each use.
  const ThemeButtonKind themeKind = kind == 2   ? ThemeButtonKind(kThemePushButton)
                                    : kind == 8 ? ThemeButtonKind(kThemeBevelButton)
                                                : ThemeButtonKind(kThemeRoundedBevelButton);
  const bool themed = kind == 2 || kind == 8 || kind == 9;
  if (bevel.arrowKind != VI_BevelInfoBlock::kNoArrow) {
    if (themed) themeContent(themeKind);
    switch (kind) {
      case 0:
      case 2:
      case 3:
      case 8:
      case 9: {
        const SInt32 h = r.bottom - r.top;
        // The height of the whole button picks the arrow's width, and kind 3 stops at 7. A button
        // 20 high gets 5: the rectangle is 5 wide and 5 / 2 + 1 = 3 high, two pixels in from the
        // content's lower right corner.
        const SInt32 s = h < 20 ? 3 : h < 32 ? 5 : h < 48 ? 7 : kind == 3 ? 7 : 9;
        arrow = Rect{SInt16(c.bottom - s / 2 - 3), SInt16(c.right - s - 2), SInt16(c.bottom - 2),
                     SInt16(c.right - 2)};
        break;
      }
      case 1970: arrow = Rect{c.top, SInt16(c.right - 13), c.bottom, SInt16(c.right - 4)}; break;
      default: break;
    }
  } else if (themed) {
    themeContent(themeKind);
  } else if (kind == 4) {
    // Only this kind uses the insets of the info block, and only when it has no arrow.
    InsetRect(&c, bevel.horizontalInset, bevel.verticalInset);
  }
  bevel.bounds = r;
  bevel.arrowRect = arrow;
  *content = c;
}

void VI_Handler_MacTheme::DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool available,
                                         SInt16 bevelKind, SInt16 arrowKind) {
  const bool active = IsActive(object);
  ThemeButtonDrawInfo info = {0, 0, 0};
  info.value = object.value != 0 ? kThemeButtonOn : kThemeButtonOff;
  info.state = !available                 ? ThemeDrawState(kThemeStateInactive)
               : !active                  ? ThemeDrawState(kThemeStateUnavailable)
               : state == kVIStatePressed ? ThemeDrawState(kThemeStatePressed)
                                          : ThemeDrawState(kThemeStateActive);
  Rect box = r;
  ThemeButtonKind kind;
  SInt32 metric = 0;
  switch (bevelKind) {
    case 2: kind = kThemePushButton; break;
    case 5:
      // The large button is used only if the rectangle is bigger than it in both directions; an
      // equal size, or a metric that cannot be read, gives the ordinary round button.
      kind = GetThemeMetric(kThemeMetricLargeRoundButtonSize, &metric) == noErr &&
                     metric < Width(r) && metric < Height(r)
                 ? kThemeLargeRoundButton
                 : kThemeRoundButton;
      break;
    case 6: {
      kind = kThemeArrowButton;
      if (GetThemeMetric(kThemeMetricPopupButtonHeight, &metric) != noErr) return;
      // The arrow button is a square of the theme's own size, centred in the rectangle: a side of
      // 20 in a width of 50 starts 15 in. In a smaller rectangle it sticks out equally on both
      // sides.
      const SInt16 side = SInt16(std::clamp<SInt32>(metric, 0, 0x7FFF));
      box.left = SInt16(r.left + (Width(r) - side) / 2);
      box.top = SInt16(r.top + (Height(r) - side) / 2);
      box.right = SInt16(box.left + side);
      box.bottom = SInt16(box.top + side);
      break;
    }
    case 8: kind = kThemeBevelButton; break;
    case 9: kind = kThemeRoundedBevelButton; break;
    case 1972: {
      kind = kThemeDisclosureButton;
      SInt32 w = 0, h = 0;
      // Both metrics are needed to centre the triangle, so nothing is drawn if either is missing.
      if (GetThemeMetric(kThemeMetricDisclosureTriangleWidth, &w) != noErr ||
          GetThemeMetric(kThemeMetricDisclosureTriangleHeight, &h) != noErr)
        return;
      w = std::clamp<SInt32>(w, 0, 0x7FFF);
      h = std::clamp<SInt32>(h, 0, 0x7FFF);
      box.left = SInt16(r.left + (Width(r) - w) / 2);
      box.top = SInt16(r.top + (Height(r) - h) / 2);
      box.right = SInt16(box.left + w);
      box.bottom = SInt16(box.top + h);
      // For this kind the arrow argument does not ask for a menu arrow; any value but 0 mirrors
      // the triangle for right-to-left layouts.
      if (arrowKind != 0) info.adornment = kThemeAdornmentRightToLeft;
      break;
    }
    case 3:
      // This kind has no frame at rest: only types 19 and 20 with a value other than 0 get a
      // filled, outlined box, and the others return without drawing.
      if ((object.type == 19 || object.type == 20) && object.value != 0) {
        ColorKeeper keep;
        const SInt16 depth = Depth(object);
        if (SetThemeBackground(kThemeBrushButtonActiveLightShadow, depth, depth > 7) != noErr)
          return;
        EraseRect(&r);
        if (SetThemePen(kThemeBrushBevelActiveDark, depth, depth > 7) != noErr) return;
        FrameRect(&r);
      }
      return;
    case 7:
      VI_Handler_Platinum::DrawBevelFrame(object, r, state, available, bevelKind, arrowKind);
      return;
    case 1969: {
      // A theme bevel button; a separate menu part is a second one over the
      // last 11 pixels, and the menu triangle goes in the last 11 (10 with
      // the separate part), lit while the button is available and active.
      const bool separate = arrowKind == VI_BevelInfoBlock::kSeparateArrow;
      Rect main = r;
      // In a rectangle narrower than 11 the main part shrinks to nothing instead of getting its
      // right edge before its left; the menu part, which starts there, then takes the whole width.
      if (separate) main.right = SInt16(std::max<SInt32>(r.left, r.right - 11));
      if (DrawThemeButton(&main, kThemeBevelButton, &info, nullptr, nullptr, nullptr, 0) != noErr)
        return;
      if (separate) {
        Rect menu = r;
        menu.left = main.right;
        if (DrawThemeButton(&menu, kThemeBevelButton, &info, nullptr, nullptr, nullptr, 0) != noErr)
          return;
      }
      if (arrowKind == VI_BevelInfoBlock::kNoArrow) return;
      ColorKeeper keep;
      VLookHandler* framework = GetFrameworkLookHandler();
      const PackedRGB packed =
          framework != nullptr ? framework->GetColor(available && active ? 10 : 21) : kNoPackedRGB;
      if (packed != kNoPackedRGB) {
        RGBColor colour;
        PackedRGBToRGBColor(packed, &colour);
        RGBForeColor(&colour);
      }
      const SInt16 strip = separate ? 10 : 11;
      VI_DrawTriangle(Rect{r.top, SInt16(r.right - strip), r.bottom, r.right}, 5, false);
      return;
    }
    case 1970: {
      // A list header button, always active: at rest or under the mouse
      // (states 0 and 4) value 1 shows it on, value 2 sorted upwards.
      ThemeButtonDrawInfo header = {kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
      // In any other state the header shows neither on nor sorted, whatever the value. The local
      // header is used instead of info, so availability and window activity do not count here.
      if (state == kVIStateNormal || state == kVIStateArrowPressed) {
        if (object.value == 1) header.value = kThemeButtonOn;
        if (object.value == 2) header.adornment = kThemeAdornmentHeaderButtonSortUp;
      }
      DrawThemeButton(&r, kThemeListHeaderButton, &header, nullptr, nullptr, nullptr, 0);
      return;
    }
    case 1971: DrawThemePrimaryGroup(&r, DrawState(object)); return;
    default: return;
  }
  // Reached only by the kinds that merely chose a theme button and a box above; the others have
  // drawn themselves and returned. No label procedure is passed, so only the button is drawn.
  DrawThemeButton(&box, kind, &info, nullptr, nullptr, nullptr, 0);
}

void VI_Handler_MacTheme::DrawPopupArrow(VIObj& object, const Rect& r, SInt16, bool available,
                                         SInt16 bevelKind) {
  // A list header button shows its arrow only at value 0; at 1 and 2 DrawBevelFrame shows the
  // value in the button itself.
  const bool shown = bevelKind == 3 || bevelKind == 8 || bevelKind == 9 || bevelKind == 1969 ||
                     (bevelKind == 1970 && object.value == 0);
  if (!shown) return;
  const bool lit = available && IsActive(object);
  ColorKeeper keep;
  VLookHandler* framework = GetFrameworkLookHandler();
  const PackedRGB packed = framework != nullptr ? framework->GetColor(lit ? 10 : 21) : kNoPackedRGB;
  if (packed != kNoPackedRGB) {
    RGBColor color;
    PackedRGBToRGBColor(packed, &color);
    RGBForeColor(&color);
  }
  const SInt16 width = Width(r);
  // The widths go with the arrow sizes of LayoutBevelButton: rectangles 3, 5, 7 and 9 wide get the
  // arrow of the same size. The list header's rectangle is 9 wide but is to have the smallest
  // arrow, so its kind is asked first.
  const ThemePopupArrowSize size = bevelKind == 1970 ? kThemeArrow3pt
                                   : width <= 3      ? kThemeArrow3pt
                                   : width <= 5      ? kThemeArrow5pt
                                   : width <= 8      ? kThemeArrow7pt
                                                     : kThemeArrow9pt;
  DrawThemePopupArrow(&r, kThemeArrowDown, size, lit ? kThemeStateActive : kThemeStateInactive,
                      nullptr, 0);
}

}  // namespace forms
