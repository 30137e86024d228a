/*
 * Scrolls the text of form objects, whether it lives in a TextEdit record or is drawn by the
 * object itself. The object's record stores the scroll position in pixels, while the scroll bar
 * counts lines, so the code converts between them with the line height. Metrics give the visible
 * lines and the last line that may come first; a bar part or a wheel step is turned into a target
 * line from them. The stored position is set before anything is redrawn, because the drawing
 * starts from it. Bar tracking shares one program-wide state with its action procedure.
 */
#include "forms/entry/ui/TextScrolling.h"

#include <algorithm>
#include <vector>

#include "forms/entry/ui/EntryTextLines.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "shell/DrawingSavers.h"
#include "shell/OffscreenDrawing.h"

namespace forms {

namespace {

// A record without text counts no line, though TextEdit keeps one empty
// line for its caret.
SInt32 TextLines(const TERec& te) { return te.teLength > 0 ? te.nLines : 0; }

}  // namespace

// Keeps the height between 1 and 32767, so that it can be divided by and fits 16 bits; a measured
// 0 or -3 becomes 1.
SInt16 TextScrollLineHeight(SInt32 measured) {
  return measured > 0 ? SInt16(std::min<SInt32>(measured, 0x7FFF)) : SInt16(1);
}

TextScrollMetrics TextEditScrollMetrics(TEHandle record) {
  TextScrollMetrics metrics;
  metrics.textEditMode = true;
  if (record == nullptr || *record == nullptr) return metrics;
  const TERec& te = **record;
  metrics.rect = te.viewRect;
  metrics.lineHeight = TextScrollLineHeight(te.lineHeight);
  metrics.visibleLines =
      std::max<SInt32>(0, (SInt32(te.viewRect.bottom) - te.viewRect.top) / metrics.lineHeight);
  metrics.lastFirstLine = std::max<SInt32>(0, TextLines(te) - metrics.visibleLines);
  return metrics;
}

// The last first line is one more here than for a TextEdit record: 10 lines with 4 visible give 10
// - 4 + 1 = 7. No lines at all give 0.
TextScrollMetrics DrawnTextScrollMetrics(SInt32 lineCount, const Rect& rect, SInt32 lineHeight) {
  TextScrollMetrics metrics;
  metrics.rect = rect;
  metrics.lineHeight = TextScrollLineHeight(lineHeight);
  metrics.visibleLines = std::max<SInt32>(0, (SInt32(rect.bottom) - rect.top) / metrics.lineHeight);
  metrics.lastFirstLine =
      lineCount > 0 ? std::max<SInt32>(0, lineCount - metrics.visibleLines + 1) : 0;
  return metrics;
}

SInt32 TextScrollTargetLine(SInt16 part, SInt32 firstLine, SInt32 thumbValue,
                            const TextScrollMetrics& metrics) {
  const SInt32 last = std::max<SInt32>(0, metrics.lastFirstLine);
  SInt32 target = -1;
  switch (part) {
    case kTextScrollLineUp: target = firstLine > 0 ? firstLine - 1 : -1; break;
    case kTextScrollLineDown: target = firstLine < last ? firstLine + 1 : -1; break;
    case kTextScrollPageUp: target = std::max<SInt32>(0, firstLine - metrics.visibleLines); break;
    case kTextScrollPageDown:
      target = std::min<SInt32>(last, firstLine + metrics.visibleLines);
      break;
    case kTextScrollThumb: target = std::clamp<SInt32>(thumbValue, 0, last); break;
    default: return -1;
  }
  // A thumb target is returned even when the line stays the same, so that the caller can still put
  // the bar on that value.
  return target == firstLine && part != kTextScrollThumb ? -1 : target;
}

// Positive `lines` go towards the start of the text: 5 with 3 lines gives 2, while 5 with -3 lines
// and a maximum of 7 stops at 7. The subtraction is done in 64 bits so that it can't overflow.
SInt32 WheelScrollValue(SInt32 value, SInt32 lines, SInt32 minimum, SInt32 maximum) {
  const SInt64 next = SInt64(value) - lines;
  if (next <= minimum) return 0;
  if (next >= maximum) return maximum;
  return SInt32(next);
}

TextScrollRange TextEditScrollRange(TEHandle record) {
  TextScrollRange range;
  if (record == nullptr || *record == nullptr) return range;
  const TERec& te = **record;
  const TextScrollMetrics metrics = TextEditScrollMetrics(record);
  if (TextLines(te) > 0)
    range.maximum = std::max<SInt32>(0, TextLines(te) - (metrics.visibleLines - 1));
  range.value = (SInt32(te.viewRect.top) - te.destRect.top) / metrics.lineHeight;
  return range;
}

// The position is in pixels, so callers divide it by the line height to get a line. Kinds other
// than fields and variables have none and give 0.
SInt16 GetTextScrollPosition(Handle objectRecord) {
  switch (FormObjectRecord::kind::Get(objectRecord)) {
    case kFieldObject: return FieldObjectRecord::scrollPosition::Get(objectRecord);
    case kVariableObject: return VariableObjectRecord::scrollPosition::Get(objectRecord);
    default: return 0;
  }
}

void SetTextScrollPosition(Handle objectRecord, SInt32 position) {
  const SInt16 stored = SInt16(std::clamp<SInt32>(position, 0, 0x7FFF));
  switch (FormObjectRecord::kind::Get(objectRecord)) {
    case kFieldObject: FieldObjectRecord::scrollPosition::Set(objectRecord, stored); break;
    case kVariableObject: VariableObjectRecord::scrollPosition::Set(objectRecord, stored); break;
    default: break;
  }
}

void SyncTextScrollBar(TEHandle record, ControlRef scrollBar, Handle objectRecord) {
  if (record == nullptr || *record == nullptr || scrollBar == nullptr) return;
  const TextScrollRange range = TextEditScrollRange(record);
  // The maximum goes first, because the Control Manager pins a new value to the range the bar has
  // at that moment.
  SetControlMaximum(scrollBar, SInt16(std::min<SInt32>(range.maximum, 0x7FFF)));
  SetControlValue(scrollBar, SInt16(std::clamp<SInt32>(range.value, -0x8000, 0x7FFF)));
  // The stored position is rebuilt from whole lines: a text moved up by 35 pixels at 15 a line is
  // recorded as 30.
  if (objectRecord != nullptr)
    SetTextScrollPosition(objectRecord,
                          SInt32(range.value) * TextScrollLineHeight((**record).lineHeight));
}

// Returns the lines actually moved, positive towards the start, after the bar's range has cut the
// request. From bar value 5, a wheel step of 3 gives value 2 and a change of 3, and the text moves
// down 45 pixels at 15 a line.
SInt32 ScrollTextEditByWheel(TEHandle record, SInt32 lines, ControlRef scrollBar,
                             Handle objectRecord) {
  if (record == nullptr || *record == nullptr || scrollBar == nullptr) return 0;
  const SInt32 value = GetControlValue(scrollBar);
  const SInt32 next =
      WheelScrollValue(value, lines, GetControlMinimum(scrollBar), GetControlMaximum(scrollBar));
  const SInt32 change = value - next;
  if (change == 0) return 0;
  const TextScrollMetrics metrics = TextEditScrollMetrics(record);
  // The new position is counted from the object's own stored one, not from the bar.
  const SInt32 firstLine =
      objectRecord != nullptr ? GetTextScrollPosition(objectRecord) / metrics.lineHeight : value;
  if (objectRecord != nullptr)
    SetTextScrollPosition(objectRecord, (firstLine - change) * metrics.lineHeight);
  TEScroll(0, SInt16(std::clamp<SInt32>(change * metrics.lineHeight, -0x8000, 0x7FFF)), record);
  SetControlValue(scrollBar, SInt16(next));
  return change;
}

// ---- The scroll bar of a text object in a form.

namespace {

// The gate for the functions below: null for a null record, for kinds other than field and
// variable, and for a record without a control object. Past it, a record that isn't a variable can
// be read as a field.
VFormObject_Control* TextObjectOf(Handle objectRecord) {
  if (objectRecord == nullptr) return nullptr;
  const UInt8 kind = FormObjectRecord::kind::Get(objectRecord);
  if (kind != kFieldObject && kind != kVariableObject) return nullptr;
  return dynamic_cast<VFormObject_Control*>(VFormObject::OfRecord(objectRecord));
}

TEHandle TextEditOf(VFormObject_Control* object) {
  return reinterpret_cast<TEHandle>(object->GetTextEditRecord());
}

struct RecordFont {
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
};

RecordFont ScrolledTextFont(Handle objectRecord) {
  RecordFont f;
  if (FormObjectRecord::kind::Get(objectRecord) == kVariableObject) {
    f.font = VariableObjectRecord::fontNumber::Get(objectRecord);
    f.size = VariableObjectRecord::fontSize::Get(objectRecord);
    f.face = Style(VariableObjectRecord::fontStyle::Get(objectRecord));
  } else {
    f.font = FieldObjectRecord::fontNumber::Get(objectRecord);
    f.size = FieldObjectRecord::fontSize::Get(objectRecord);
    f.face = Style(FieldObjectRecord::fontStyle::Get(objectRecord));
  }
  return f;
}

// The port takes the object's fore and back colours, as its view is
// erased in them.
void UseObjectColors(VFormObject_Control* object) {
  Handle r = object->GetObjectRecord();
  const bool variable = FormObjectRecord::kind::Get(r) == kVariableObject;
  object->SetDrawingColors(
      variable ? VariableObjectRecord::foreColor::Get(r) : FieldObjectRecord::foreColor::Get(r),
      variable ? VariableObjectRecord::backColor::Get(r) : FieldObjectRecord::backColor::Get(r),
      nullptr);
}

// The window of the bar current while it lives: the text draws where its
// bar is.
class BarWindowPort {
 public:
  // The destructor puts the saved port back, so early returns in the callers need no cleanup of
  // their own.
  explicit BarWindowPort(ControlRef bar) {
    shell::SavePortAndSet(&saver_, GetWindowPort(GetControlOwner(bar)));
  }
  ~BarWindowPort() { shell::RestoreSavedPort(&saver_); }
  BarWindowPort(const BarWindowPort&) = delete;
  BarWindowPort& operator=(const BarWindowPort&) = delete;

 private:
  shell::PortSaver saver_;
};

// The bar being tracked, its object and the metrics taken at the press:
// program-wide, as there is one mouse; nested trackings keep the outer one.
struct TextScrollTracking {
  ControlRef bar = nullptr;
  Handle objectRecord = nullptr;
  TextScrollMetrics metrics;
};

TextScrollTracking& TextTracking() {
  static TextScrollTracking tracking;
  return tracking;
}

SInt16 PinScrollValue(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -0x8000, 0x7FFF)); }

// The Control Manager calls this repeatedly while the mouse is held in the bar. The current line
// comes from the object's record; the bar's value matters only for the thumb. A bar other than the
// one being tracked is ignored.
void TextScrollAction(ControlRef bar, ControlPartCode part) {
  // A copy, so that a nested tracking started while the text draws can't change the metrics in use
  // here.
  const TextScrollTracking t = TextTracking();
  if (bar == nullptr || bar != t.bar) return;
  VFormObject_Control* object = TextObjectOf(t.objectRecord);
  if (object == nullptr) return;
  const TextScrollMetrics& m = t.metrics;
  const SInt32 first = GetTextScrollPosition(t.objectRecord) / m.lineHeight;
  const SInt32 target = TextScrollTargetLine(part, first, GetControlValue(bar), m);
  if (target < 0) return;
  if (part == kTextScrollLineUp || part == kTextScrollLineDown) {
    // One line: the pixels move and the uncovered line is drawn.
    const SInt32 lines = first - target;
    // Must come before the scroll, since `ScrollTextRect` draws the uncovered band from the stored
    // position. For a line down from 3, `lines` is 3 - 4 = -1: the pixels move up and the bar's
    // value rises by 1.
    SetTextScrollPosition(t.objectRecord, SInt64(target) * m.lineHeight);
    TEHandle te = m.textEditMode ? TextEditOf(object) : nullptr;
    if (te != nullptr)
      TEScroll(0, PinScrollValue(SInt64(lines) * m.lineHeight), te);
    else
      ScrollTextRect(lines, t.objectRecord, m.rect, m.lineHeight);
    SetControlValue(bar, PinScrollValue(SInt64(GetControlValue(bar)) - lines));
    return;
  }
  // A thumb released within the same line redraws nothing, but the bar is still set to that line.
  if (target != first)
    ScrollTextToLine(t.objectRecord, m.rect, m.lineHeight, target, m.textEditMode);
  SetControlValue(bar, PinScrollValue(target));
}

}  // namespace

// A live TextEdit record answers for itself; otherwise the metrics come from the object's
// rectangle, its font and a line count. On false, `out` is left as it was.
bool GetTextScrollMetrics(Handle objectRecord, TextScrollMetrics* out) {
  VFormObject_Control* object = TextObjectOf(objectRecord);
  if (object == nullptr || out == nullptr) return false;
  if (TEHandle te = TextEditOf(object)) {
    *out = TextEditScrollMetrics(te);
    return true;
  }
  const Rect rect = object->GetRectInWindow(-1);
  const RecordFont f = ScrolledTextFont(objectRecord);
  FontInfo info{};
  platform::FontMetricsFor(f.font, f.size, f.face, &info);
  // The frame's own layout is the one shown; without a frame the value is
  // laid out as a TextEdit record would lay it out in the rectangle.
  SInt32 lines = object->GetFrameLineCount();
  // A negative count means there is no frame to ask, whereas 0 is a real count of an empty one. If
  // the text can't be had or is empty, the count stays 0 and the text can't scroll.
  if (lines < 0) {
    lines = 0;
    std::vector<UInt8> text;
    if (object->GetScrolledText(&text) && !text.empty())
      lines = ::MeasureTextLines(text.data(), SInt32(text.size()), rect, f.font, f.size, f.face, 0,
                                 nullptr, nullptr);
  }
  *out = DrawnTextScrollMetrics(lines, rect, SInt32(info.ascent) + info.descent + info.leading);
  return true;
}

// The procedure pointer is made at the first call and shared by later trackings.
ControlActionUPP GetTextScrollAction() {
  static const ControlActionUPP action = NewControlActionUPP(TextScrollAction);
  return action;
}

// Publishes the bar, object and metrics for the action procedure, then lets the Control Manager
// track the mouse; the text moves inside that call. Nothing happens if the bar is invalid or the
// object has no metrics.
void TrackTextScrollBar(Handle objectRecord, Point where, UInt16 modifiers, ControlRef scrollBar) {
  if (scrollBar == nullptr || !IsValidControlHandle(scrollBar)) return;
  TextScrollMetrics metrics;
  if (!GetTextScrollMetrics(objectRecord, &metrics)) return;
  BarWindowPort port(scrollBar);
  // The range as the text stands at the press: the thumb cannot run past
  // the last first line.
  SetControlMaximum(scrollBar, PinScrollValue(metrics.lastFirstLine));
  TextScrollTracking& tracking = TextTracking();
  // The outer tracking is put back after the click, so a nested one leaves it as it was.
  const TextScrollTracking outer = tracking;
  tracking = TextScrollTracking{scrollBar, objectRecord, metrics};
  IgnoreStatus(HandleControlClick(scrollBar, where, modifiers, GetTextScrollAction()),
               "the text follows the bar through the action");
  TextTracking() = outer;
  // The actions run code of the object during the tracking, so the bar is checked again before it
  // is touched.
  if (IsValidControlHandle(scrollBar)) HiliteControl(scrollBar, kControlNoPart);
}

// Objects with a TextEdit record go through `ScrollTextEditByWheel`; the others move their drawn
// pixels. Both return the lines moved, and 0 when the bar is already at its end.
SInt32 ScrollTextByWheel(Handle objectRecord, SInt32 lines, ControlRef scrollBar) {
  VFormObject_Control* object = TextObjectOf(objectRecord);
  if (object == nullptr || scrollBar == nullptr || !IsValidControlHandle(scrollBar)) return 0;
  BarWindowPort port(scrollBar);
  if (TEHandle te = TextEditOf(object))
    return ScrollTextEditByWheel(te, lines, scrollBar, objectRecord);
  TextScrollMetrics m;
  if (!GetTextScrollMetrics(objectRecord, &m)) return 0;
  const SInt32 value = GetControlValue(scrollBar);
  const SInt32 next =
      WheelScrollValue(value, lines, GetControlMinimum(scrollBar), GetControlMaximum(scrollBar));
  const SInt32 change = value - next;
  if (change == 0) return 0;
  const SInt32 first = GetTextScrollPosition(objectRecord) / m.lineHeight;
  // Stored before the pixels move, as the drawing below reads it; a step past the start stops at
  // 0.
  SetTextScrollPosition(objectRecord, std::max<SInt64>(0, SInt64(first) - change) * m.lineHeight);
  ScrollTextRect(change, objectRecord, m.rect, m.lineHeight);
  SetControlValue(scrollBar, PinScrollValue(next));
  return change;
}

// Jumps to a line by redrawing the whole text, unlike `ScrollTextRect`, which reuses the pixels
// already there. A negative line counts as 0.
void ScrollTextToLine(Handle objectRecord, const Rect& rect, SInt16 lineHeight, SInt32 line,
                      bool textEditMode) {
  VFormObject_Control* object = TextObjectOf(objectRecord);
  if (object == nullptr) return;
  SetTextScrollPosition(objectRecord, std::max<SInt64>(0, line) * TextScrollLineHeight(lineHeight));
  TEHandle te = textEditMode ? TextEditOf(object) : nullptr;
  // Without a TextEdit record the object draws itself from the stored position, offscreen over the
  // whole rectangle.
  if (te == nullptr) {
    object->ShowTextFromScrollPosition();
    shell::BeginOffscreenDraw(&rect);
    object->DrawScrolledText();
    shell::EndOffscreenDraw();
    return;
  }
  // Read back rather than computed again, so that the text goes where the record says even when
  // the position was cut to 32767.
  const SInt16 position = GetTextScrollPosition(objectRecord);
  (**te).destRect.top = SInt16((**te).viewRect.top - position);
  (**te).destRect.bottom = 20000;
  const Rect view = (**te).viewRect;
  UseObjectColors(object);
  // `TEUpdate` draws text without clearing what was there, so the view is erased first. The lines
  // are recalculated for the changed destination rectangle before they are drawn.
  EraseRect(&view);
  TECalText(te);
  TEUpdate(&view, te);
}

// Moves the drawn pixels by `lines`, positive downwards, and draws only the band this uncovers.
// The caller must already have stored the new position.
void ScrollTextRect(SInt32 lines, Handle objectRecord, const Rect& rect, SInt16 lineHeight) {
  VFormObject_Control* object = TextObjectOf(objectRecord);
  if (object == nullptr || lines == 0) return;
  const SInt64 pixels = SInt64(lines) * TextScrollLineHeight(lineHeight);
  const SInt64 height = SInt64(rect.bottom) - rect.top;
  object->ShowTextFromScrollPosition();
  // The shift is held to the rectangle's height: at 60 pixels high, 10 lines of 15 move it by 60,
  // not 150.
  ScrollRect(&rect, 0, SInt16(std::clamp<SInt64>(pixels, -height, height)), nullptr);
  // The uncovered band, 2 pixels more for the line's descent, within what
  // of the object the form shows.
  Rect band = rect;
  // In a rectangle from 100 to 160 with 15-pixel lines, one line down uncovers 100 to 117 and one
  // line up 143 to 160. A larger step ends at the rectangle's edge.
  const SInt64 bandHeight = (pixels < 0 ? -pixels : pixels) + 2;
  if (lines > 0)
    band.bottom = SInt16(std::min<SInt64>(rect.bottom, rect.top + bandHeight));
  else
    band.top = SInt16(std::max<SInt64>(rect.top, rect.bottom - bandHeight));
  const Rect shown = object->GetClipRect();
  // If the form shows nothing of the band, there is nothing to draw and the clip isn't touched.
  if (!SectRect(&band, &shown, &band)) return;
  shell::ClipSaver saver;
  saver.clip = NewRgn();
  if (saver.clip == nullptr) return;
  // The old clip is saved before it is narrowed to the band. From here the function must reach
  // `RestoreClipAndDispose`, which puts it back and frees the region.
  GetClip(saver.clip);
  GetPort(&saver.port);
  shell::ClipToRectWithinSaved(&saver, &band);
  object->DrawScrolledText();
  shell::RestoreClipAndDispose(&saver);
}

// Acts on the object in focus, if it is a text object: marks it modified and brings its scroll bar
// in line with the edited text.
void ResyncAfterEdit(saisierec* input) {
  if (input == nullptr || input->focusObject == nullptr) return;
  VFormObject_Control* object = TextObjectOf(input->focusObject);
  if (object == nullptr) return;
  object->SetModified(true);
  object->SyncTextScrollBarNow();
}

void DrawTextEditArea(Handle objectRecord) {
  VFormObject_Control* object = TextObjectOf(objectRecord);
  if (object == nullptr) return;
  Str255 format = {0};
  if (FormObjectRecord::kind::Get(objectRecord) == kVariableObject)
    VariableObjectRecord::format::Get(objectRecord, format);
  // A variable whose format is exactly "!" isn't drawn here. Fields keep the empty format set
  // above and always pass.
  if (format[0] == 1 && format[1] == '!') return;
  // The look's frame and background would come first; the looks draw
  // nothing yet.
  TEHandle te = TextEditOf(object);
  if (te == nullptr) return;
  UseObjectColors(object);
  const Rect view = (**te).viewRect;
  // Erased in the object's colours, set just before, since `TEUpdate` only adds the text.
  EraseRect(&view);
  TEUpdate(&view, te);
}

}  // namespace forms
