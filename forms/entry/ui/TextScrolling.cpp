#include "forms/entry/ui/TextScrolling.h"

#include <algorithm>

#include "forms/runtime/FormRecords.h"

namespace forms {

namespace {

// A record without text counts no line, though TextEdit keeps one empty
// line for its caret.
SInt32 TextLines(const TERec& te) { return te.teLength > 0 ? te.nLines : 0; }

}  // namespace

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
  return target == firstLine && part != kTextScrollThumb ? -1 : target;
}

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
  SetControlMaximum(scrollBar, SInt16(std::min<SInt32>(range.maximum, 0x7FFF)));
  SetControlValue(scrollBar, SInt16(std::clamp<SInt32>(range.value, -0x8000, 0x7FFF)));
  if (objectRecord != nullptr)
    SetTextScrollPosition(objectRecord,
                          SInt32(range.value) * TextScrollLineHeight((**record).lineHeight));
}

SInt32 ScrollTextEditByWheel(TEHandle record, SInt32 lines, ControlRef scrollBar,
                             Handle objectRecord) {
  if (record == nullptr || *record == nullptr || scrollBar == nullptr) return 0;
  const SInt32 value = GetControlValue(scrollBar);
  const SInt32 next =
      WheelScrollValue(value, lines, GetControlMinimum(scrollBar), GetControlMaximum(scrollBar));
  const SInt32 change = value - next;
  if (change == 0) return 0;
  const TextScrollMetrics metrics = TextEditScrollMetrics(record);
  const SInt32 firstLine =
      objectRecord != nullptr ? GetTextScrollPosition(objectRecord) / metrics.lineHeight : value;
  if (objectRecord != nullptr)
    SetTextScrollPosition(objectRecord, (firstLine - change) * metrics.lineHeight);
  TEScroll(0, SInt16(std::clamp<SInt32>(change * metrics.lineHeight, -0x8000, 0x7FFF)), record);
  SetControlValue(scrollBar, SInt16(next));
  return change;
}

}  // namespace forms
