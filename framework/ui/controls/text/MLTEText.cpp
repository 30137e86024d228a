// The text object record: creation, options, focus, justification,
// visibility, geometry and scrolling. The program-wide state (whether the
// engine is started, the system's age, the two-byte script test) is read
// once, at the first creation.
#include "framework/ui/controls/text/MLTEText.h"

#include <cstdint>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Windows.h"

namespace {

// State shared by all text objects. engineReady guards the one-time start in MLTEInitText;
// windowHandlerProc is filled separately, by the first creation that has a window.
struct RecordMLTEGlobals {
  bool engineReady = false;
  bool modernSystem = false;
  UInt8 twoByteScript = 0;
  SInt32 twoByteScriptWord = 0;
  EventHandlerUPP windowHandlerProc = nullptr;
  bool inlineInputPending = false;
};

// The static is built on the first call, so its use doesn't depend on start-up order. The
// reference lets MLTEResetProgramState assign a fresh value over it.
RecordMLTEGlobals& RecordGlobals() {
  static RecordMLTEGlobals globals;
  return globals;
}

// The window's registration: its object count, then the handler installed
// while one of its objects has the focus (pointer-wide on this platform).
struct RecordWindowRegistration {
  SInt32 count = 0;
  EventHandlerRef handler = nullptr;
};

// False when the property is missing or has another size. *reg must not be relied on then:
// MLTEInitText starts from a fresh registration, the other callers leave the window alone.
bool RecordReadRegistration(WindowRef window, RecordWindowRegistration* reg) {
  UInt64 size = 0;
  return GetWindowProperty(window, kMLTEWindowPropertyCreator, kMLTEWindowPropertyTag, sizeof *reg,
                           &size, reg) == noErr &&
         size == sizeof *reg;
}

// Stores the whole structure, so callers read it, change the copy and write it back; a change to
// the copy alone is lost.
void RecordWriteRegistration(WindowRef window, const RecordWindowRegistration& reg) {
  (void)SetWindowProperty(window, kMLTEWindowPropertyCreator, kMLTEWindowPropertyTag, sizeof reg,
                          &reg);
}

// Switches the engine's 'visb' and leaves t->visible and t->noDraw as they are. Nothing is sent
// when the state already matches, which spares a needless redraw.
void RecordSetVisibility(MLTEText* t, bool on) {
  if (!t->object) return;
  if ((MLTEGetControl(t, kTXNVisibilityTag) != 0) == on) return;
  MLTESetControl(t, kTXNVisibilityTag, on ? 1 : 0);
}

// While 'visb' changes for no-draw the window's port clip is emptied, so
// nothing is drawn or erased: always while no-draw is lifted to measure or
// scroll (the engine would draw the object the moment 'visb' turns on), and
// for the option itself when the object has scroll bars, which the engine
// would flash; the frame redraws them.
void RecordSetVisibilityUnseen(MLTEText* t, bool on, bool always) {
  // Without a window or port there is no clip to empty, so 'visb' is switched directly.
  CGrafPtr port = t->window ? GetWindowPort(t->window) : nullptr;
  if (!port || !(always || t->verticalScrollBar || t->horizontalScrollBar)) {
    RecordSetVisibility(t, on);
    return;
  }
  // SetClip and GetClip act on the current port, so the window's port must be current before its
  // clip is saved, and the clip must be put back before the old port returns. NewRgn gives an
  // empty region, which clips out everything.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  RgnHandle empty = NewRgn();
  SetClip(empty);
  RecordSetVisibility(t, on);
  SetClip(clip);
  DisposeRgn(empty);
  DisposeRgn(clip);
  SetPort(saved);
}

// Between them, this and MLTESetVisible turn 'visb' on when the object is visible and not in
// no-draw. For a hidden object the option is just recorded. lifting empties the clip even for an
// object without scroll bars.
void RecordSetNoDraw(MLTEText* t, bool on, bool lifting = false) {
  t->noDraw = on;
  if (t->visible) RecordSetVisibilityUnseen(t, !on, lifting);
}

// Maps the engine's value to the program's 0 to 3. Values without a counterpart, the engine's
// default among them, answer 0.
SInt32 RecordEngineJustification(MLTEText* t) {
  switch (SInt32(MLTEGetControl(t, kTXNJustificationTag))) {
    case kTXNFlushLeft: return 1;
    case kTXNFlushRight: return 2;
    case kTXNCenter: return 3;
    default: return 0;
  }
}

// The mask keeps the index inside the four-entry table: 3 stays 3, 4 becomes 0. The lift lets the
// change through on a read-only object.
void RecordSetEngineJustification(MLTEText* t, SInt32 j) {
  static constexpr SInt32 kValues[] = {kTXNFlushDefault, kTXNFlushLeft, kTXNFlushRight, kTXNCenter};
  MLTEReadOnlyLift lift(t);
  MLTESetControl(t, kTXNJustificationTag, UInt32(kValues[j & 3]));
}

// Steps 2 to 5 of a justification change at the record level.
void RecordApplyJustification(MLTEText* t, SInt32 j, bool force) {
  if (!t->object) return;
  // With force, both the test for an unchanged value and the restoring of scroll position and
  // selection are skipped.
  const bool keepView = !force && (RecordGlobals().modernSystem || t->window);
  SInt32 firstVisible = 0;
  TXNOffset selStart = 0, selEnd = 0;
  if (!force) {
    if (RecordEngineJustification(t) == j) return;
    // Read before anything moves; after the change the same corner of the view may lie over
    // another character.
    firstVisible = MLTEGetFirstVisibleOffset(t);
    if (keepView) {
      TXNGetSelection(t->object, &selStart, &selEnd);
      // The whole text is selected under no-draw so the highlight isn't seen. The user's selection
      // was saved just before and is put back at the end; wasNoDraw brings the option back to what
      // it was.
      const bool wasNoDraw = t->noDraw;
      RecordSetNoDraw(t, true, true);
      TXNSelectAll(t->object);
      RecordSetNoDraw(t, wasNoDraw, true);
    }
  }
  // A single line is centred within a destination at least as wide as its text. This must come
  // before the engine's justification is set, because the else branch recognises leaving the
  // centre by the old value still being 3.
  if (t->window && !t->multiLine) {
    if (j == 3) {
      MLTEFitDestToText(t);
    } else if (RecordEngineJustification(t) == 3) {
      // MLTEFitDestToText widens the engine's rectangle but not destRect, so destRect still has
      // the bounds to return to.
      const TXNLongRect dest{t->destRect.top, t->destRect.left, t->destRect.bottom,
                             t->destRect.right};
      (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
    }
  }
  RecordSetEngineJustification(t, j);
  if (keepView) {
    if (j == 2) {
      SInt32 dv = 0, dh = 1;
      (void)TXNScroll(t->object, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh);
    }
    (void)TXNSetSelection(t->object, TXNOffset(firstVisible), TXNOffset(firstVisible));
    // MLTEScrollToSelection works from the selection, so an empty one was placed at the old first
    // visible offset. It scrolls sideways for single-line objects only; the saved selection
    // follows.
    MLTEScrollToSelection(t, true, !t->multiLine, true);
    (void)TXNSetSelection(t->object, selStart, selEnd);
  }
}

// The value is kept as given. Creation passes the masked bit, so MLTEGetOption(t, 10) can answer
// 0x400 rather than 1; compare it with 0.
void RecordSetPasswordEcho(MLTEText* t, SInt32 value) {
  if (value == t->passwordOn) return;
  t->passwordOn = value;
  MLTEReadOnlyLift lift(t);
  (void)TXNEchoMode(t->object, 0x2022, 0x103, value != 0);
  // Turning the echo off again leaves this control as it is.
  if (value) MLTESetControl(t, kTXNNoKeyboardSyncTag, 1);
}

void RecordSetEnterable(MLTEText* t, SInt32 value) {
  // An object without a window is made enterable whatever was asked.
  if (!t->window) value = 1;
  value = value ? 1 : 0;  // creation passes the masked bit
  MLTESetControl(t, kTXNSelectionStateTag, UInt32(value));
  // Read once before either write, so at most one of the two changes is made and an object already
  // in the wanted state is left alone.
  const bool readOnly = MLTEGetControl(t, kTXNIOPrivilegesTag) == kTXNReadOnly;
  if (readOnly && value == 1) MLTESetControl(t, kTXNIOPrivilegesTag, kTXNReadWrite);
  if (!readOnly && value == 0) MLTESetControl(t, kTXNIOPrivilegesTag, kTXNReadOnly);
}

void RecordSetWordWrap(MLTEText* t, SInt32 value) {
  const UInt32 wanted = value ? kTXNAutoWrap : kTXNNoAutoWrap;
  if (MLTEGetControl(t, kTXNWordWrapStateTag) == wanted) return;
  MLTEReadOnlyLift lift(t);
  MLTESetControl(t, kTXNWordWrapStateTag, wanted);
  // Turning wrapping on puts the engine's destination back to destRect, so lines wrap at the
  // program's width and not at one widened by MLTEFitDestToText.
  if (value) {
    const TXNLongRect dest{t->destRect.top, t->destRect.left, t->destRect.bottom,
                           t->destRect.right};
    (void)TXNSetRectBounds(t->object, nullptr, &dest, true);
  }
}

}  // namespace

// Answers 0 without an object. For 'iopv' that means read-write, so MLTEReadOnlyLift then does
// nothing.
UInt32 MLTEGetControl(MLTEText* t, TXNControlTag tag) {
  TXNControlData data{};
  if (t->object) (void)TXNGetTXNObjectControls(t->object, 1, &tag, &data);
  return data.uValue;
}

void MLTESetControl(MLTEText* t, TXNControlTag tag, UInt32 value) {
  if (!t->object) return;
  TXNControlData data{};
  data.uValue = value;
  (void)TXNSetTXNObjectControls(t->object, false, 1, &tag, &data);
}

// Makes the object writable for the lifetime of this scope. Lifts may nest: an inner one finds the
// object already writable and leaves the restoring to the outer one.
MLTEReadOnlyLift::MLTEReadOnlyLift(MLTEText* t) : fText(t) {
  fWasReadOnly = MLTEGetControl(t, kTXNIOPrivilegesTag) == kTXNReadOnly;
  if (fWasReadOnly) MLTESetControl(t, kTXNIOPrivilegesTag, kTXNReadWrite);
}

MLTEReadOnlyLift::~MLTEReadOnlyLift() {
  if (fWasReadOnly && MLTEGetControl(fText, kTXNIOPrivilegesTag) != kTXNReadOnly)
    MLTESetControl(fText, kTXNIOPrivilegesTag, kTXNReadOnly);
}

// Same pattern for option 23. The clip is emptied while 'visb' switches, so the lift itself draws
// nothing, but drawing done inside the scope is not hidden by it.
MLTENoDrawLift::MLTENoDrawLift(MLTEText* t) : fText(t), fWasNoDraw(t->noDraw) {
  if (fWasNoDraw) RecordSetNoDraw(t, false, true);
}

MLTENoDrawLift::~MLTENoDrawLift() {
  if (fWasNoDraw) RecordSetNoDraw(fText, true, true);
}

bool MLTEModernSystem() { return RecordGlobals().modernSystem; }
bool MLTETwoByteScript() { return RecordGlobals().twoByteScript != 0; }
bool& MLTEInlineInputPending() { return RecordGlobals().inlineInputPending; }
// The dead-key flag is not part of the globals, so it is cleared on its own.
void MLTEResetProgramState() {
  RecordGlobals() = RecordMLTEGlobals{};
  MLTEDeadKeyPending() = false;
}

// Makes the engine's destination as wide as the view or the text, whichever is wider. With a view
// from 10 to 110, text 150 wide gives a right edge of 160, while text 80 wide leaves it at 110.
// destRect is left untouched.
void MLTEFitDestToText(MLTEText* t) {
  Rect view{};
  TXNLongRect text{};
  if (TXNGetRectBounds(t->object, &view, nullptr, &text) != noErr) return;
  TXNLongRect dest{view.top, view.left, view.bottom, view.right};
  const SInt32 textWidth = text.right - text.left;
  if (textWidth > view.right - view.left) dest.right = view.left + textWidth;
  (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
}

// Sets up the record in a fixed order: engine start, creation flags, engine object, options, then
// the window's registration. If the engine object can't be made, t->object stays null and the
// functions here that test for it fall back. The window is counted even then, so MLTEDisposeText
// is still needed.
void MLTEInitText(MLTEText* t, const Rect* frame, WindowRef window, UInt32 f) {
  RecordMLTEGlobals& g = RecordGlobals();
  (void)ATSUCreateStyle(&t->atsuStyle);
  t->styleValid = 0;
  t->window = window;
  t->passwordOn = 0;
  if (!g.engineReady) {
    const TXNMacOSPreferredFontDescription font{0, 0x000C0000, 0xFFFFFFFD, 0};
    (void)TXNInitTextension(&font, 1, 0);
    g.modernSystem = VSystem::GetSystemVersion() > 0x102F;
    g.twoByteScript = VIntlMgr::IsTwoByteScript(-2) ? 1 : 0;
    g.twoByteScriptWord = g.twoByteScript;
    g.engineReady = true;
  }
  t->destRect = *frame;

  TXNFrameOptions options = 0;
  t->multiLine = (f & kMLTECreateMultiLine) ? 1 : 0;
  options = t->multiLine ? kOutputTextInUnicodeEncodingMask
                         : kOutputTextInUnicodeEncodingMask | kTXNSingleLineOnlyMask;
  if (!(f & kMLTECreateStyled)) options |= kTXNMonostyledTextMask;
  t->dragEnabled = (f & kMLTECreateDragAndDrop) ? 1 : 0;
  // The engine's drag procedures are left out in both cases; without the creation flag, its drag
  // and drop is disabled as well.
  options |= t->dragEnabled ? kTXNDoNotInstallDragProcsMask
                            : kTXNDoNotInstallDragProcsMask | kTXNDisableDragAndDropMask;
  t->verticalScrollBar = (f & kMLTECreateVScrollBar) ? 1 : 0;
  // The engine still gets the full frame. The narrowed destRect, say a right edge of 300 less a
  // 15-pixel bar giving 285, stands unless the engine reports its own destination below.
  if (t->verticalScrollBar) {
    options |= kTXNWantVScrollBarMask;
    SInt32 barWidth = 0;
    if (GetThemeMetric(kThemeMetricScrollBarWidth, &barWidth) == noErr)
      t->destRect.right = SInt16(t->destRect.right - barWidth);
  }
  t->horizontalScrollBar = (f & kMLTECreateHScrollBar) ? 1 : 0;
  if (t->horizontalScrollBar) options |= kTXNWantHScrollBarMask;
  // Own drawing while unfocused is given up as soon as either scroll bar is asked for.
  t->ownDrawUnfocused =
      (f & kMLTECreateOwnDrawUnfocused) && !(f & (kMLTECreateHScrollBar | kMLTECreateVScrollBar));

  t->object = nullptr;
  // The last argument gives the engine the record's address as its reference value, so the record
  // should not move while the object exists.
  const OSStatus made =
      TXNNewObject(nullptr, window, frame, options, kTXNTextEditStyleFrameType, kTXNTextensionFile,
                   kTXNUnicodeEncoding, &t->object, &t->frameID, t);
  if (made != noErr) t->object = nullptr;
  if (t->object) {
    // No-draw comes first, so the option changes that follow are made with it already in force.
    MLTESetOption(t, 23, SInt32(f & kMLTECreateNoDraw));
    (void)TXNActivate(t->object, t->frameID, kScrollBarsAlwaysActive);
    TXNLongRect dest{};
    if (TXNGetRectBounds(t->object, nullptr, &dest, nullptr) == noErr)
      t->destRect =
          Rect{SInt16(dest.top), SInt16(dest.left), SInt16(dest.bottom), SInt16(dest.right)};
    // Each bit is 1 shifted left by the option's index: 13 goes with 0x2000. Order matters, as 11
    // and 18 both set 'iopv' and the later 18 decides: with 0x40000 set the object ends up
    // read-write even if 0x800 is set too. Bit 0x80 feeds option 7 as well as ownDrawUnfocused.
    static constexpr struct {
      SInt32 index;
      UInt32 bit;
    } kFromFlags[] = {{3, 0x8},      {5, 0x20},     {6, 0x40},      {7, 0x80},
                      {8, 0x100},    {9, 0x200},    {10, 0x400},    {11, 0x800},
                      {12, 0x1000},  {13, 0x2000},  {15, 0x8000},   {16, 0x10000},
                      {17, 0x20000}, {18, 0x40000}, {20, 0x100000}, {19, 0x80000}};
    // Options receive the masked bit, not 1, so those stored unchanged hold values such as
    // 0x100000 for option 20.
    for (const auto& o : kFromFlags) MLTESetOption(t, o.index, SInt32(f & o.bit));
  }
  // A dialect forced by the keyboard mapping: the engine does not make the
  // keyboard follow the text (a forced value of 1 lets it).
  const SInt32 forced = Framework().intlRoot ? Framework().intlRoot->GetForcedDialect() : -1;
  // Runs after the options, so it overrides what the password option set. A forced 1 gives 0, a
  // forced 0 or 2 gives 1, and a negative value changes nothing.
  if (forced >= 0) MLTESetControl(t, kTXNNoKeyboardSyncTag, forced == 1 ? 0 : 1);
  t->ownerProcess = 0;
  t->dropCallback = nullptr;
  t->dropRefCon = nullptr;
  t->focused = false;
  t->centredSingleLine = false;
  t->dropCaretShown = t->dropCaretTarget = -1;
  t->requestedFontName[0] = 0;
  t->requestedFontSize = -1;
  if (window) {
    VEngine* engine = Framework().engine;
    t->ownerProcess = engine ? SInt16(engine->GetCurrentProcessNumber()) : SInt16(0);
    if (!g.windowHandlerProc) g.windowHandlerProc = MLTEWindowKeyboardHandler;
    RecordWindowRegistration reg;
    // The first object in a window finds no registration and starts from a zero count and no
    // handler. Later ones keep the handler already installed.
    if (!RecordReadRegistration(window, &reg)) reg = RecordWindowRegistration{};
    reg.count += 1;
    RecordWriteRegistration(window, reg);
  }
}

// Undoes MLTEInitText. The window must still exist, since its registration is read and written
// here; the record itself remains the owner's to free.
void MLTEDisposeText(MLTEText* t) {
  if (t->object) TXNDeleteObject(t->object);
  t->object = nullptr;
  if (t->atsuStyle) (void)ATSUDisposeStyle(t->atsuStyle);
  t->atsuStyle = nullptr;
  if (!t->window) return;
  RecordWindowRegistration reg;
  if (!RecordReadRegistration(t->window, &reg)) return;
  // Covers the last object going away while it still has the focus. With a count of 2 the handler
  // stays, since it belongs to the window and not to one object.
  if (reg.count == 1 && reg.handler) {
    (void)RemoveEventHandler(reg.handler);
    reg.handler = nullptr;
  }
  reg.count -= 1;
  RecordWriteRegistration(t->window, reg);
}

SInt32 MLTESetOption(MLTEText* t, SInt32 index, SInt32 value) {
  if (index < 1 || index > 23 || index == 14) return 1;
  switch (index) {
    // Options 2 and 4 change the record alone and add or remove no bar. The value still matters to
    // RecordSetVisibilityUnseen, which tests it.
    case 2: t->verticalScrollBar = value; break;
    case 3: t->option3 = value != 0; break;
    case 4: t->horizontalScrollBar = value; break;
    case 5: t->option5 = value != 0; break;
    case 7: t->transparent = value; break;
    case 8: t->option8 = value; break;
    case 9: {
      MLTEReadOnlyLift lift(t);
      MLTESetControl(t, kTXNLineDirectionTag, value ? kTXNRightToLeft : kTXNLeftToRight);
      // The direction is among the attributes atsuStyle must reflect, so the style is marked
      // stale.
      t->styleValid = 0;
      break;
    }
    case 10: RecordSetPasswordEcho(t, value); break;
    case 11: {
      // Creation passes the masked bit: any value but 0 is read-only.
      const UInt32 wanted = value ? kTXNReadOnly : kTXNReadWrite;
      if (MLTEGetControl(t, kTXNIOPrivilegesTag) != wanted)
        MLTESetControl(t, kTXNIOPrivilegesTag, wanted);
      break;
    }
    case 12: {
      MLTEReadOnlyLift lift(t);
      break;
    }
    case 13: {
      MLTEReadOnlyLift lift(t);
      t->option13 = value;
      break;
    }
    case 15: {
      MLTEReadOnlyLift lift(t);
      MLTESetControl(t, kTXNDrawSelectionWhenInactiveTag, value ? 1 : 0);
      break;
    }
    case 17: t->option17 = value; break;
    case 18: RecordSetEnterable(t, value); break;
    case 19: RecordSetWordWrap(t, value); break;
    case 20: t->option20 = value; break;
    // Without lifting, so the clip is emptied only for an object with scroll bars.
    case 23: RecordSetNoDraw(t, value != 0); break;
    default: break;  // 1, 6, 16, 21, 22: chosen at creation or unused
  }
  return 0;
}

// Options the engine holds are asked of it, the others come from the record. 11 and 18 read the
// same control and answer opposites: a read-only object gives 1 and 0.
SInt32 MLTEGetOption(MLTEText* t, SInt32 index) {
  switch (index) {
    case 1: return t->multiLine;
    case 2: return t->verticalScrollBar;
    case 3: return t->option3 ? 1 : 0;
    case 4: return t->horizontalScrollBar;
    case 5: return t->option5 ? 1 : 0;
    case 7: return t->transparent;
    case 8: return t->option8;
    case 9: return MLTEGetControl(t, kTXNLineDirectionTag) == kTXNRightToLeft ? 1 : 0;
    case 10: return t->passwordOn;
    case 11: return MLTEGetControl(t, kTXNIOPrivilegesTag) == kTXNReadOnly ? 1 : 0;
    case 13: return t->option13;
    case 15: return SInt32(MLTEGetControl(t, kTXNDrawSelectionWhenInactiveTag));
    case 18: return MLTEGetControl(t, kTXNIOPrivilegesTag) == kTXNReadWrite ? 1 : 0;
    case 19: return MLTEGetControl(t, kTXNWordWrapStateTag) == kTXNAutoWrap ? 1 : 0;
    case 20: return t->option20;
    case 22: return t->dragEnabled;
    case 23: return t->noDraw ? 1 : 0;
    case 6:
    case 12:
    case 16:
    case 17:
    case 21: return 0;
    // This 1 looks the same as an option that is on, so callers must know the index is valid.
    default: return 1;  // 14 and indexes outside 1 to 23
  }
}

void MLTESetVisible(MLTEText* t, bool visible) {
  t->visible = visible;
  // Under no-draw the wish is just remembered; RecordSetNoDraw applies it when the option is
  // turned off.
  if (!t->noDraw) RecordSetVisibility(t, visible);
}

bool MLTEIsVisible(const MLTEText* t) { return t->visible; }

// A centred single line is edited with default justification and centred again when the focus
// leaves. centredSingleLine stays true throughout. On gaining focus the object is shown and
// justified before the engine is told; on losing it, the engine is told first.
void MLTESetFocus(MLTEText* t, bool on) {
  // The order counts: modern systems install just the first two entries, older ones all five, so
  // the raw key events must stay last.
  static constexpr EventTypeSpec kTypes[] = {
      {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
      {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
      {kEventClassKeyboard, kEventRawKeyDown},
      {kEventClassKeyboard, kEventRawKeyRepeat},
      {kEventClassKeyboard, kEventRawKeyUp}};
  if (t->window) {
    RecordWindowRegistration reg;
    if (RecordReadRegistration(t->window, &reg) && reg.count != 0) {
      // Focusing again while a handler is installed adds no second one, which would handle each
      // key twice.
      if (on && !reg.handler) {
        const UInt32 count = RecordGlobals().modernSystem ? 2 : 5;
        (void)InstallEventHandler(GetWindowEventTarget(t->window),
                                  RecordGlobals().windowHandlerProc, count, kTypes,
                                  reinterpret_cast<void*>(intptr_t(t->ownerProcess)), &reg.handler);
      } else if (!on && reg.handler) {
        (void)RemoveEventHandler(reg.handler);
        reg.handler = nullptr;
      }
      RecordWriteRegistration(t->window, reg);
    }
  }
  t->focused = on;
  t->dropCaretShown = t->dropCaretTarget = -1;
  if (on) {
    if (t->ownDrawUnfocused) RecordSetVisibility(t, true);
    // centredSingleLine can be true for a multi-line object too, since MLTESetJustification
    // doesn't check, hence the extra test.
    if (t->centredSingleLine && !t->multiLine) RecordApplyJustification(t, 0, false);
  }
  if (t->object) TXNFocus(t->object, on);
  if (!on) {
    if (t->ownDrawUnfocused) RecordSetVisibility(t, false);
    if (t->centredSingleLine && !t->multiLine) RecordApplyJustification(t, 3, false);
  }
}

// Shifts both destinations by the view's change instead of setting them to it, which keeps a
// widened engine destination and destRect distinct. A view going from 10..110 to 15..135 gives dh
// 5 and dw 20, so left edges move by 5 and right edges by 25.
void MLTEResizeDest(MLTEText* t, const Rect* newView) {
  Rect view{};
  TXNLongRect dest{};
  if (!t->object || TXNGetRectBounds(t->object, &view, &dest, nullptr) != noErr) return;
  const SInt32 dh = newView->left - view.left, dv = newView->top - view.top;
  const SInt32 dw = (newView->right - newView->left) - (view.right - view.left);
  const SInt32 dht = (newView->bottom - newView->top) - (view.bottom - view.top);
  dest.left += dh;
  dest.top += dv;
  dest.right += dh + dw;
  dest.bottom += dv + dht;
  t->destRect.left = SInt16(t->destRect.left + dh);
  t->destRect.top = SInt16(t->destRect.top + dv);
  t->destRect.right = SInt16(t->destRect.right + dh + dw);
  t->destRect.bottom = SInt16(t->destRect.bottom + dv + dht);
  (void)TXNSetRectBounds(t->object, newView, &dest, true);
}

void MLTEGetViewRect(MLTEText* t, Rect* view) {
  if (t->object) (void)TXNGetRectBounds(t->object, view, nullptr, nullptr);
}

void MLTESetJustification(MLTEText* t, SInt32 j, bool force) {
  // Already centred: while focused the engine holds the default, and applying 3 now would centre
  // the line during editing.
  if (t->centredSingleLine && j == 3) return;
  RecordApplyJustification(t, j, force);
  t->centredSingleLine = j == 3;
}

SInt32 MLTEGetJustification(MLTEText* t) {
  // The flag comes first because a focused, centred line has default justification in the engine.
  return t->centredSingleLine ? 3 : RecordEngineJustification(t);
}

SInt32 MLTEPointToOffset(MLTEText* t, SInt32 h, SInt32 v) {
  if (!t->object) return -1;
  MLTENoDrawLift lift(t);
  Rect view{};
  TXNGetViewRect(t->object, &view);
  TXNOffset offset = 0;
  // Point takes the vertical value first. With the view's left at 20, an h of 5 becomes 25 in the
  // engine's coordinates.
  const Point p{SInt16(v + view.top), SInt16(h + view.left)};
  if (TXNPointToOffset(t->object, p, &offset) != noErr) return -1;
  return SInt32(offset);
}

// Both outputs are zeroed first, so a missing object or a failed conversion answers 0, 0.
void MLTEOffsetToPoint(MLTEText* t, SInt32 offset, SInt32* h, SInt32* v) {
  *h = *v = 0;
  if (!t->object) return;
  MLTENoDrawLift lift(t);
  Rect view{};
  TXNGetViewRect(t->object, &view);
  Point p{};
  if (TXNOffsetToPoint(t->object, TXNOffset(offset), &p) != noErr) return;
  *h = p.h - view.left;
  *v = p.v - view.top;
}

SInt32 MLTEGetLineCount(MLTEText* t) {
  ItemCount lines = 0;
  if (t->object) (void)TXNGetLineCount(t->object, &lines);
  return SInt32(lines);
}

OSStatus MLTEGetLineMetrics(MLTEText* t, SInt32 line, Fixed* width, Fixed* height) {
  if (!t->object) return paramErr;
  return TXNGetLineMetrics(t->object, UInt32(line), width, height);
}

// The offset under the view's top-left corner, measured with no-draw lifted; 0 when there is no
// object or the engine can't tell.
SInt32 MLTEGetFirstVisibleOffset(MLTEText* t) {
  if (!t->object) return 0;
  MLTENoDrawLift lift(t);
  Rect view{};
  TXNGetViewRect(t->object, &view);
  TXNOffset offset = 0;
  if (TXNPointToOffset(t->object, Point{view.top, view.left}, &offset) != noErr) return 0;
  return SInt32(offset);
}

// Brings the chosen end of the selection to the view's top-left corner, even if it is already
// visible elsewhere. With the point at v 60 and the view's top at 20, dv is 40.
void MLTEScrollToSelection(MLTEText* t, bool useEnd, bool horizontally, bool vertically) {
  if (!t->object) return;
  const bool wasNoDraw = t->noDraw;
  TXNOffset start = 0, end = 0;
  TXNGetSelection(t->object, &start, &end);
  Point p{};
  Rect view{};
  if (TXNOffsetToPoint(t->object, useEnd ? end : start, &p) != noErr) return;
  TXNGetViewRect(t->object, &view);
  if (p.v == view.top && p.h == view.left) return;
  SInt32 dv = vertically ? p.v - view.top : 0;
  SInt32 dh = horizontally ? p.h - view.left : 0;
  // The lift hides just the switching of 'visb', and the scroll between its two ends would draw.
  // Under no-draw the clip is therefore emptied around the whole operation.
  CGrafPtr port = wasNoDraw && t->window ? GetWindowPort(t->window) : nullptr;
  GrafPtr saved = nullptr;
  RgnHandle clip = nullptr, empty = nullptr;
  if (port) {
    GetPort(&saved);
    SetPort(port);
    clip = NewRgn();
    GetClip(clip);
    empty = NewRgn();
    SetClip(empty);
  }
  {
    // The inner scope ends the lift before the clip is restored, so no-draw is back in force by
    // the time drawing could show.
    MLTENoDrawLift lift(t);
    (void)TXNScroll(t->object, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &dv, &dh);
  }
  if (port) {
    SetClip(clip);
    DisposeRgn(empty);
    DisposeRgn(clip);
    SetPort(saved);
  }
}

void MLTEClick(MLTEText* t, const EventRecord* event) {
  if (t->object) TXNClick(t->object, event);
}

void MLTEAdjustCursor(MLTEText* t) {
  if (t->object) TXNAdjustCursor(t->object, nullptr);
}

void MLTEIdle(MLTEText*) {}

// Returns the old callback but not the old refCon; a caller who means to restore the pair must
// read t->dropRefCon first.
MLTEDropCallback MLTESetDropCallback(MLTEText* t, MLTEDropCallback callback, void* refCon) {
  MLTEDropCallback previous = t->dropCallback;
  t->dropCallback = callback;
  t->dropRefCon = refCon;
  return previous;
}

// Marks atsuStyle stale without freeing it; the style lives until MLTEDisposeText.
void MLTEInvalidateStyle(MLTEText* t) { t->styleValid = 0; }
