/*
 * Wraps a Control Manager control as a view that draws it, tracks presses in it and reports hits
 * to the owner. Drawing, tracking, highlighting and value changes run between SaveDrawingState and
 * RestoreDrawingState, which put the look's background and the control font into the port and take
 * them out again. When the look is not white, the save step also installs bottleneck procedures
 * whose erase colour lives in one static record. A hit passes from Click to the virtual Clicked,
 * where a check box or radio button sets its value before the base method sends the command to the
 * owner.
 */
#include "debugger/ui/AControlView.h"

#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/GetThemeBackgroundColor.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/ui/views/VPainter.h"
#include "shell/OffscreenDrawing.h"

namespace debugger {

namespace {

// The one record every control shares, and the colour it erases in.
struct ControlColourProcState {
  // False until ControlColourProcs has filled procs, so the filling happens once.
  bool made = false;
  CQDProcs procs{};
  RGBColor colour = kWhiteColour;
};
ControlColourProcState& ColourProcs() {
  static ControlColourProcState state;
  return state;
}

bool BackgroundIsWhite() {
  RGBColor back;
  GetBackColor(&back);
  return IsWhiteColour(back);
}

// An erase while the background is white goes out in the stored colour;
// white is set back afterwards.
template <typename Draw>
void EraseInStoredColour(GrafVerb verb, Draw draw) {
  // Only an erase over white is changed. Painting, framing, or an erase over a background already
  // set to another colour goes straight to the standard procedure.
  if (verb != kQDGrafVerbErase || !BackgroundIsWhite()) {
    draw();
    return;
  }
  RGBBackColor(&ColourProcs().colour);
  draw();
  RGBBackColor(&kWhiteColour);
}

void ColourRectProc(GrafVerb verb, const Rect* r) {
  EraseInStoredColour(verb, [&] { StdRect(verb, r); });
}
void ColourRRectProc(GrafVerb verb, const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight) {
  EraseInStoredColour(verb, [&] { StdRRect(verb, r, ovalWidth, ovalHeight); });
}
void ColourRgnProc(GrafVerb verb, RgnHandle rgn) {
  EraseInStoredColour(verb, [&] { StdRgn(verb, rgn); });
}

}  // namespace

CQDProcs* ControlColourProcs(const RGBColor& colour) {
  ControlColourProcState& state = ColourProcs();
  if (!state.made) {
    // SetStdCProcs fills the whole record, so the three replacements have to come after it.
    SetStdCProcs(&state.procs);
    state.procs.rectProc = ColourRectProc;
    state.procs.rRectProc = ColourRRectProc;
    state.procs.rgnProc = ColourRgnProc;
    state.made = true;
  }
  // The colour is stored on each call, even when the record is already made. Callers get the same
  // record, so the latest colour applies in any port that has it installed.
  state.colour = colour;
  return &state.procs;
}

CGrafPtr KitPortOf(WindowRef window) {
  if (window) return GetWindowPort(window);
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

// -- AControlView --

AControlView::AControlView() {
  focusable = false;
  focusRing = false;
}

AControlView::~AControlView() {
  if (control) DisposeControl(control);
}

void AControlView::DrawContent() {
  if (!control) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  // DrawAll draws into the offscreen buffer that stands in for the window.
  if (shell::GetRealPortForOffscreen(port) != GetWindowPort(GetControlOwner(control))) return;
  AControlDrawingState state;
  SaveDrawingState(&state);
  // The erase comes after the save so that it uses the look's background and not whatever colour
  // the port had.
  EraseRect(&bounds);
  DrawControlInCurrentPort(control);
  RestoreDrawingState(state);
}

void AControlView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (mouseUp || !control) return;
  if (owner) owner->capturedView = nullptr;
  AControlDrawingState state;
  SaveDrawingState(&state);
  // TrackControl keeps control until the mouse button comes up. It answers kControlNoPart when the
  // release is outside the part, and then nothing is reported.
  lastPart = TrackControl(control, point, nullptr);
  // Restored before Clicked, so the owner's command runs with the port's own settings.
  RestoreDrawingState(state);
  if (lastPart != kControlNoPart) Clicked(point, modifiers);
}

void AControlView::SetEnabled(bool value, bool redraw) {
  (void)redraw;
  enabled = value;
  if (!control) return;
  AControlDrawingState state;
  SaveDrawingState(&state);
  HiliteControl(control, value ? kControlNoPart : kControlInactivePart);
  RestoreDrawingState(state);
}

void AControlView::SetBounds(const Rect& rect, bool redraw) {
  Rect r = rect;
  // An inverted rectangle collapses to an empty one: left 50 and right 40 give right 50.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (EqualRect(&r, &bounds)) return;
  if (control) {
    // The control is moved while hidden, and the false last argument changes visibility without
    // drawing. Its earlier visibility is then put back, so a hidden control stays hidden.
    const bool visible = IsControlVisible(control);
    SetControlVisibility(control, false, false);
    SetControlBounds(control, &r);
    SetControlVisibility(control, visible, false);
  }
  AView::SetBounds(r, redraw);
}

bool AControlView::GetRegion(RgnHandle) { return false; }

void AControlView::SetValue(SInt32 value) {
  if (!control) return;
  AControlDrawingState state;
  SaveDrawingState(&state);
  SetControlValue(control, SInt16(value));
  RestoreDrawingState(state);
}

SInt32 AControlView::GetValue() { return control ? GetControlValue(control) : 0; }
void AControlView::SetCommand(SInt32 number) { command = number; }
SInt32 AControlView::GetCommand() { return command; }
ControlHandle AControlView::GetControl() { return control; }

bool AControlView::Clicked(Point, UInt16) {
  if (owner) owner->DoMessage(command, GetValue(), reinterpret_cast<MsgWord>(this));
  return true;
}

void AControlView::FocusChanged(bool) {}

bool AControlView::Create(ConstStr255Param title, const AItemStyle*) {
  static const UInt8 kEmpty[1] = {0};
  control =
      NewControl(GetOwnerWindow(), &bounds, title ? title : kEmpty, true, 0, 0, 1, GetProcId(), 0);
  return control != nullptr;
}

SInt32 AControlView::GetMinimum() { return control ? GetControlMinimum(control) : 0; }
SInt32 AControlView::GetMaximum() { return control ? GetControlMaximum(control) : 0; }

void AControlView::SaveDrawingState(AControlDrawingState* state) {
  GrafPtr port = nullptr;
  GetPort(&port);
  state->port = port;
  state->font = GetPortTextFont(port);
  state->size = GetPortTextSize(port);
  state->face = GetPortTextFace(port);
  state->mode = GetPortTextMode(port);
  GetForeColor(&state->fore);
  GetBackColor(&state->back);
  state->procs = GetPortGrafProcs(port);
  state->theme = nullptr;
  // Stays null when no theme state is handed back, which is how RestoreDrawingState knows to leave
  // the theme alone.
  GetThemeDrawingState(&state->theme);

  RGBColor look;
  GetThemeBackgroundColor(&look);
  RGBBackColor(&look);
  SInt16 interfaceFont = 0;
  SInt16 interfaceSize = 0;
  GetInterfaceFont(&interfaceFont, &interfaceSize);
  TextFont(kControlFont);
  TextSize(interfaceSize);
  TextFace(normal);
  TextMode(srcOr);
  // With a white look the port keeps its own procedures, since an erase in white is already right.
  if (!IsWhiteColour(look)) SetPortGrafProcs(port, ControlColourProcs(look));
}

void AControlView::RestoreDrawingState(const AControlDrawingState& state) {
  GrafPtr port = nullptr;
  GetPort(&port);
  // The settings belong to the port they were taken from. That port is made current for the
  // restore, and the one found on entry is set again at the end.
  if (port != state.port) SetPort(state.port);
  TextFont(state.font);
  TextSize(state.size);
  TextFace(state.face);
  TextMode(state.mode);
  RGBForeColor(&state.fore);
  RGBBackColor(&state.back);
  SetPortGrafProcs(state.port, state.procs);
  // The true argument also disposes of the theme state, so a saved state can be restored only
  // once.
  if (state.theme) SetThemeDrawingState(state.theme, true);
  if (port != state.port) SetPort(port);
}

// -- the three buttons --

APushButtonView::APushButtonView() { kind = 'push'; }
SInt16 APushButtonView::GetProcId() { return kPushButtonProcId; }

ACheckBoxView::ACheckBoxView() { kind = 'chck'; }
SInt16 ACheckBoxView::GetProcId() { return kCheckBoxProcId; }

bool ACheckBoxView::Clicked(Point point, UInt16 modifiers) {
  // The value changes before the base method reads it with GetValue, so the owner receives the new
  // one: a box at 0 reports 1.
  SetValue(GetValue() == 1 ? 0 : 1);
  return AControlView::Clicked(point, modifiers);
}

ARadioButtonView::ARadioButtonView() { kind = 'rdio'; }
SInt16 ARadioButtonView::GetProcId() { return kRadioButtonProcId; }

bool ARadioButtonView::Clicked(Point point, UInt16 modifiers) {
  // Only this button is turned on; turning off the others of a group is not done here.
  SetValue(1);
  return AControlView::Clicked(point, modifiers);
}

}  // namespace debugger
