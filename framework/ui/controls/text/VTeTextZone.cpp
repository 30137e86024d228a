/*
 * Wraps one styled TextEdit record as a scrolled view, so that drawing, clicks, keys, edit
 * commands and undo work on the same text. The view's position and scroll offsets are the master
 * values: PlaceRectangles copies them into the record's rectangles, while BeginAutoView and
 * EndAutoView carry TextEdit's own scrolling back into the offsets. Typing, deleting, cutting and
 * pasting run between BeginUndo and EndUndo and then call AdjustContentSize, which rewraps and
 * measures the text. Undo exchanges the kept snapshot with the current state, so the same call
 * also redoes. Calls that may draw need the record's port to be current, which PortScope arranges.
 */
#include "framework/ui/controls/text/VTeTextZone.h"

#include <algorithm>

#include "framework/core/VLookHandler.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/TEKeyNavigation.h"
#include "framework/system/VScrap.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/text/TextStartup.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace {

// The largest SInt16. It serves as the bottom of the destination rectangle and as a selection end
// that TextEdit cuts back to the text length.
constexpr SInt16 kZoneWholeText = 32767;
constexpr SInt32 kZoneLookBackground = 27;
constexpr SInt32 kZoneDefaultLineStep = 20;

// The edit commands of the zone's HandleMessage.
enum : SInt32 {
  kZoneCommandUndo = 1,
  kZoneCommandRedo = 2,
  kZoneCommandCut = 3,
  kZoneCommandCopy = 4,
  kZoneCommandPaste = 5,
  kZoneCommandClear = 6,
  kZoneCommandSelectAll = 7,
};

// TextEdit's click loop callback receives no zone, so Click leaves the tracking one here for as
// long as TEClick runs.
VTeTextEditor::VTeTextZone* gTrackingZone = nullptr;

// The caller owns the returned handle. An empty text still gets a handle of length 0, because
// BeginUndo takes a null one as a failed snapshot. The text handle is dereferenced only after
// NewHandle, which may move memory.
Handle CopyZoneText(TEHandle te) {
  const SInt32 length = (*te)->teLength;
  Handle h = NewHandle(length);
  if (h && length > 0) BlockMoveData(*TEGetText(te), *h, length);
  return h;
}

// The style scrap of the whole text, the selection kept.
Handle ZoneWholeStyleScrap(TEHandle te) {
  // TEGetStyleScrapHandle covers the selection only, so the selection is widened for the call. The
  // fields are written directly, since TESetSelect would redraw the highlight.
  const SInt16 start = (*te)->selStart, end = (*te)->selEnd;
  (*te)->selStart = 0;
  (*te)->selEnd = (*te)->teLength;
  Handle scrap = TEGetStyleScrapHandle(te);
  (*te)->selStart = start;
  (*te)->selEnd = end;
  return scrap;
}

// Nulls the caller's variable too, so a second call on the same field does nothing.
void DisposeZoneHandle(Handle& h) {
  if (h) DisposeHandle(h);
  h = nullptr;
}

bool ZoneBarShown(VScrollBar* bar) { return bar && bar->IsVisible(); }

}  // namespace

// Sets the port to TextEdit's for the duration of one call.
class VTeTextEditor::VTeTextZone::PortScope {
 public:
  // The current port is saved even when there is no record or it has no port, so the destructor
  // can restore it in either case.
  explicit PortScope(TEHandle te) {
    GetPort(&fSaved);
    if (te && (*te)->inPort) SetPort((*te)->inPort);
  }
  ~PortScope() { SetPort(fSaved); }
  // A copy would restore the saved port a second time, at some later moment.
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  GrafPtr fSaved = nullptr;
};

VTeTextEditor::VTeTextZone::VTeTextZone(VTeTextEditor* editor)
    : VScrolledView(editor), fEditor(editor) {
  Rect dest, view;
  ComputeRectangles(&dest, &view);
  WindowRef window = GetWindowRef();
  // TextEdit ties a new record to the current port, so the window's port is set before TEStyleNew.
  // The port and its two colours are put back afterwards for whoever was drawing.
  if (window) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GetWindowPort(window));
    RGBColor savedFore, savedBack;
    GetForeColor(&savedFore);
    ::GetBackColor(&savedBack);
    VLookHandler* look = GetLookHandler();
    // Without a look handler, or when it has no such colour, the background falls back to white.
    const PackedRGB color = look ? look->GetColor(kZoneLookBackground) : kNoPackedRGB;
    SetBackColor(color == kNoPackedRGB ? 0xFFFFFF : UInt32(color));
    RGBBackColor(&fBackColor);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    fText = TEStyleNew(&dest, &view);
    if (fText) {
      if (editor->UsesInlineInput()) CreateInlineDocument();
      TECalText(fText);
      TESetSelect(1, 1, fText);
      // The record starts inactive; BecomeTarget activates it when the zone gets the input.
      TEDeactivate(fText);
    }
    RGBForeColor(&savedFore);
    RGBBackColor(&savedBack);
    SetPort(saved);
  } else {
    fText = TEStyleNew(&dest, &view);
    if (fText) TESetSelect(1, 1, fText);
  }
}

// The inline document goes first, because its record holds fText and must not outlive it. The
// tracking pointer is cleared so that ClickLoop can't reach a destroyed zone.
VTeTextEditor::VTeTextZone::~VTeTextZone() {
  DeleteInlineDocument();
  if (gTrackingZone == this) gTrackingZone = nullptr;
  if (fText) TEDispose(fText);
  fText = nullptr;
  DisposeZoneHandle(fUndoText);
  DisposeZoneHandle(fUndoStyles);
  DisposeZoneHandle(fPendingText);
  DisposeZoneHandle(fPendingStyles);
}

VTeTextEditor::VTeTextZone* VTeTextEditor::VTeTextZone::TrackingZone() { return gTrackingZone; }

// ---- rectangles ----

void VTeTextEditor::VTeTextZone::ComputeRectangles(Rect* dest, Rect* view) const {
  // The view lies inside the frame, and scrolling moves only the destination. With fWindowV 20,
  // fHeight 100 and fScrollV 40 the view runs from 21 to 118 and the text starts at 21 - 40 = -19.
  // The std::max calls keep a very small frame from giving an inverted rectangle.
  const SInt32 left = fWindowH + 1, top = fWindowV + 1;
  const SInt32 right = fWindowH + fWidth - 2, bottom = fWindowV + fHeight - 2;
  *view =
      Rect{SInt16(top), SInt16(left), SInt16(std::max(bottom, top)), SInt16(std::max(right, left))};
  *dest = Rect{SInt16(top - fScrollV), SInt16(left - fScrollH), kZoneWholeText,
               SInt16(std::max(right, left) - fScrollH)};
}

// Must run after any change of position, size or scroll offset, since TextEdit hit-tests and draws
// by its own rectangles. It is cheap to repeat: with nothing changed the shifts are 0 and no
// rewrap happens.
void VTeTextEditor::VTeTextZone::PlaceRectangles() {
  if (!fText) return;
  Rect dest, view;
  ComputeRectangles(&dest, &view);
  TERec& r = **fText;
  // Line breaks depend on the destination's width alone, so a plain move or scroll skips the
  // costly TECalText.
  const bool widthChanged = dest.right - dest.left != r.destRect.right - r.destRect.left;
  const SInt16 dh = SInt16(dest.left - r.destRect.left), dv = SInt16(dest.top - r.destRect.top);
  r.viewRect = view;
  r.destRect = dest;
  OffsetRect(&r.selRect, dh, dv);
  if (widthChanged) TECalText(fText);
}

bool VTeTextEditor::VTeTextZone::IsTargetAndVisible() { return IsTarget() && IsVisible(); }

// ---- geometry and scrolling ----

void VTeTextEditor::VTeTextZone::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  VScrolledView::MoveTo(h, v, redraw);
  PlaceRectangles();
}

void VTeTextEditor::VTeTextZone::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  if (width == fWidth && height == fHeight) return;
  // The base class goes first because the rectangles are computed from the new fWidth and fHeight.
  // Rewrapping can change the number of lines, so the content size is measured last.
  VScrolledView::ResizeTo(width, height, redraw);
  PlaceRectangles();
  AdjustContentSize(redraw ? kInvalPending : kInvalNone);
}

void VTeTextEditor::VTeTextZone::ScrollTo(SInt32 h, SInt32 v, bool notify, SInt32 param) {
  VScrolledView::ScrollTo(h, v, notify, param);
  PlaceRectangles();
}

void VTeTextEditor::VTeTextZone::SetContentSize(SInt32 width, SInt32 height, bool notify,
                                                SInt32 param) {
  VScrolledView::SetContentSize(width, height, notify, param);
  PlaceRectangles();
}

void VTeTextEditor::VTeTextZone::ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (dh == 0 && dv == 0) return;
  // The offsets and rectangles are moved before the pixels, so that whatever is drawn next already
  // uses the new position.
  ShiftScrollPosition(dh, dv);
  MoveDrawnContent(painter, dh, dv);
}

void VTeTextEditor::VTeTextZone::ShiftScrollPosition(SInt32 dh, SInt32 dv) {
  VScrolledView::ShiftScrollPosition(dh, dv);
  PlaceRectangles();
}

SInt32 VTeTextEditor::VTeTextZone::GetVerticalLineStep(bool towardsStart) {
  if (!fText) return kZoneDefaultLineStep;
  PlaceRectangles();
  const TERec& r = **fText;
  // Probes 5 pixels above or below the view's top edge and takes the height of the first line
  // starting at or after the offset found there. With line starts 0, 12 and 30, offset 15 picks
  // the third line. If no line qualifies, the default step is used.
  const Point at{SInt16(r.viewRect.top + (towardsStart ? -5 : 5)), r.viewRect.left};
  const SInt32 offset = platform::TEOffsetOfPoint(at, fText);
  for (SInt32 line = 0; line < r.nLines; ++line)
    if (r.lineStarts[size_t(line)] >= offset) return TEGetLineHeight(line, fText) & 0x7FFF;
  return kZoneDefaultLineStep;
}

// ---- drawing ----

void VTeTextEditor::VTeTextZone::Draw(VPainter* painter) {
  if (!painter || !IsVisible() || !fText) return;
  PlaceRectangles();
  // The painter draws in content coordinates; TextEdit's rectangles are
  // the window's. The shift takes one to the other in the painter's port,
  // which is an offscreen buffer's while the scroller draws a step.
  const SInt32 dh = painter->GetOriginX() + fScrollH - fWindowH;
  // With fWindowV 20, fScrollV 40 and origin 0, dv is 20: the text top goes from -19 to 1 and the
  // view top from 21 to 41, one pixel inside the area erased from 40 down.
  const SInt32 dv = painter->GetOriginY() + fScrollV - fWindowV;
  painter->SetBackColor(kZoneLookBackground);
  painter->EraseRectCoords(fScrollH, fScrollV, fWidth, fHeight);
  // TextEdit draws into the port the painter draws into now (its offscreen
  // during a step). No drawing session of its own: a session opened here on
  // a painter that has none would bind the port again, and that drops the
  // clips the parents saved, leaving every sibling drawn after this view
  // cut to it.
  CGrafPtr port = painter->GetCurrentPort();
  if (!port) return;
  TERec& r = **fText;
  // TEUpdate draws into the record's own port, so that field is switched along with the current
  // port. It and the three rectangles must be put back before returning, as every other method
  // expects window coordinates and the old port.
  GrafPtr savedTEPort = r.inPort;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  r.inPort = port;
  OffsetRect(&r.destRect, SInt16(dh), SInt16(dv));
  OffsetRect(&r.viewRect, SInt16(dh), SInt16(dv));
  OffsetRect(&r.selRect, SInt16(dh), SInt16(dv));
  const Rect update = r.viewRect;
  TEUpdate(&update, fText);
  OffsetRect(&r.destRect, SInt16(-dh), SInt16(-dv));
  OffsetRect(&r.viewRect, SInt16(-dh), SInt16(-dv));
  OffsetRect(&r.selRect, SInt16(-dh), SInt16(-dv));
  r.inPort = savedTEPort;
  SetPort(saved);
}

// ---- mouse ----

bool VTeTextEditor::VTeTextZone::Click(VClic* clic) {
  if (!clic || !fText || !IsVisible() || !fEditor->CanBecomeTarget()) return false;
  // A click on a zone that can't get the target is refused before TextEdit sees it, so the
  // selection stays as it was.
  if (!IsTarget() && !RequestTarget()) return false;
  PlaceRectangles();
  PortScope port(fText);
  SInt32 h = 0, v = 0;
  clic->Get(&h, &v);
  // The click comes in content coordinates; TextEdit takes the window's.
  const Point at{SInt16(v - fScrollV + fWindowV), SInt16(h - fScrollH + fWindowH)};
  // TEClick returns only when the button is released and calls ClickLoop meanwhile, so the zone
  // pointer must be set before it and cleared after it.
  gTrackingZone = this;
  TESetClickLoop(ClickLoop, fText);
  TEClick(at, clic->shiftKey, fText);
  TESetClickLoop(nullptr, fText);
  gTrackingZone = nullptr;
  return true;
}

bool VTeTextEditor::VTeTextZone::ClickLoop(TEPtr) {
  if (gTrackingZone) gTrackingZone->ClickLoopStep();
  // True tells TextEdit to go on tracking.
  return true;
}

void VTeTextEditor::VTeTextZone::ClickLoopStep() {
  Point mouse{0, 0};
  ::GetMouse(&mouse);
  const Rect view = (**fText).viewRect;
  // Inside the view TextEdit extends the selection by itself; only a mouse outside it scrolls.
  if (PtInRect(mouse, &view)) return;
  SInt32 h = fScrollH, v = fScrollV;
  // An axis scrolls only while its bar is shown. Downwards, a content height of 500 in a frame of
  // 200 stops the steps once fScrollV reaches 300.
  if (ZoneBarShown(fEditor->GetVerticalBar())) {
    if (mouse.v >= view.bottom && fScrollV < fContentHeight - fHeight)
      v += GetVerticalLineStep(false);
    else if (mouse.v < view.top && fScrollV >= 1)
      v -= GetVerticalLineStep(true);
  }
  if (ZoneBarShown(fEditor->GetHorizontalBar())) {
    if (mouse.h >= view.right)
      h += GetHorizontalLineStep(false);
    else if (mouse.h < view.left)
      h -= GetHorizontalLineStep(true);
  }
  if (h == fScrollH && v == fScrollV) return;
  // ScrollTo also moves TextEdit's rectangles, so the selection continues from the scrolled text.
  // Drawing is asked for at once because tracking still holds control.
  ScrollTo(h, v, true, kInvalNone);
  fEditor->Invalidate(kInvalNow);
}

bool VTeTextEditor::VTeTextZone::ContextualClick(VClic* clic) {
  if (!clic || !fEditor->CanBecomeTarget()) return false;
  fEditor->UpdateStyleCommands();
  SInt32 h = 0, v = 0;
  clic->Get(&h, &v);
  // Content coordinates to the editor's.
  fEditor->PopUpMenu(Framework().ownResFile, kTeTextEditorMenuID, h - fScrollH + fLeft,
                     v - fScrollV + fTop, false);
  return true;
}

void VTeTextEditor::VTeTextZone::MouseWheel(VClic* wheel) {
  if (!wheel || wheel->wheelDelta == 0) return;
  const bool horizontal = wheel->shiftKey;
  const bool towardsStart = wheel->wheelDelta > 0;
  const SInt32 step =
      horizontal ? GetHorizontalLineStep(towardsStart) : GetVerticalLineStep(towardsStart);
  // A positive delta goes towards the start, hence the minus sign: a delta of -2 with a step of 20
  // moves 40 pixels further into the text.
  const SInt32 move = -SInt32(wheel->wheelDelta) * step;
  if (horizontal)
    ScrollTo(fScrollH + move, fScrollV, true, kInvalPending);
  else
    ScrollTo(fScrollH, fScrollV + move, true, kInvalPending);
  Invalidate(kInvalPending);
}

// ---- keys ----

SInt32 VTeTextEditor::VTeTextZone::HandleKey(const VKeySwitch& key) {
  // The answer 1 means the key wasn't used here and 0 that it was. Command keys are left to
  // others.
  if (!fText || !IsTargetAndVisible() || key.commandKey) return 1;
  PlaceRectangles();
  PortScope port(fText);
  // Each case ends in a break rather than a return, so EndAutoView always closes this bracket.
  BeginAutoView();
  TERec& r = **fText;
  const SInt32 length = r.teLength;
  SInt32 answer = 0;
  switch (key.key) {
    case kKeyCharHome: TESetSelect(0, key.shiftKey ? r.selEnd : 0, fText); break;
    case kKeyCharEnd: TESetSelect(key.shiftKey ? r.selStart : length, length, fText); break;
    case kKeyCharPageUp:
    case kKeyCharPageDown: answer = HandleScrollKey(key) ? 0 : 1; break;
    case kKeyCharLeftArrow:
    case kKeyCharRightArrow: MoveHorizontally(key.key == kKeyCharLeftArrow, key.shiftKey); break;
    case kKeyCharUpArrow:
    case kKeyCharDownArrow: {
      const bool up = key.key == kKeyCharUpArrow;
      if (key.shiftKey) {
        ExtendVertically(up);
      } else {
        // An arrow without shift does nothing for a caret already at the start or end of the text
        // in that direction.
        const bool atEdge = r.selStart == r.selEnd && r.selStart == (up ? 0 : length);
        if (!atEdge) TEKey(up ? kTEUpArrowKey : kTEDownArrowKey, fText);
        fVerticalAnchor = 0;
      }
      break;
    }
    case kKeyCharBackspace:
      ClearAnchors();
      // The test is on selEnd because a selection of 0 to 4 can be deleted although it starts at
      // 0, while a caret at 0 has nothing before it.
      if (r.selEnd > 0) {
        (void)BeginUndo(false);
        TEKey(8, fText);
        EndUndo(true);
        AdjustContentSize(kInvalNow);
        fEditor->SetChanged(true);
      }
      break;
    case kKeyCharForwardDelete:
      ClearAnchors();
      if (r.selStart < length) {
        (void)BeginUndo(false);
        // With only a caret, the selection is widened by one so that TEDelete has something to
        // remove. The test above ensures that this position exists.
        if (r.selStart == r.selEnd) r.selEnd = SInt16(r.selStart + 1);
        TEDelete(fText);
        EndUndo(true);
        AdjustContentSize(kInvalNow);
        fEditor->SetChanged(true);
      }
      break;
    default: answer = TypeKey(key); break;
  }
  EndAutoView();
  return answer;
}

void VTeTextEditor::VTeTextZone::MoveHorizontally(bool left, bool extend) {
  TERec& r = **fText;
  SInt32 start = r.selStart, end = r.selEnd;
  if (!extend) {
    fHorizontalAnchor = 0;
    // A selection isn't merely collapsed: from 3 to 7 in single-byte text, left puts the caret at
    // 2 and right puts it at 8.
    const SInt32 at = left ? TEPrevCharBoundary(start, fText) : TENextCharBoundary(end, fText);
    TESetSelect(at, at, fText);
    return;
  }
  if (left) {
    // A nonzero anchor means that the start is the moving end. From a caret at 5, shift-left sets
    // it and selects 4 to 5; shift-right then moves the start back to 5, and the next shift-right
    // resets it and selects 5 to 6.
    if (start == end) fHorizontalAnchor = 1;
    if (fHorizontalAnchor == 0 && fVerticalAnchor == 0)
      end = TEPrevCharBoundary(end, fText);
    else if (start != 0)
      start = TEPrevCharBoundary(start, fText);
  } else {
    if (start == end) fHorizontalAnchor = 0;
    if (fHorizontalAnchor != 0 || fVerticalAnchor != 0) {
      start = TENextCharBoundary(start, fText);
      // Keeps the end from falling behind a start that has just moved past it.
      end = std::max(end, start);
    } else {
      end = TENextCharBoundary(end, fText);
    }
  }
  TESetSelect(std::min(start, end), std::max(start, end), fText);
}

// The moving end goes a line up or down through TextEdit's own arrows from
// an insertion point there; the other end stays.
void VTeTextEditor::VTeTextZone::ExtendVertically(bool up) {
  TERec& r = **fText;
  const SInt32 start = r.selStart, end = r.selEnd;
  // A caret has no moving end yet, so the first direction chooses it: up moves the start, down
  // moves the end.
  if (start == end) fVerticalAnchor = up ? 1 : 0;
  const bool startMoves = fVerticalAnchor != 0;
  const SInt32 moving = startMoves ? start : end;
  const SInt32 fixed = startMoves ? end : start;
  if (up && startMoves && moving == 0) return;
  if (!up && !startMoves && moving == r.teLength) return;
  // Collapsing to the moving end makes TEKey travel from there. The fixed end is kept in a local
  // and joined again by TESetSelect below.
  r.selStart = r.selEnd = SInt16(moving);
  TEKey(up ? kTEUpArrowKey : kTEDownArrowKey, fText);
  const SInt32 moved = (**fText).selStart;
  // When the moving end crosses the fixed one, the roles swap. With 10 to 14 selected and the end
  // moving, an up arrow landing at 3 gives 3 to 10, and from then on the start moves.
  if ((startMoves && moved > fixed) || (!startMoves && moved < fixed))
    fVerticalAnchor = startMoves ? 0 : 1;
  TESetSelect(std::min(moved, fixed), std::max(moved, fixed), fText);
}

SInt32 VTeTextEditor::VTeTextZone::TypeKey(const VKeySwitch& key) {
  // The limit refuses silently: the key climbs, no beep.
  if (SInt64(GetLengthWithoutSelection()) + 1 > kTeTextEditorMaxLength) return 1;
  (void)BeginUndo(false);
  UInt8 byte = 0;
  // Tab (9) and Return (13) may arrive without a character, so their key code is used as the byte.
  if (key.character == 0 && (key.key == 9 || key.key == 13))
    byte = UInt8(key.key);
  else
    byte = key.GetMacChar();
  const bool typed = VSystem::IsCharOfClass(byte, 0);
  if (typed) {
    ClearAnchors();
    TEKey(byte, fText);
  }
  // The snapshot was taken before the character was tested; a refused one drops it and leaves the
  // earlier undo record in place.
  EndUndo(typed);
  if (!typed) {
    SysBeep(0);
    return 1;
  }
  fEditor->SetChanged(true);
  AdjustContentSize(kInvalPending);
  return 0;
}

// ---- target and activation ----

void VTeTextEditor::VTeTextZone::ResignTarget(VFrame* newTarget) {
  // Deactivation comes before the base call, while the zone still answers as the target.
  if (fText && IsTargetAndVisible()) {
    PortScope port(fText);
    if (fInlineDocument) (void)DeactivateTSMDocument(fInlineDocument);
    TEDeactivate(fText);
  }
  VScrolledView::ResignTarget(newTarget);
}

void VTeTextEditor::VTeTextZone::BecomeTarget() {
  // Only visibility is tested, because the base call that completes the change of target comes
  // last.
  if (fText && IsVisible()) {
    PortScope port(fText);
    TEActivate(fText);
    if (fInlineDocument) (void)ActivateTSMDocument(fInlineDocument);
  }
  VScrolledView::BecomeTarget();
}

void VTeTextEditor::VTeTextZone::ShowActivationTree(bool active) {
  if (!fText || !IsTargetAndVisible()) return;
  PortScope port(fText);
  if (active) {
    // Restores the selection saved at the last deactivation, so a selection set while the window
    // was inactive is overwritten here.
    TESetSelect(fSavedSelStart, fSavedSelEnd, fText);
    TEActivate(fText);
    if (fInlineDocument) (void)ActivateTSMDocument(fInlineDocument);
  } else {
    if (fInlineDocument) (void)DeactivateTSMDocument(fInlineDocument);
    TEDeactivate(fText);
    fSavedSelStart = (**fText).selStart;
    fSavedSelEnd = (**fText).selEnd;
  }
}

void VTeTextEditor::VTeTextZone::IdleTree(bool) {
  if (!fText || !IsTargetAndVisible()) return;
  PortScope port(fText);
  // Blinks the caret, so it has to be called regularly while the zone is the target.
  TEIdle(fText);
}

// ---- edit commands ----

SInt32 VTeTextEditor::VTeTextZone::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Other messages, and all messages when there is no record, go to the editor. Edit commands
  // handled here answer 1 even if they did nothing.
  if (message < kZoneCommandUndo || message > kZoneCommandSelectAll || !fText)
    return fEditor->HandleMessage(sender, message, param);
  PortScope port(fText);
  TERec& r = **fText;
  const bool selection = r.selStart != r.selEnd;
  switch (message) {
    // Both commands make the same call, as Undo switches between the two states by itself.
    case kZoneCommandUndo:
    case kZoneCommandRedo:
      (void)Undo();
      fEditor->SetChanged(true);
      AdjustContentSize(kInvalNow);
      break;
    case kZoneCommandCut:
      if (selection) {
        (void)BeginUndo(false);
        // TECut and TECopy fill only TextEdit's private scrap; TEToScrap passes it on to the
        // system's.
        TECut(fText);
        (void)TEToScrap();
        EndUndo(true);
        AdjustContentSize(kInvalNow);
        fEditor->SetChanged(true);
      }
      break;
    case kZoneCommandCopy:
      if (selection) {
        TECopy(fText);
        (void)TEToScrap();
      }
      break;
    case kZoneCommandPaste: {
      VScrap* scrap = Framework().clipScrap;
      const SInt32 size = scrap ? scrap->GetFlavorSize('TEXT') : 0;
      // Paste replaces the selection, so the selected length doesn't count towards the limit. The
      // sum is made in 64 bits so that a large size can't overflow it.
      if (SInt64(GetLengthWithoutSelection()) + size > kTeTextEditorMaxLength) {
        SysBeep(1);
        break;
      }
      (void)BeginUndo(false);
      (void)TEFromScrap();
      TEStylePaste(fText);
      EndUndo(true);
      AdjustContentSize(kInvalNow);
      fEditor->SetChanged(true);
      break;
    }
    case kZoneCommandClear:
      ClearAnchors();
      if (selection) {
        (void)BeginUndo(false);
        TEDelete(fText);
        EndUndo(true);
        AdjustContentSize(kInvalNow);
        fEditor->SetChanged(true);
      }
      break;
    case kZoneCommandSelectAll: TESetSelect(0, kZoneWholeText, fText); break;
    default: break;
  }
  return 1;
}

bool VTeTextEditor::VTeTextZone::AcceptsScrapFlavor(OSType flavor) { return flavor == 'TEXT'; }

UInt32 VTeTextEditor::VTeTextZone::GetEditCommandFlags() {
  if (!fText) return 0;
  const TERec& r = **fText;
  UInt32 bits = 0;
  // An empty text gives 0x10, a fully selected one 0x30 and anything else 0x70. A partial
  // selection with an undo record ends as 0x70 | 0x0C | 0x03 = 0x7F.
  if (r.teLength == 0)
    bits = 0x10;
  else if (r.selStart == 0 && r.selEnd == r.teLength)
    bits = 0x30;
  else
    bits = 0x70;
  if (r.selStart != r.selEnd) bits |= 0x0C;
  if (HandlesEditCommands()) bits |= 0x03;
  return bits;
}

bool VTeTextEditor::VTeTextZone::HandlesEditCommands() {
  // A style-only record needs no saved text; a full one needs both handles.
  return fUndoStyles && (fUndoText || fUndoStyleOnly);
}

// ---- the zone's own slots ----

void VTeTextEditor::VTeTextZone::SetBackColor(UInt32 color) {
  // Red is in the lowest byte. Multiplying by 257 spreads 0 to 255 over the full 16 bits: 0x0080FF
  // gives red 65535, green 32896 and blue 0.
  fBackColor = RGBColor{UInt16((color & 0xFF) * 257), UInt16(((color >> 8) & 0xFF) * 257),
                        UInt16(((color >> 16) & 0xFF) * 257)};
}

void VTeTextEditor::VTeTextZone::BeginAutoView() {
  if (!fText) return;
  PlaceRectangles();
  // With auto view on, TextEdit moves destRect to keep the selection visible. EndAutoView compares
  // against this copy to learn how far.
  fSavedDestRect = (**fText).destRect;
  TEAutoView(true, fText);
}

void VTeTextEditor::VTeTextZone::EndAutoView() {
  if (!fText) return;
  const Rect dest = (**fText).destRect;
  // Text moved up by 20 pixels has a destination top 20 smaller, so dv is +20 and the vertical
  // scroll offset grows by that much.
  const SInt32 dh = fSavedDestRect.left - dest.left, dv = fSavedDestRect.top - dest.top;
  if (dh != 0 || dv != 0) {
    // The base version is called so that the rectangles aren't placed until the editor's layout is
    // done.
    VScrolledView::ShiftScrollPosition(dh, dv);
    fEditor->Layout(kInvalNone);
    PlaceRectangles();
    Invalidate(kInvalPending);
  }
  TEAutoView(false, fText);
}

bool VTeTextEditor::VTeTextZone::BeginUndo(bool styleOnly) {
  // The count rises before any test, so each BeginUndo needs its EndUndo even when undo is
  // disabled or there is no record. A nested call takes no snapshot and only reports whether one
  // is pending.
  if (fUndoNesting++ != 0 || !fText || !fUndoEnabled) return fPendingStyles != nullptr;
  DisposeZoneHandle(fPendingText);
  DisposeZoneHandle(fPendingStyles);
  fPendingSelStart = (**fText).selStart;
  fPendingSelEnd = (**fText).selEnd;
  if (styleOnly) {
    // A style change leaves the characters alone, so only the selection's styles are saved.
    fPendingStyles = TEGetStyleScrapHandle(fText);
  } else {
    fPendingStyles = ZoneWholeStyleScrap(fText);
    fPendingText = CopyZoneText(fText);
  }
  fPendingStyleOnly = styleOnly ? 1 : 0;
  return fPendingStyles && (styleOnly || fPendingText);
}

void VTeTextEditor::VTeTextZone::EndUndo(bool commit) {
  if (fUndoNesting <= 0) return;
  if (fUndoNesting == 1) {
    // Only the outermost call commits. The pending handles change owner and are nulled, so the
    // disposal below frees just what wasn't handed over. An incomplete snapshot is dropped and the
    // previous undo record stays.
    if (commit && fPendingStyles && (fPendingStyleOnly || fPendingText)) {
      if (!fPendingStyleOnly) {
        DisposeZoneHandle(fUndoText);
        fUndoText = fPendingText;
        fPendingText = nullptr;
      }
      DisposeZoneHandle(fUndoStyles);
      fUndoStyles = fPendingStyles;
      fPendingStyles = nullptr;
      fUndoStyleOnly = fPendingStyleOnly;
      fUndoSelStart = fPendingSelStart;
      fUndoSelEnd = fPendingSelEnd;
    }
    DisposeZoneHandle(fPendingText);
    DisposeZoneHandle(fPendingStyles);
  }
  // The next Undo will again select the range stored with the undo record.
  fRedoState = 0;
  --fUndoNesting;
}

void VTeTextEditor::VTeTextZone::ClearUndo() {
  DisposeZoneHandle(fUndoText);
  DisposeZoneHandle(fUndoStyles);
}

bool VTeTextEditor::VTeTextZone::Undo() {
  if (!HandlesEditCommands() || !fText) return false;
  TERec& r = **fText;
  const SInt32 beforeStart = r.selStart, beforeEnd = r.selEnd;
  if (fUndoStyleOnly) {
    // The saved styles belong to the range selected back then, so that range is selected again,
    // clamped to the present text, before the current styles are taken for redo.
    r.selStart = SInt16(std::clamp<SInt32>(fUndoSelStart, 0, r.teLength));
    r.selEnd = SInt16(std::clamp<SInt32>(fUndoSelEnd, r.selStart, r.teLength));
    Handle taken = TEGetStyleScrapHandle(fText);
    TEUseStyleScrap(r.selStart, r.selEnd, fUndoStyles, false, fText);
    DisposeZoneHandle(fUndoStyles);
    fUndoStyles = taken;
  } else {
    // Both copies must be made before TESetText replaces the text; they become the record for the
    // opposite step.
    Handle takenStyles = ZoneWholeStyleScrap(fText);
    Handle takenText = CopyZoneText(fText);
    {
      const SInt32 size = SInt32(GetHandleSize(fUndoText));
      // TESetText gets a plain pointer into the handle and may move memory, so the block is locked
      // during the call.
      HLock(fUndoText);
      TESetText(*fUndoText, size, fText);
      HUnlock(fUndoText);
    }
    TEUseStyleScrap(0, kZoneWholeText, fUndoStyles, false, fText);
    DisposeZoneHandle(fUndoText);
    DisposeZoneHandle(fUndoStyles);
    fUndoText = takenText;
    fUndoStyles = takenStyles;
  }
  TECalText(fText);
  // Undoing selects the recorded range and parks the present one in the pending fields; redoing
  // selects the parked one. After typing at 8, undo puts the caret back at 8 and redo at 9.
  if (fRedoState == 0) {
    TESetSelect(fUndoSelStart, fUndoSelEnd, fText);
    fPendingSelStart = beforeStart;
    fPendingSelEnd = beforeEnd;
  } else {
    TESetSelect(fPendingSelStart, fPendingSelEnd, fText);
  }
  fRedoState ^= 1;
  return true;
}

SInt32 VTeTextEditor::VTeTextZone::GetTextLength(bool whole) {
  if (!fText) return 0;
  const TERec& r = **fText;
  return whole ? r.teLength : r.selEnd - r.selStart;
}

SInt32 VTeTextEditor::VTeTextZone::GetLengthWithoutSelection() {
  if (!fText) return 0;
  const TERec& r = **fText;
  // The length that replacing the selection starts from: 100 characters with 20 selected leave 80.
  // TypeKey and paste test their limit against it.
  return r.teLength - (r.selEnd - r.selStart);
}

SInt32 VTeTextEditor::VTeTextZone::GetTextHeight() {
  if (!fText) return 0;
  SInt32 height = 0;
  // Lines are added one by one because mixed styles can give them different heights.
  for (SInt32 line = 0; line < (**fText).nLines; ++line)
    height += TEGetLineHeight(line, fText) & 0x7FFF;
  return height;
}

void VTeTextEditor::VTeTextZone::AdjustContentSize(SInt32 mode) {
  if (!fText) return;
  const SInt32 width = ZoneBarShown(fEditor->GetHorizontalBar()) ? 32767 : fWidth;
  // The line table must be current before GetTextHeight adds it up. The height never goes below
  // the frame's, and SetContentSize is called only for a real change.
  TECalText(fText);
  const SInt32 height = std::max(GetTextHeight(), fHeight);
  if (width != fContentWidth || height != fContentHeight)
    SetContentSize(width, height, true, kInvalNone);
  if (IsVisible()) Invalidate(mode);
}

void VTeTextEditor::VTeTextZone::DeleteInlineDocument() {
  if (!fInlineDocument) return;
  (void)DeactivateTSMDocument(fInlineDocument);
  (void)DeleteTSMDocument(fInlineDocument);
  fInlineDocument = nullptr;
}

void VTeTextEditor::VTeTextZone::CreateInlineDocument() {
  // A second call is harmless: it keeps the existing document. Without a record there is nothing
  // to attach.
  if (fInlineDocument || !fText) return;
  const OSType types[] = {kTSMTEInterfaceType};
  TSMTERecHandle record = nullptr;
  // For this interface type the last argument receives the record that links the document to a
  // TextEdit handle. On failure the zone simply works without inline input.
  if (NewTSMDocument(1, types, &fInlineDocument, reinterpret_cast<intptr_t>(&record)) != noErr) {
    fInlineDocument = nullptr;
    return;
  }
  if (!record) return;
  (**record).textH = fText;
  (**record).preUpdateProc = GetZonePreUpdateHook();
  (**record).postUpdateProc = GetZonePostUpdateHook();
  (**record).updateFlag = kTSMTEAutoScroll;
  (**record).refCon = reinterpret_cast<intptr_t>(this);
  // A document made again while the zone has the target (the whole text
  // replaced) takes the input at once, as the one it replaces did.
  if (IsTargetAndVisible()) (void)ActivateTSMDocument(fInlineDocument);
}
