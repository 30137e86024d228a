/*
 * An editable text field built on a TextEdit record, which holds the characters, the selection and
 * the line starts. Create makes the record, and without one the editing methods change nothing.
 * Clicks, keys, drops and clipboard commands all work on the record's selection, while textActive
 * gates caret blinking and focus changes.
 */
#include "debugger/ui/ATextEditView.h"

#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Windows.h"
#include "shell/ui/AppWindowHelpers.h"

namespace debugger {

namespace {

constexpr SInt16 kEnterKey = 3;
constexpr SInt16 kTabKey = 9;
constexpr SInt16 kReturnKey = 13;
constexpr SInt16 kEscapeKey = 27;
constexpr SInt16 kLeftArrowKey = 28;
constexpr SInt16 kRightArrowKey = 29;
constexpr SInt16 kUpArrowKey = 30;
constexpr SInt16 kDownArrowKey = 31;
constexpr UInt16 kShiftModifier = 0x200;

// The record's port current, and its clip limited to r, for one edit.
class StRecordClip {
 public:
  // port_ is set first, so the clip saved and narrowed here is that of the record's port. The
  // destructor body restores the clip before port_ is destroyed, while that port is still current.
  StRecordClip(TEHandle te, const Rect& r) : port_((*te)->inPort) {
    clip_ = NewRgn();
    GetClip(clip_);
    ClipRect(&r);
  }
  ~StRecordClip() {
    SetClip(clip_);
    DisposeRgn(clip_);
  }
  StRecordClip(const StRecordClip&) = delete;
  StRecordClip& operator=(const StRecordClip&) = delete;

 private:
  StPortSetter port_;
  RgnHandle clip_ = nullptr;
};

}  // namespace

ATextEditView::ATextEditView() {
  kind = 'Edit';
  borderStyle = kListBoxBorder;
  focusable = true;
}

ATextEditView::~ATextEditView() {
  if (textEdit) TEDispose(textEdit);
}

bool ATextEditView::Create(ConstStr255Param, const AItemStyle* style) {
  face = normal;
  FontInfo info;
  platform::FontMetricsFor(font, size, face, &info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  if (lineHeight > 0)
    bounds.bottom = SInt16(bounds.bottom + (bounds.bottom - bounds.top) % lineHeight);
  WindowRef window = GetOwnerWindow();
  // TENew ties the record to the current port, so the window's port has to be current before the
  // call.
  StPortSetter port(window ? GetWindowPort(window) : nullptr);
  textEdit = TENew(&bounds, &bounds);
  if (!textEdit) return false;
  TERec& te = **textEdit;
  // A negative crOnly breaks lines only at Return characters, so long lines do not wrap. These
  // fields are written straight into the record, which is why TECalText has to work out the line
  // starts again below.
  te.crOnly = -1;
  te.txFont = font;
  te.txSize = size;
  te.txFace = face;
  te.lineHeight = lineHeight;
  te.fontAscent = info.ascent;
  TESetAlignment(justification, textEdit);
  TECalText(textEdit);
  if (style) {
    wordB = style->wordB;
    wordC = style->wordC;
    wordD = style->wordD;
  }
  return true;
}

void ATextEditView::DrawContent() {
  if (!textEdit) return;
  RGBColor fore;
  RGBColor back;
  GetForeColor(&fore);
  GetBackColor(&back);
  RGBBackColor(&kWhiteColour);
  RGBForeColor(&kBlackColour);
  EraseRect(&bounds);
  GrafPtr port = nullptr;
  GetPort(&port);
  TERec& te = **textEdit;
  GrafPtr recordPort = te.inPort;
  // Offscreen drawing: the record draws into the buffer for this update.
  te.inPort = port;
  // TEUpdate may move the record in memory, so the port is put back through the handle and not
  // through te.
  TEUpdate(&bounds, textEdit);
  (*textEdit)->inPort = recordPort;
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

bool ATextEditView::AdjustCursor(Point) {
  Cursor cursor;
  if (shell::GetCursorResource(kTextCursorId, &cursor))
    shell::SetCursorOverWindow(&cursor, GetOwnerWindow());
  else
    shell::SetCursorOverWindow(nullptr, GetOwnerWindow());
  return true;
}

bool ATextEditView::HitTest(Point point) {
  return enabled && active && clickable && PtInRect(point, &bounds);
}

bool ATextEditView::Idle() {
  if (textActive && textEdit) TEIdle(textEdit);
  return true;
}

// Only the press counts. TEClick follows the mouse until the button is released, so the owner is
// told of the tracking and the new text view beforehand. Shift extends the existing selection.
void ATextEditView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (mouseUp || !textEdit) return;
  if (owner) {
    owner->tracking = true;
    owner->SetTextView(this);
  }
  TEActivate(textEdit);
  TEClick(point, (modifiers & kShiftModifier) != 0, textEdit);
}

OSType ATextEditView::AcceptDrag(Point, AView*, RgnHandle, ADropDataHandler*) {
  return kTextDragFlavor;
}

bool ATextEditView::Drop(AView*, Point, Ptr data, SInt32 dataSize, OSType flavor) {
  if (flavor != kTextDragFlavor || !data || dataSize <= 0 || !textEdit) return false;
  // The dropped text replaces the current selection, wherever the pointer was: TEInsert alone
  // would leave the selected characters in place.
  TEDelete(textEdit);
  TEInsert(data, dataSize, textEdit);
  return true;
}

// False hands Enter, Tab, Return and Escape back to the caller; other keys count as handled, even
// without a record. An arrow key collapses a selection before it moves: with characters 3 to 7
// selected, Left puts the caret at 3 and Right at 7. Up and Down jump to the start and end of the
// whole text.
bool ATextEditView::HandleKey(SInt16 character, UInt16) {
  switch (character) {
    case kEnterKey:
    case kTabKey:
    case kReturnKey:
    case kEscapeKey: return false;
    default: break;
  }
  if (!textEdit) return true;
  const TERec& te = **textEdit;
  const SInt32 start = te.selStart;
  const SInt32 end = te.selEnd;
  const bool empty = start == end;
  switch (character) {
    case kLeftArrowKey:
      if (empty && start == 0)
        SysBeep(1);
      else if (empty)
        TEKey(kLeftArrowKey, textEdit);  // one character, never half of a two-byte one
      else
        TESetSelect(start, start, textEdit);
      return true;
    case kRightArrowKey:
      if (empty && end == te.teLength)
        SysBeep(1);
      else if (empty)
        TEKey(kRightArrowKey, textEdit);
      else
        TESetSelect(end, end, textEdit);
      return true;
    case kUpArrowKey: TESetSelect(0, 0, textEdit); return true;
    case kDownArrowKey: TESetSelect(te.teLength, te.teLength, textEdit); return true;
    default: break;
  }
  // Typing and deleting redraw text at once, outside DrawContent, so the drawing is confined to
  // the view's bounds.
  StRecordClip clip(textEdit, bounds);
  TEKey(character, textEdit);
  return true;
}

bool ATextEditView::CanBecomeTarget() { return true; }

bool ATextEditView::Cut() {
  if (!textEdit) return true;
  TECut(textEdit);
  (void)TEToScrap();  // the clipboard keeps what it had when it cannot take the text
  return true;
}

bool ATextEditView::Copy() {
  if (!textEdit) return true;
  TECopy(textEdit);
  (void)TEToScrap();
  return true;
}

bool ATextEditView::Paste() {
  if (!textEdit) return true;
  // TEPaste inserts TextEdit's private scrap, so the clipboard has to be fetched into it first; if
  // that fails, the text stays as it was.
  if (TEFromScrap() == noErr) TEPaste(textEdit);
  return true;
}

bool ATextEditView::Clear() {
  if (textEdit) TEDelete(textEdit);
  return true;
}

bool ATextEditView::SelectAll() {
  if (textEdit) TESetSelect(0, kSelectWholeText, textEdit);
  return true;
}

void ATextEditView::SetEnabled(bool value, bool redraw) {
  // Focus moves on while this view still counts as enabled; only then is the flag cleared.
  if (!value && textActive && owner) owner->FocusNext();
  enabled = value;
  if (redraw) Invalidate();
}

void ATextEditView::SetBounds(const Rect& rect, bool redraw) {
  if (textEdit) {
    // Only the record gets the corrected rectangle: with left 50 and right 40 its right becomes
    // 50, giving zero width, while the base class receives rect unchanged.
    Rect r = rect;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    (*textEdit)->destRect = r;
    (*textEdit)->viewRect = r;
    TECalText(textEdit);
  }
  AView::SetBounds(rect, redraw);
}

void ATextEditView::SetText(ConstStr255Param text) {
  if (!textEdit) return;
  // A null text empties the field. TESetText does not draw, hence the Invalidate.
  TESetText(text ? text + 1 : nullptr, text ? text[0] : 0, textEdit);
  Invalidate();
}

void ATextEditView::GetText(StringPtr) {}

// Ignored until SetTextActive(true) has run, so that call has to come before the focus arrives.
void ATextEditView::FocusChanged(bool hasFocus) {
  if (!textActive || !textEdit) return;
  if (hasFocus)
    TEActivate(textEdit);
  else
    TEDeactivate(textEdit);
}

// Turning it on selects everything but leaves activation to FocusChanged or Click. Turning it off
// deactivates the record here, because FocusChanged does nothing once textActive is false.
void ATextEditView::SetTextActive(bool on) {
  textActive = on;
  if (!textEdit) return;
  if (on)
    TESetSelect(0, kSelectWholeText, textEdit);
  else
    TEDeactivate(textEdit);
}

std::string ATextEditView::Text() const {
  if (!textEdit) return {};
  Handle h = TEGetText(textEdit);
  if (!h || !*h) return {};
  // The record's characters carry no terminator or length byte, so teLength sets the size, and the
  // result may exceed 255 characters.
  return std::string(*h, size_t((*textEdit)->teLength));
}

}  // namespace debugger
