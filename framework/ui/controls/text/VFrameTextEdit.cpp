/*
 * Wraps one engine text object in a frame: frame calls for moving, keys, focus, drags, text and
 * styles are passed on to it, and the frame keeps the state around it, such as the changed flag,
 * the transparency to restore and the drop handler. Public option bits are turned into the
 * engine's option indexes on the way. Switching between single and multiple lines replaces the
 * text object, so its state is read out first and applied to the new one. The guard and the spell
 * checker's callbacks at the end work through the frame's public methods and put back the options
 * they change.
 */
#include "framework/ui/controls/text/VFrameTextEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VSystem.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VView.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

namespace {

constexpr UInt32 kDropActionText = 1024;

// The record's option index of a public bit; 0 for the visible bit, -1 for
// a value that is not one bit of the word.
SInt32 IndexOfBit(UInt32 bit) {
  // bit & (bit - 1) drops the lowest set bit, so a result other than zero means that more than one
  // bit was set.
  if (bit == 0 || (bit & (bit - 1)) != 0 || bit > kFrameTextNoDraw) return -1;
  SInt32 p = 0;
  while ((1u << p) != bit) ++p;
  // Bits 0 to 17 have indexes one higher, bit 18 is visibility and has no engine index, and from
  // bit 19 on index and bit number agree. So 0x80 (bit 7) gives 8, 0x20000 (bit 17) gives 18 and
  // 0x80000 (bit 19) gives 19.
  if (p <= 17) return p + 1;
  if (p == 18) return 0;
  return p;
}

// The reverse of IndexOfBit for indexes from 1 up: 8 gives 0x80 and 19 gives 0x80000. Index 0 must
// not come here, as it would shift by -1.
UInt32 BitOfIndex(SInt32 index) { return index <= 18 ? 1u << (index - 1) : 1u << index; }

// The character codes of Home, End, Page Up, Page Down and the four arrow keys, which move the
// insertion point or the view and leave the text alone.
bool IsNavigation(UInt8 c) {
  return c == 1 || c == 4 || c == 11 || c == 12 || (c >= 28 && c <= 31);
}

}  // namespace

// ---- The drop record. ----

VFrameTextEditDropInfo::~VFrameTextEditDropInfo() { std::free(data); }

// Reads data up to its first zero unit or byte and not by length. EngineDrop puts two zero bytes
// after the dropped data, which ends either form.
void VFrameTextEditDropInfo::GetText(VString& out) const {
  if (!data) {
    out.SetEmpty(false);
    return;
  }
  if (kind == 2)
    out.FromUniCString(reinterpret_cast<const UniChar*>(data));
  else
    out.FromCString(reinterpret_cast<const char*>(data), 0);
}

// ---- The frame. ----

VFrameTextEdit::VFrameTextEdit(VView* parent, UInt32 options, const VRect* bounds, const void*)
    : VFrame(parent, bounds), dragProperties(nullptr) {
  dragProperties.AddActions(kDropActionText);
  dragProperties.RemoveAllFlavors();
  (void)dragProperties.AddFlavor(1, 1, VStr<32>("__VFrameTextEdit__"));
  intlMgr = VIntlMgr::GetForDialect(0);
  window = parent ? GetWindowRef() : nullptr;
  // No justification asked for yet: -1 differs from 0 to 3, so the first SetJustification with one
  // of those reaches the engine.
  justification = -1;
  textObject = new MLTEText;
  Rect r{0, 0, 0, 0};
  if (bounds) {
    SInt32 h = 0, v = 0;
    GetOrigin(&h, &v);
    // A Rect lists top, left, bottom, right, hence v before h. Without bounds the object starts
    // with an empty rectangle.
    r = Rect{SInt16(v), SInt16(h), SInt16(v + GetHeight()), SInt16(h + GetWidth())};
  }
  MLTEInitText(textObject, &r, window, MakeCreationFlags(options));
  MLTESetDropCallback(textObject, EngineDrop, this);
  // Set apart from the other options, since MakeCreationFlags drops the visible bit.
  MLTESetVisible(textObject, (options & kFrameTextVisible) != 0);
  changed = false;
}

VFrameTextEdit::~VFrameTextEdit() {
  // The engine's part is released while the MLTEText still exists; delete then frees the structure
  // itself.
  MLTEDisposeText(textObject);
  delete textObject;
  if (intlMgr) intlMgr->Release();
}

UInt32 VFrameTextEdit::MakeCreationFlags(UInt32 options) {
  // Puts each option at the bit numbered by its engine index: bits 0 to 17 move up by one, bits 19
  // to 23 stay, and bit 18 (visible) is left out. For example 0x80 becomes 0x100, bit 8, matching
  // the index 8 from IndexOfBit.
  return ((options & 0x3FFFF) << 1) | (options & 0xF80000);
}

// Gives the text as UTF-16 units, one for each character the string counts. Unicode strings are
// copied from their locked buffer, others are converted one by one; an empty string gives an empty
// vector.
std::vector<UniChar> TextFrameUnits(const VString& text) {
  const SInt32 length = text.GetLength();
  std::vector<UniChar> units(size_t(length > 0 ? length : 0));
  if (length <= 0) return units;
  if (text.IsUniCode()) {
    const auto* chars = static_cast<const UniChar*>(text.LockBuffer());
    std::copy(chars, chars + length, units.begin());
    text.UnlockBuffer();
  } else {
    // GetUniChar counts from 1, the vector from 0.
    for (SInt32 i = 0; i < length; ++i) units[size_t(i)] = text.GetUniChar(i + 1);
  }
  return units;
}

std::vector<UniChar> VFrameTextEdit::ToUnits(const VString& text) const {
  return TextFrameUnits(text);
}

// Gives the engine the frame's present origin and size. MoveTo and ResizeTo call it after the base
// class has taken the new values; before that it would pass on the old rectangle.
void VFrameTextEdit::UpdateEngineRect() {
  SInt32 h = 0, v = 0;
  GetOrigin(&h, &v);
  const Rect r{SInt16(v), SInt16(h), SInt16(v + GetHeight()), SInt16(h + GetWidth())};
  MLTEResizeDest(textObject, &r);
}

void VFrameTextEdit::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  VFrame::MoveTo(h, v, redraw);
  UpdateEngineRect();
}

void VFrameTextEdit::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VFrame::ResizeTo(width, height, redraw);
  UpdateEngineRect();
}

void VFrameTextEdit::Draw(VPainter* painter) {
  if (!painter) return;
  painter->BeginDrawing(painter->GetOwnPort());
  MLTEDraw(textObject, reinterpret_cast<GWorldPtr>(painter->GetCurrentPort()));
  painter->EndDrawing();
}

SInt32 VFrameTextEdit::HandleKey(const VKeySwitch& key) {
  MLTEHandleKey(textObject, key);
  // A key with its own event is judged by that event, one without by the pending event. The engine
  // has already had the key, and the frame counts as changed by the character code alone.
  const UInt8 c = UInt8((key.hasEvent ? key.event : key.pendingEvent).message & charCodeMask);
  if (!IsNavigation(c)) changed = true;
  return 0;
}

void VFrameTextEdit::MarkModified(SInt32) { changed = true; }

void VFrameTextEdit::ResignTarget(VFrame* newTarget) {
  VFrame::ResignTarget(newTarget);
  // Undoes the opaque state BecomeTarget set. A frame that was not transparent before its focus is
  // left as it is.
  if (savedTransparent) SetOption(kFrameTextTransparent, true);
  MLTESetFocus(textObject, false);
}

void VFrameTextEdit::BecomeTarget() {
  VFrame::BecomeTarget();
  // Remembered before the option is switched off, so that ResignTarget knows whether to bring it
  // back.
  savedTransparent = TestOption(kFrameTextTransparent);
  if (savedTransparent) SetOption(kFrameTextTransparent, false);  // a focused frame is opaque
  MLTESetFocus(textObject, true);
}

void VFrameTextEdit::Idle(bool) { MLTEIdle(textObject); }

void VFrameTextEdit::DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase,
                                      VPainter* painter, void*) {
  // Entering: later moves inside the frame are moves within it, so the
  // drop caret and the auto-scroll go on instead of starting again.
  if (phase == VDragDropDragger::kFeedbackEnter && dragger) {
    SInt32 screenH = 0, screenV = 0;
    GetScreenOrigin(&screenH, &screenV);
    dragger->SetTargetRect(VRect(screenH, screenV, GetWidth(), GetHeight()));
  }
  SInt32 h = 0, v = 0;
  GetOrigin(&h, &v);
  // The point is relative to the frame and the engine works in the coordinates of the frame's
  // origin, so the origin is added. With origin (20, 30) the point (5, 7) becomes h 25, v 37.
  const Point where{SInt16(v + point.GetY()), SInt16(h + point.GetX())};
  MLTETrackDrag(textObject, dragger, where, phase, painter);
}

bool VFrameTextEdit::CanAcceptDrag(VDragger*, void*) {
  // The frame has to allow drops, be visible and be enterable; a drag is refused when one of the
  // three is missing.
  return TestOption(kFrameTextDragAndDrop) && IsVisible() && TestOption(kFrameTextEnterable);
}

void VFrameTextEdit::ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) {
  SInt32 h = 0, v = 0;
  GetOrigin(&h, &v);
  const Point where{SInt16(v + point.GetY()), SInt16(h + point.GetX())};
  (void)MLTEReceiveDrop(textObject, dragger, where, static_cast<const DragDropInfo*>(data));
}

VDragDropProperties* VFrameTextEdit::GetDragDropProperties() { return &dragProperties; }

// Called by the engine for a drop; refCon is the frame given to MLTESetDropCallback. It packs the
// drop into a record on the stack, whose destructor frees the data copy, so a handler must copy
// what it wants to keep beyond the call.
SInt32 VFrameTextEdit::EngineDrop(MLTEText* t, const void* data, UInt64 byteCount, SInt32 kind,
                                  Point where, bool fromSameSource, const DragDropInfo* info,
                                  void* refCon) {
  auto* frame = static_cast<VFrameTextEdit*>(refCon);
  // The record's length is a signed 32-bit value, so larger data is turned away before the
  // conversion.
  if (!frame || byteCount > 0x7FFFFFFF) return 0;
  VFrameTextEditDropInfo drop;
  Rect view{};
  MLTEGetViewRect(t, &view);
  // The point is made relative to the view rectangle before the engine turns it into a text
  // offset.
  drop.offset = MLTEPointToOffset(t, where.h - view.left, where.v - view.top);
  // calloc's two extra zero bytes end the text as a C string as well as a string of 16-bit units,
  // which GetText relies on.
  drop.data = static_cast<UInt8*>(std::calloc(size_t(byteCount) + 2, 1));
  if (drop.data && byteCount) std::memcpy(drop.data, data, size_t(byteCount));
  drop.length = SInt32(byteCount);
  drop.kind = kind;
  drop.fromSameSource = fromSameSource;
  if (info) {
    drop.dropFlags[0] = info->shiftDown ? 1 : 0;
    drop.dropFlags[1] = info->optionDown ? 1 : 0;
    drop.dropFlags[2] = info->commandDown ? 1 : 0;
  }
  // Without a handler the answer is 0, the same as for a drop turned away above.
  return frame->dropHandler ? frame->dropHandler(frame, &drop, frame->dropHandlerRefCon) : 0;
}

// -- Text. --

SInt32 VFrameTextEdit::GetTextRange(VString& out, SInt32 start, SInt32 end) {
  out.SetEmpty(false);
  const SInt32 length = MLTEGetTextLength(textObject, 3);
  // A start equal to the length is still accepted and simply finds no text. The end is not checked
  // here: other methods pass -1 to read through to the last character.
  if (start < 0 || start > length) return 0;
  Handle h = NewHandle(0);
  const UInt64 bytes = MLTEGetText(textObject, h, start, end);
  // The engine counts bytes and each unit has two, so 10 bytes make 5 units.
  const SInt32 count = SInt32(bytes / 2);
  if (count > 0) out.FromUniText(reinterpret_cast<const UniChar*>(*h), 0, count, intlMgr);
  DisposeHandle(h);
  return count;
}

void VFrameTextEdit::Cut() {
  MLTECut(textObject);
  changed = true;
}
void VFrameTextEdit::Copy() { MLTECopy(textObject); }
void VFrameTextEdit::Paste() {
  MLTEPaste(textObject);
  changed = true;
}
void VFrameTextEdit::Undo() {
  MLTEUndo(textObject);
  changed = true;
}
bool VFrameTextEdit::CanUndo() { return MLTECanUndo(textObject); }
void VFrameTextEdit::Redo() {
  MLTERedo(textObject);
  changed = true;
}
bool VFrameTextEdit::CanRedo() { return MLTECanRedo(textObject); }
void VFrameTextEdit::Clear(bool wholeText) {
  MLTEClear(textObject, wholeText);
  changed = true;
}

void VFrameTextEdit::InsertTextAt(const VString& text, SInt32 offset, bool keepUserSelection,
                                  SInt32, bool forceSelect) {
  const SInt32 n = text.GetLength();
  // Inserts at the offset and leaves the new text selected: 3 units put in at 4 end with 4 to 7
  // selected. forceSelect chooses this way even when the user's selection was to be kept.
  if (!keepUserSelection || forceSelect) {
    SetSelection(offset, offset);
    ReplaceSelection(text, true);
    SetSelection(offset, offset + n);
  } else {
    SInt32 s = 0, e = 0;
    GetSelection(&s, &e);
    if (offset > e) offset -= e - s;
    Clear(false);
    SetSelection(offset, offset);
    ReplaceSelection(text, true);
    SetSelection(offset, offset + (e - s));
  }
  changed = true;
}

bool VFrameTextEdit::ClickText(VClic* clic) {
  if (!clic) return false;
  const EventRecord event = clic->event;
  MLTEClick(textObject, &event);
  return true;
}

void VFrameTextEdit::SetFocus(bool on) { MLTESetFocus(textObject, on); }
void VFrameTextEdit::AdjustCursor() { MLTEAdjustCursor(textObject); }

// Draws the selected text, cut to the frame's area without its scroll bars, into an offscreen
// world and returns it as a new image. The answer is null when no area is left or the world cannot
// be made; after a successful NewGWorld the world and both regions are disposed on the way out.
CGImageRef VFrameTextEdit::MakeDragImage() {
  constexpr SInt32 kScrollBarWidth = 16;
  SInt32 h0 = 0, v0 = 0, hf = 0, vf = 0;
  OffsetToPoint(0, &h0, &v0);
  OffsetToPoint(GetFirstVisibleOffset(), &hf, &vf);
  SInt32 width = GetWidth(), height = GetHeight();
  if (TestOption(kFrameTextVScrollBar)) width -= kScrollBarWidth;
  if (TestOption(kFrameTextHScrollBar)) height -= kScrollBarWidth;
  if (width <= 0 || height <= 0) return nullptr;
  const Rect bounds{SInt16(v0 - vf), SInt16(h0 - hf), SInt16(v0 - vf + height),
                    SInt16(h0 - hf + width)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;

  Fixed lineWidth = 0, lineHeight = 0;
  (void)MLTEGetLineMetrics(textObject, 0, &lineWidth, &lineHeight);
  // Fixed keeps 16 fraction bits, so adding 0xFFFF before the shift rounds up: a height of 14.5
  // (0xE8000) gives 15, and exactly 14 stays 14.
  const SInt32 high = (lineHeight + 0xFFFF) >> 16;
  SInt32 s = 0, e = 0;
  GetSelection(&s, &e);
  RgnHandle selection = NewRgn();
  RgnHandle one = NewRgn();
  // Builds the selection's shape one character at a time, each box reaching from its own offset to
  // the next one's position. An empty selection leaves the region empty.
  for (SInt32 i = s; i < e; ++i) {
    SInt32 h = 0, v = 0, hn = 0, vn = 0;
    OffsetToPoint(i, &h, &v);
    OffsetToPoint(i + 1, &hn, &vn);
    if (vn != v) hn = h + 1;  // the line ends after it
    const Rect r{SInt16(v), SInt16(h), SInt16(v + high), SInt16(hn)};
    RectRgn(one, &r);
    UnionRgn(selection, one, selection);
  }
  RectRgn(one, &bounds);
  // Keeps the parts of a selection that lie outside the world's bounds out of the clip.
  SectRgn(selection, one, selection);

  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  // The clip is what limits the picture to the selection, since the draw call below is given the
  // whole bounds.
  SetClip(selection);
  MLTEDrawClipped(textObject, world, &bounds, nullptr, 0);
  // The caller's port and device come back before the world is disposed, so the current port never
  // refers to a world that is gone.
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pixels = GetGWorldPixMap(world);
  // The one pixmap serves as picture and as mask.
  CGImageRef image = CreateCGImageFromPixMaps(pixels, pixels);
  DisposeGWorld(world);
  DisposeRgn(one);
  DisposeRgn(selection);
  return image;
}

void VFrameTextEdit::ReplaceSelection(const VString& text, bool replaceSelection) {
  const std::vector<UniChar> units = ToUnits(text);
  // The engine takes the length in bytes, two for each unit.
  MLTESetText(textObject, UInt64(units.size()) * 2, units.data(), replaceSelection);
}

void VFrameTextEdit::GetSelection(SInt32* start, SInt32* end) {
  MLTEGetSelection(textObject, start, end);
}
void VFrameTextEdit::SetSelection(SInt32 start, SInt32 end) {
  (void)MLTESetSelection(textObject, start, end);
}
void VFrameTextEdit::SelectAll() { MLTESelectAll(textObject); }
void VFrameTextEdit::ScrollToSelection(bool useEnd, bool horizontally, bool vertically) {
  MLTEScrollToSelection(textObject, useEnd, horizontally, vertically);
}

void VFrameTextEdit::SetMacText(const UInt8* bytes, SInt32 count, bool replaceSelection) {
  VText text;
  // A null pointer or a count of 0 or less leaves the text empty, and ReplaceSelection still runs
  // with it.
  if (bytes && count > 0) text.FromBlock(bytes, 0, count, 0, intlMgr);
  ReplaceSelection(text, replaceSelection);
}

SInt32 VFrameTextEdit::GetFirstVisibleOffset() { return MLTEGetFirstVisibleOffset(textObject); }

SInt32 VFrameTextEdit::PointToOffset(SInt32 h, SInt32 v) {
  return MLTEPointToOffset(textObject, h, v);
}

void VFrameTextEdit::OffsetToPoint(SInt32 offset, SInt32* h, SInt32* v) {
  MLTEOffsetToPoint(textObject, offset, h, v);
}

void VFrameTextEdit::MeasureText(SInt32* width, SInt32* height, const VString* text) {
  if (!text) {
    MLTEMeasure(textObject, width, height, nullptr, 0);
    return;
  }
  const std::vector<UniChar> units = ToUnits(*text);
  MLTEMeasure(textObject, width, height, units.data(), UInt32(units.size()));
}

void VFrameTextEdit::DrawStyledText(VPainter* painter, const VRect& rect, bool,
                                    const VString* text) {
  if (!text) {
    DrawStyledUnits(painter, rect, nullptr, 0);
    return;
  }
  const std::vector<UniChar> units = ToUnits(*text);
  DrawStyledUnits(painter, rect, units.data(), UInt32(units.size()));
}

// Draws into the painter's current port, or without a painter into the current graphics port with
// no shift. With no port at all nothing is drawn.
void VFrameTextEdit::DrawStyledUnits(VPainter* painter, const VRect& rect, const UniChar* units,
                                     UInt32 count) {
  SInt32 dh = 0, dv = 0;
  CGrafPtr port = nullptr;
  if (painter) {
    SInt32 lh = 0, lv = 0, oh = 0, ov = 0;
    painter->GetLocalOrigin(&lh, &lv);
    painter->GetOrigin(&oh, &ov);
    // The difference between the painter's local origin and its origin carries the rectangle into
    // the port's coordinates. With 10 and 30 dh is -20, so a left edge of 50 is drawn at 30.
    dh = lh - oh;
    dv = lv - ov;
    port = painter->GetCurrentPort();  // an offscreen while redirected
  } else {
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
  }
  if (!port) return;
  const Rect box{SInt16(rect.GetTop() + dv), SInt16(rect.GetLeft() + dh),
                 SInt16(rect.GetTop() + dv + rect.GetHeight()),
                 SInt16(rect.GetLeft() + dh + rect.GetWidth())};
  MLTEDrawClipped(textObject, reinterpret_cast<GWorldPtr>(port), &box, units, units ? count : 0);
}

// Changes the manager that later conversions in GetTextRange and SetMacText use; text already in
// the engine is not touched. The old manager's reference is given back first.
void VFrameTextEdit::SetTextEncoding(SInt32 dialect) {
  if (intlMgr) intlMgr->Release();
  intlMgr = VIntlMgr::GetForDialect(dialect);
}

// -- Options. --

SInt32 VFrameTextEdit::SetOption(UInt32 bit, bool value) {
  if (bit == kFrameTextMultiLine) {
    // Goes through SetMultiLine, which makes a new text object, and only when the state really
    // differs, so setting the same value twice costs nothing.
    if (value != (textObject->multiLine != 0)) SetMultiLine(value);
    return 0;
  }
  const SInt32 index = IndexOfBit(bit);
  // Returns 1 for a value that is not one known bit; TestOption answers 0 for the same value.
  if (index < 0) return 1;
  if (index == 0) {
    MLTESetVisible(textObject, value);
    return 0;
  }
  return MLTESetOption(textObject, index, value ? 1 : 0);
}

SInt32 VFrameTextEdit::TestOption(UInt32 bit) {
  const SInt32 index = IndexOfBit(bit);
  if (index < 0) return 0;
  if (index == 0) return MLTEIsVisible(textObject) ? 1 : 0;
  return MLTEGetOption(textObject, index) != 0 ? 1 : 0;
}

void VFrameTextEdit::SetOptionFlags(UInt32 word) {
  // Comes first because it may replace the text object and switch scrolling and wrapping bits
  // along with it. The calls below then set those options to what the word says.
  SetOption(kFrameTextMultiLine, (word & kFrameTextMultiLine) != 0);
  // Holds each index from 2 to 18 once; index 1 is not among them. Visibility and indexes 19 to 23
  // follow after it.
  static constexpr SInt32 kOrder[] = {10, 2, 4, 8, 6, 7, 9, 11, 12, 13, 16, 18, 17, 15, 3, 5, 14};
  for (const SInt32 index : kOrder)
    (void)MLTESetOption(textObject, index, (word & BitOfIndex(index)) ? 1 : 0);
  MLTESetVisible(textObject, (word & kFrameTextVisible) != 0);
  for (SInt32 index = 19; index <= 23; ++index)
    (void)MLTESetOption(textObject, index, (word & BitOfIndex(index)) ? 1 : 0);
}

UInt32 VFrameTextEdit::GetOptionFlags() {
  UInt32 word = 0;
  // Index 19 is left out, so bit 0x80000 is never part of the answer. Visibility has no index and
  // is added below.
  for (SInt32 index = 1; index <= 23; ++index)
    if (index != 19 && MLTEGetOption(textObject, index) != 0) word |= BitOfIndex(index);
  if (MLTEIsVisible(textObject)) word |= kFrameTextVisible;
  return word;
}

// -- Styles. --

void VFrameTextEdit::SetFont(SInt16 fontNumber, SInt32 target) {
  if (target != 0 && target != 1) return;
  const bool password = TestOption(kFrameTextPassword) != 0;
  // The password font number and the password option go together: choosing that font turns the
  // option on, choosing another turns it off. The option is touched only when the two disagree.
  if ((fontNumber == kPasswordFontNumber) != password)
    SetOption(kFrameTextPassword, fontNumber == kPasswordFontNumber);
  VStr<255> name;
  VSystem::GetFontName(fontNumber, name);
  std::string bytes;
  // The engine takes the name as bytes, so only the low byte of each character is kept.
  for (SInt32 i = 1; i <= name.GetLength(); ++i) bytes.push_back(char(name.GetUniChar(i) & 0xFF));
  if (target == 0)
    MLTESetFont(textObject, bytes.c_str(), -1, -1);
  else
    MLTESetSelectionFont(textObject, bytes.c_str(), -1, -1);
}

void VFrameTextEdit::SetFontSize(SInt32 points, SInt32 target) {
  // A size of 0 means the default of 12 points. The null name and the -1 below stand for the parts
  // this call does not set.
  const SInt32 size = points == 0 ? 12 : points;
  if (target == 0)
    MLTESetFont(textObject, nullptr, size, -1);
  else if (target == 1)
    MLTESetSelectionFont(textObject, nullptr, size, -1);
}

void VFrameTextEdit::SetBold(bool on, SInt32 target) {
  if (target == 0) MLTESetBold(textObject, on);
  if (target == 1) MLTESetSelectionBold(textObject, on);
}
void VFrameTextEdit::SetItalic(bool on, SInt32 target) {
  if (target == 0) MLTESetItalic(textObject, on);
  if (target == 1) MLTESetSelectionItalic(textObject, on);
}
void VFrameTextEdit::SetUnderline(bool on, SInt32 target) {
  if (target == 0) MLTESetUnderline(textObject, on);
  if (target == 1) MLTESetSelectionUnderline(textObject, on);
}
void VFrameTextEdit::SetOutline(bool on, SInt32 target) {
  if (target == 0) MLTESetOutline(textObject, on);
  if (target == 1) MLTESetSelectionOutline(textObject, on);
}

namespace {
// Each channel divided by 257: 0x0100 becomes 0, where the high byte
// (PackRGBColor of SystemColors.h) would give 1.
PackedRGB ReduceTo8Bits(const RGBColor& c) {
  // Red goes to the lowest byte. 65535 / 257 is exactly 255, so full red with green 0x8080 (128
  // times 257) and no blue gives 0x80FF.
  return PackedRGB(UInt32(c.red / 257) | (UInt32(c.green / 257) << 8) |
                   (UInt32(c.blue / 257) << 16));
}
}  // namespace

void VFrameTextEdit::SetTextRGBColor(const RGBColor& color, SInt32 target) {
  SetTextColor(ReduceTo8Bits(color), target);
}

void VFrameTextEdit::SetBackgroundRGBColor(const RGBColor& color) {
  SetBackgroundColor(ReduceTo8Bits(color));
}

void VFrameTextEdit::SetTextColor(PackedRGB color, SInt32 target) {
  if (target == 0) MLTESetColor(textObject, color);
  if (target == 1) MLTESetSelectionColor(textObject, color);
}

namespace {
// State 2 has no single on or off value: the answer is 1 and out keeps what the caller put there,
// so callers that ignore the answer must initialise it. Other states are stored and answered with
// 0.
SInt32 StyleAnswer(SInt32 state, SInt16* out) {
  if (state == 2) return 1;
  *out = SInt16(state);
  return 0;
}
}  // namespace

SInt32 VFrameTextEdit::GetBold(SInt16* out, SInt32 target) {
  return StyleAnswer(target == 1 ? MLTEGetSelectionBold(textObject) : MLTEGetBold(textObject), out);
}
SInt32 VFrameTextEdit::GetItalic(SInt16* out, SInt32 target) {
  return StyleAnswer(target == 1 ? MLTEGetSelectionItalic(textObject) : MLTEGetItalic(textObject),
                     out);
}
SInt32 VFrameTextEdit::GetUnderline(SInt16* out, SInt32 target) {
  return StyleAnswer(
      target == 1 ? MLTEGetSelectionUnderline(textObject) : MLTEGetUnderline(textObject), out);
}

void VFrameTextEdit::SetJustification(SInt32 j, bool force) {
  if (j == justification && !force) return;
  // Values outside 1 to 3 are applied as 0, yet the member keeps the value asked for. After a call
  // with 7 the engine has 0, and a second 7 returns at the line above.
  const SInt32 applied = (j >= 1 && j <= 3) ? j : 0;
  MLTESetJustification(textObject, applied, force);
  // A forced call leaves -1 behind, so the next request for 0 to 3 is passed on even if it repeats
  // this one.
  justification = force ? -1 : j;
}

SInt32 VFrameTextEdit::GetJustification() { return MLTEGetJustification(textObject); }

void VFrameTextEdit::SetBackgroundColor(PackedRGB color) { MLTESetBackground(textObject, color); }

VFrameTextEditDropHandler VFrameTextEdit::SetDropHandler(VFrameTextEditDropHandler handler,
                                                         void* refCon) {
  if (!textObject) return nullptr;
  // The previous handler is returned so that the caller can put it back; its reference constant is
  // not returned with it.
  VFrameTextEditDropHandler previous = dropHandler;
  dropHandler = handler;
  dropHandlerRefCon = refCon;
  return previous;
}

// Replaces the text object by one created with the new line mode, in the order read, dispose,
// create, restore. A pointer from GetTextObject taken before the call is dangling afterwards. The
// text travels as plain characters, with one font, size, colour and set of styles for all of it.
void VFrameTextEdit::SetMultiLine(bool multi) {
  Rect view{};
  MLTEGetViewRect(textObject, &view);
  UInt32 word = GetOptionFlags();
  constexpr UInt32 kMultiBits =
      kFrameTextMultiLine | kFrameTextScrollsVertically | 0x80 | kFrameTextWordWrap;
  // Going to multiple lines adds the four bits. Going back removes them all and adds horizontal
  // scrolling; the rest of the word is kept.
  word = multi ? (word | kMultiBits) : ((word & ~kMultiBits) | kFrameTextScrollsHorizontally);

  char fontName[256] = {0};
  SInt32 size = 0, charset = -1;
  const bool fontKnown = MLTEGetFont(textObject, fontName, &size, &charset) == 0;
  if (size == 0) size = 12;
  // These start at 0 because the getters leave them alone when they have no single answer; such a
  // style is then off in the new object.
  SInt16 bold = 0, italic = 0, underline = 0;
  (void)GetBold(&bold, 0);
  (void)GetItalic(&italic, 0);
  (void)GetUnderline(&underline, 0);
  const PackedRGB back = MLTEGetBackground(textObject);
  const PackedRGB color = MLTEGetColor(textObject);
  const SInt32 just = MLTEGetJustification(textObject);
  VText text;
  (void)GetTextRange(text, 0, -1);
  const bool visible = MLTEIsVisible(textObject);
  const bool focused = textObject->focused;
  SInt32 selStart = 0, selEnd = 0;
  if (focused) {
    GetSelection(&selStart, &selEnd);
    // Focus is taken from the old object before it is disposed. The selection is read first and
    // set again at the end.
    MLTESetFocus(textObject, false);
  }
  // Pending inline input counts as a change. It is noted before the flag is saved below, so the
  // rebuild does not lose it.
  if (MLTEInlineInputPending()) {
    MLTEInlineInputPending() = false;
    changed = true;
  }
  const bool wasChanged = changed;

  MLTEDisposeText(textObject);
  delete textObject;
  textObject = new MLTEText;
  // The new object has the old one's view rectangle, and options taken from the word built above.
  MLTEInitText(textObject, &view, window, MakeCreationFlags(word));
  // The callback belongs to the text object, so the new one needs it again or drops would no
  // longer reach the frame's handler.
  MLTESetDropCallback(textObject, EngineDrop, this);

  if (fontKnown)
    MLTESetFont(textObject, fontName, size, -1);
  else
    MLTESetFont(textObject, nullptr, size, -1);
  MLTESetBold(textObject, bold != 0);
  MLTESetItalic(textObject, italic != 0);
  MLTESetUnderline(textObject, underline != 0);
  MLTESetBackground(textObject, back);
  MLTESetColor(textObject, color);
  MLTESetJustification(textObject, just, false);
  ReplaceSelection(text, false);
  MLTESetVisible(textObject, visible);
  if (focused) {
    // Calls the base class directly. The frame's own BecomeTarget would store the transparency
    // again, and since a focused frame has already been made opaque, ResignTarget would then have
    // nothing to restore.
    VFrame::BecomeTarget();
    MLTESetFocus(textObject, true);
    SetSelection(selStart, selEnd);
  }
  // Put back last, so whatever the restoring calls did to the flag does not count as an edit by
  // the user.
  changed = wasChanged;
}

void VFrameTextEdit::CheckSpelling() {
  // The inner block ends the checker before the callbacks object it was given is released.
  auto* com = new VFrameTextEditSpellCheckerCom(this);
  {
    VNLSAPISpellChecker checker(com);
    checker.Check();
  }
  com->Release();
}

// ---- The no-draw guard. ----

VNoDrawFrameTextEdit::VNoDrawFrameTextEdit(VFrameTextEdit* f) : frame(f) {
  if (!frame) return;
  // The earlier value is kept, so guards can be nested: an inner guard that found drawing off
  // leaves it off, and only the outer one turns it on again. A null frame makes the guard do
  // nothing.
  savedNoDraw = frame->TestOption(kFrameTextNoDraw);
  frame->SetOption(kFrameTextNoDraw, true);
}

VNoDrawFrameTextEdit::~VNoDrawFrameTextEdit() {
  if (frame) frame->SetOption(kFrameTextNoDraw, savedNoDraw != 0);
}

// ---- The spell checker's callbacks. ----

bool VFrameTextEditSpellCheckerCom::ReplaceRange(const VString& text, SInt32 start, SInt32 end) {
  // ReplaceSelection works on the current selection, so the range has to be selected first.
  frame_->SetSelection(start, end);
  frame_->ReplaceSelection(text, true);
  frame_->SetChanged(true);
  return true;
}

void VFrameTextEditSpellCheckerCom::SelectRange(SInt32 start, SInt32 end) {
  frame_->SetSelection(start, end);
  frame_->SetChanged(true);
}

void VFrameTextEditSpellCheckerCom::GetCheckRange(SInt32* start, SInt32* end) {
  *start = 0;
  VText text;
  *end = frame_->GetTextRange(text, 0, -1);
}

// Gives the checker a piece of at most 32000 units from start on; the end passed in is not used. A
// piece that fills the limit is cut after its last sentence end, so that the next one can begin
// with a whole sentence.
void VFrameTextEditSpellCheckerCom::GetTextRange(SInt32 start, SInt32, VString& out) {
  constexpr SInt32 kChunk = 32000;
  out.SetEmpty(false);
  VIntlMgr* mgr = frame_->GetIntlMgr();
  out.SetDialect(mgr ? mgr->GetDialect() : -2);
  Handle h = NewHandle(0);
  const UInt64 bytes = MLTEGetText(frame_->GetTextObject(), h, start, -1);
  SInt32 count = SInt32(bytes / 2);
  if (count > kChunk) count = kChunk;
  const auto* units = reinterpret_cast<const UniChar*>(*h);
  SInt32 lastSentenceEnd = -1;
  for (SInt32 i = 0; i < count; ++i) {
    const UniChar u = units[i];
    if (u == '\r' || u == '!' || u == '.' || u == '?') lastSentenceEnd = i;
  }
  // With 50000 units left and the last full stop at index 31950, the piece has 31951 units.
  // Without a sentence end it keeps its 32000, and shorter text is not cut.
  if (count >= kChunk - 1 && lastSentenceEnd >= 0) count = lastSentenceEnd + 1;
  // Characters above 255 become one asterisk each instead of being dropped, so positions in the
  // piece still match offsets in the frame.
  for (SInt32 i = 0; i < count; ++i) out.AppendUniChar(units[i] > 255 ? UniChar('*') : units[i]);
  DisposeHandle(h);
}

void VFrameTextEditSpellCheckerCom::BeginCheck() {
  // Saved here and put back by EndCheck, so the two have to be called as a pair.
  savedSelectionShown_ = frame_->TestOption(kFrameTextSelectionAlwaysShown);
  frame_->SetOption(kFrameTextSelectionAlwaysShown, true);
}

void VFrameTextEditSpellCheckerCom::EndCheck(bool) {
  frame_->SetOption(kFrameTextSelectionAlwaysShown, savedSelectionShown_ != 0);
}

// ---- The drop locator's test. ----

bool IsFrameTextEdit(const VFrame* frame) {
  // dynamic_cast also accepts derived classes, and a null frame gives false.
  return dynamic_cast<const VFrameTextEdit*>(frame) != nullptr;
}

void InstallTextFrameDropTest() {
  // Hands the locator the test as a function pointer, so this has to run before a lookup that
  // relies on it.
  VDropFrameLocatorVFrameTextEdit::SetTextEditTest(IsFrameTextEdit);
}
