/*
 * Wraps a styled text editor in a frame and passes work between the owner, the window, the editor
 * and an optional input filter. The constructor makes a private host view, then the editor with
 * that host as its parent. Keys, clicks and text go to the filter when one is attached; the
 * unfiltered and engine methods reach the editor directly, so a filter using them does not call
 * itself again. Typing, clicking, idling and setting a selection work only once BecomeTarget has
 * set the target flag. The modified state is held in two places, the frame's own flag and the
 * editor's changed flag, and IsModified combines them.
 */
#include "framework/ui/controls/controls/VNatifEditFrame.h"

#include "framework/core/VLookHandler.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VWindow.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The editor's parent: a view at the window's origin that belongs to no
// frame tree. It gives the editor its window, its painter and its visible
// part (the edit frame's), and swallows the editor's own frame messages:
// the editor's target, Tab-chain and leaving messages must not reach the
// focus manager, which knows the owner and the edit frame only.
class NatifEditorHost : public VView {
 public:
  // The size is taken from the window once, here; a frame without a window leaves the host at its
  // initial size.
  explicit NatifEditorHost(VNatifEditFrame* frame) : VView(nullptr, nullptr), frame_(frame) {
    if (VWindow* window = frame->GetWindow())
      ResizeTo(window->GetWidth(), window->GetHeight(), false);
  }
  VWindow* GetWindow() override { return frame_->GetWindow(); }
  VPainter* GetPainter() override {
    VWindow* window = frame_->GetWindow();
    return window ? window->GetPainter() : nullptr;
  }
  void ReleasePainter() override {
    if (VWindow* window = frame_->GetWindow()) window->ReleasePainter();
  }
  void GetVisibleRegion(VRegion& out) override { frame_->GetVisibleRegion(out); }
  void InvalidateWindowRect(WindowRef window, const VRect* rect, bool validate) override {
    frame_->InvalidateWindowRect(window, rect, validate);
  }
  bool IsInActiveWindow() override { return frame_->IsInActiveWindow(); }
  SInt32 HandleMessage(VFrame*, SInt32, intptr_t) override { return 0; }

 private:
  VNatifEditFrame* frame_;
};

constexpr SInt32 kEditFrameFontKind = 5;
constexpr SInt16 kNoRectSide = 5;
constexpr SInt16 kKeyTab = 9;
constexpr SInt16 kKeyReturn = 13;

// The edit commands of the framework's edit menu.
enum : SInt32 {
  kEditUndo = 1,
  kEditRedo = 2,
  kEditCut = 3,
  kEditCopy = 4,
  kEditPaste = 5,
  kEditClear = 6,
  kEditSelectAll = 7,
};

}  // namespace

VNatifEditFrame::VNatifEditFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) {
  fCursorId = 1;
  // The font is set on the window's port while the editor is built, so the current port and that
  // port's font, size and face are saved here and put back at the end. Without a window the port
  // is null and each of these steps is skipped.
  CGrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  CGrafPtr windowPort = nullptr;
  if (WindowRef window = GetWindowRef()) windowPort = GetWindowPort(window);
  if (windowPort) SetPort(windowPort);
  const SInt16 savedFont = windowPort ? GetPortTextFont(windowPort) : 0;
  const SInt16 savedSize = windowPort ? GetPortTextSize(windowPort) : 0;
  const Style savedFace = windowPort ? GetPortTextFace(windowPort) : Style(0);

  // The look's edit font; the painter's own fallback without one.
  VStr<80> name;
  SInt16 size = 9;
  bool bold = false, italic = false;
  VLookHandler* look = GetLookHandler();
  if (!look || !look->GetSystemFont(windowPort, kEditFrameFontKind, name, size, bold, italic)) {
    name.FromCString("Geneva", kCharSetMacRoman);
    size = 9;
    bold = italic = false;
  }
  Str255 pascalName;
  name.ToPString(pascalName, sizeof pascalName, kCharSetMacRoman);
  SInt16 fontNumber = 0;
  GetFNum(pascalName, &fontNumber);
  // QuickDraw style bits: bold is 1 and italic is 2, so a bold italic font gives 3. The editor's
  // SetBold and SetItalic calls below test the same bits.
  const Style face = Style((bold ? 1 : 0) | (italic ? 2 : 0));
  if (windowPort) {
    TextFont(fontNumber);
    TextSize(size);
    TextFace(face);
  }

  // This must come before GetWindowRect below, so that the editor starts with the 5 x 5 size. The
  // editor does not exist yet, and ResizeTo allows for that.
  if (!rect) ResizeTo(kNoRectSide, kNoRectSide, true);
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF}, foreground{0, 0, 0};
  if (windowPort) {
    GetBackColor(&background);
    GetForeColor(&foreground);
  }
  // Right-to-left adds one bit: 0x60010 becomes 0x60110.
  UInt32 options = kNatifEditFrameOptions;
  if (VIntlMgr::IsRightToLeftDialect(0)) options |= kNatifEditFrameRightToLeft;

  // The host has to exist first because the editor takes it as its parent.
  editorHost = new NatifEditorHost(this);
  const VRect inWindow = GetWindowRect();
  editor = new VFrameTextEdit(editorHost, options, &inWindow);
  editor->SetActive(true);
  editor->SetJustification(0, false);
  editor->SetFont(fontNumber, 0);
  editor->SetFontSize(size, 0);
  editor->SetBold((face & 1) != 0, 0);
  editor->SetItalic((face & 2) != 0, 0);
  editor->SetUnderline(false, 0);
  editor->SetOutline(false, 0);
  editor->SetBackgroundRGBColor(background);
  editor->SetTextRGBColor(foreground, 0);
  editor->SetSelection(0, 0);
  editor->SetFocus(false);

  if (windowPort) {
    TextFont(savedFont);
    TextSize(savedSize);
    TextFace(savedFace);
  }
  SetPort(savedPort);
}

VNatifEditFrame::~VNatifEditFrame() {
  if (ownsFilter) delete inputFilter;
  inputFilter = nullptr;
  // The editor goes before the host, which is its parent and must outlive it.
  delete editor;
  editor = nullptr;
  delete editorHost;
  editorHost = nullptr;
}

// The gate for input, idle and focus work. fTarget is set by BecomeTarget and cleared by
// ResignTarget, so a visible frame still answers false until it has been made the target.
bool VNatifEditFrame::IsShownAndFocused() const { return !fHiddenByParent && fVisible && fTarget; }

// ---- geometry and drawing ----

void VNatifEditFrame::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  VFrame::MoveTo(h, v, redraw);
  // The base call comes first because it updates fWindowH and fWindowV; the editor is placed in
  // window coordinates, not relative to the parent as h and v are.
  editor->MoveTo(fWindowH, fWindowV, redraw);
}

void VNatifEditFrame::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VFrame::ResizeTo(width, height, redraw);
  // The editor is null when the constructor sizes a frame that was given no rectangle.
  if (editor) editor->ResizeTo(width, height, redraw);
}

void VNatifEditFrame::Draw(VPainter* painter) {
  if (!painter || fHiddenByParent || !fVisible) return;
  painter->SetBackColor(0);
  painter->EraseRectCoords(0, 0, fWidth, fHeight);
  CGrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  WindowRef window = GetWindowRef();
  // Without a window this stays null, so a painter that has a port takes the DrawStyledText
  // branch.
  const CGrafPtr windowPort = window ? GetWindowPort(window) : nullptr;
  if (painter->GetCurrentPort() != windowPort) {
    // An offscreen, a picture or a print port: the editor lays its text out
    // there instead of drawing itself into its window.
    const VRect box(0, 0, fWidth, fHeight);
    editor->DrawStyledText(painter, box, false, nullptr);
  } else {
    editor->Draw(painter);
  }
  SetPort(savedPort);
}

void VNatifEditFrame::InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                     SInt32 mode) {
  if (mode != kInvalNow) {
    VFrame::InvalidateRect(left, top, width, height, mode);
    return;
  }
  if (!IsShownAndFocused()) return;
  WindowRef window = GetWindowRef();
  if (!window) return;
  // The area is in window coordinates for the erase and the validation, while the editor is later
  // given the frame-relative left and top. With fWindowV 100, top 10 and height 20, the area
  // starts at 110 and ends at 130.
  const VRect area(fWindowH + left, fWindowV + top, width, height);
  CGrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  // EraseRect and the background colour act on the current port, so the window's port must be set
  // before the old colour is read and white is chosen.
  SetPort(GetWindowPort(window));
  RGBColor savedBack;
  GetBackColor(&savedBack);
  BackColor(whiteColor);
  // A QuickDraw Rect is ordered top, left, bottom, right and has 16-bit fields. The far edges are
  // added in 64 bits so that a large height or width cannot overflow before it is pinned.
  const Rect r{platform::PinCoordinate(area.GetTop()), platform::PinCoordinate(area.GetLeft()),
               platform::PinCoordinate(SInt64(area.GetTop()) + height),
               platform::PinCoordinate(SInt64(area.GetLeft()) + width)};
  EraseRect(&r);
  RGBBackColor(&savedBack);
  SetPort(savedPort);
  editor->InvalidateRect(left, top, width, height, mode);
  // Validation comes last, after the editor has redrawn the erased area.
  InvalidateWindowRect(window, &area, true);
}

// ---- clicks and keys ----

bool VNatifEditFrame::Click(VClic* clic) {
  if (inputFilter)
    (void)inputFilter->FilterClick(clic, this);
  else
    (void)ClickUnfiltered(clic);
  return true;
}

bool VNatifEditFrame::ClickUnfiltered(VClic* clic) {
  if (IsShownAndFocused()) (void)editor->ClickText(clic);
  return true;
}

SInt32 VNatifEditFrame::HandleKey(const VKeySwitch& key) {
  // The filter's answer is returned as it is, so a filter can also return 1 to hand a key to the
  // owner.
  return inputFilter ? inputFilter->FilterKey(key, this) : HandleKeyUnfiltered(key);
}

SInt32 VNatifEditFrame::HandleKeyUnfiltered(const VKeySwitch& key) {
  // Keys refused here leave both the text and the modified flag untouched.
  if (key.commandKey || !IsShownAndFocused()) return 1;
  switch (key.key) {
    case kKeyTab:
    case kKeyCharUpArrow:
    case kKeyCharDownArrow:
    case kKeyCharEnter:
    case kKeyReturn: return 1;
    default: break;
  }
  (void)editor->HandleKey(key);
  modified = true;
  return 0;
}

void VNatifEditFrame::MarkModified(SInt32) { modified = true; }

// ---- focus and idle ----

void VNatifEditFrame::ResignTarget(VFrame* newTarget) {
  if (!IsShownAndFocused()) return;
  // The editor resigns while the target flag is still set. Once it is cleared, a second call
  // returns at the guard above.
  editor->ResignTarget(newTarget);
  fTarget = false;
}

void VNatifEditFrame::BecomeTarget() {
  if (fHiddenByParent || !fVisible) return;
  editor->BecomeTarget();
  fTarget = true;
}

void VNatifEditFrame::ShowActivationTree(bool active) {
  // The target flag is left alone, so a frame deactivated with its window is still the target and
  // gets its focus display back on activation.
  if (IsShownAndFocused()) editor->SetFocus(active);
}

void VNatifEditFrame::IdleTree(bool eventPending) {
  if (IsShownAndFocused()) editor->Idle(eventPending);
}

// ---- edit commands ----

SInt32 VNatifEditFrame::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message >= kEditUndo && message <= kEditSelectAll) {
    DoEditCommand(message);
    return 1;
  }
  return VFrame::HandleMessage(sender, message, param);
}

void VNatifEditFrame::DoEditCommand(SInt32 command) {
  switch (command) {
    case kEditUndo: {
      // Back to the owner's value; without one the text stays as it is and
      // only the change is forgotten.
      const VCommand* owned = nullptr;
      // The cast relies on the IsControl test before it; a parent that is not a control supplies
      // no value to restore.
      if (fParent && fParent->IsControl()) owned = static_cast<VControl*>(fParent)->GetCommand();
      if (owned && owned->GetValue()) {
        VStr<255> text;
        text.FromValue(*owned->GetValue());
        SetText(text);
      }
      // This has to follow SetText, so that a changed flag raised by loading the text is cleared
      // as well.
      SetModified(false);
      return;
    }
    case kEditRedo: return;
    case kEditCut:
      editor->Cut();
      modified = true;
      return;
    case kEditCopy: editor->Copy(); return;
    case kEditPaste:
      editor->Paste();
      modified = true;
      return;
    case kEditClear:
      // Selecting everything first makes this command empty the whole text, not just the current
      // selection.
      editor->SelectAll();
      editor->Clear(true);
      modified = true;
      return;
    case kEditSelectAll: editor->SelectAll(); return;
    default: return;
  }
}

bool VNatifEditFrame::AcceptsScrapFlavor(OSType flavor) { return flavor == 'TEXT'; }

UInt32 VNatifEditFrame::GetEditCommandFlags() {
  VText whole;
  const SInt32 n = editor->GetTextRange(whole, 0, -1);
  // Bit 0x10 is paste (command 5), 0x20 clear and 0x40 select all; 0x04 and 0x08 are cut and copy,
  // 0x01 is undo. With 5 characters, a caret at 2 gives 0x70. Selecting all of them, 0 to 5, gives
  // 0x30, as nothing is left to select, and then 0x3C with cut and copy.
  UInt32 bits = 0x10;
  if (n > 0) {
    SInt32 start = 0, end = 0;
    editor->GetSelection(&start, &end);
    bits = (start > 0 || end < n) ? 0x70 : 0x30;
    if (start != end) bits |= 0x0C;
  }
  if (modified) bits |= 0x01;
  return bits;
}

VFrame* VNatifEditFrame::Clone(VView* newParent, SInt32 options) {
  // The null rectangle makes the copy start at 5 x 5 with an editor and host of its own, before
  // CopyFrom runs.
  auto* copy = new VNatifEditFrame(newParent, nullptr);
  copy->CopyFrom(newParent, *this, options);
  return copy;
}

// ---- text, selection, filter ----

void VNatifEditFrame::SetInputFilter(VInputFilter* filter, bool owned) {
  // Passing the current filter again does not delete it, which allows its owned flag alone to be
  // changed. A null filter is never recorded as owned.
  if (ownsFilter && inputFilter != filter) delete inputFilter;
  inputFilter = filter;
  ownsFilter = filter && owned;
}

bool VNatifEditFrame::IsModified() {
  if (modified) return true;
  if (editor->GetTextObject()) {
    // The pending flag is held by reference and reading it here resets it. A set flag is therefore
    // moved into the editor's changed flag, so later calls still answer true until
    // SetModified(false).
    bool& pending = MLTEInlineInputPending();
    const bool wasPending = pending;
    pending = false;
    if (wasPending) editor->SetChanged(true);
  }
  return editor->IsChanged();
}

void VNatifEditFrame::SetModified(bool value) {
  modified = value;
  // Only clearing reaches the editor; setting the frame's flag is enough for IsModified to answer
  // true.
  if (!value) editor->SetChanged(false);
}

void VNatifEditFrame::SetText(const VString& text) {
  // A filter that stores text from within this call must use SetEngineText, since calling SetText
  // would lead straight back to it.
  if (inputFilter)
    inputFilter->SetNativeEditorText(text, this);
  else
    SetEngineText(text);
}

void VNatifEditFrame::GetText(VString& out) {
  if (inputFilter)
    inputFilter->GetNativeEditorText(out, this);
  else
    GetEngineText(out);
}

void VNatifEditFrame::SetEngineText(const VString& text) { editor->SetText(text, false); }

void VNatifEditFrame::GetEngineText(VString& out) { (void)editor->GetTextRange(out, 0, -1); }

void VNatifEditFrame::GetSelection(SInt32* start, SInt32* end) { editor->GetSelection(start, end); }

SInt32 VNatifEditFrame::GetSelectionStart() {
  SInt32 start = 0, end = 0;
  editor->GetSelection(&start, &end);
  return start;
}

void VNatifEditFrame::SetSelection(SInt32 start, SInt32 end) {
  // A selection set before BecomeTarget is dropped, not remembered, so the owner must give the
  // frame the focus first. SelectAll has no such condition.
  if (IsShownAndFocused()) editor->SetSelection(start, end);
}

void VNatifEditFrame::SelectAll() { editor->SelectAll(); }
