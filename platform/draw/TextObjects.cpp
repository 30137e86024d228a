// The text object engine.
//
// An object's text is one UTF-16 string; its attributes are runs whose
// lengths add up to the text's. Every change goes through one primitive,
// ReplaceText, that swaps a range of text and runs for another and records the
// swap as an undo step, so undo and redo of typing, pasting, dropping and
// attribute changes are the same operation run backwards or forwards.
//
// Layout keeps each character's advance (measured once when the character
// or its run changes, from a 256-entry table per font, size and face) and
// the lines. After a change the lines are cut again from the line before
// the change until a line starts where an old one did past the change; the
// lines after it are kept, moved by the change's length. A change of
// width, font or wrapping lays everything out again.
//
// Characters draw and measure through their Mac Roman bytes ("?" for those
// without one); combining marks and the second half of a surrogate pair
// take no room and draw nothing, so a base and its marks show as the base.
#include "platform/draw/TextObjects.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

// The engine's own records, in a namespace of their own: the objects the
// header declares hold them.
namespace platform::text_engine {

// Fixed is a 16.16 number, so twelve points is 12 * 65536 = 0x000C0000. PointSize turns it back
// into whole points for the font calls.
constexpr Fixed kTextObjectDefaultSize = 12 << 16;
// The limit is per object: when RecordStep stores step 101, the oldest step is dropped and that
// change can no longer be undone.
constexpr size_t kTextObjectUndoDepth = 100;
// Offsets and sizes are kept in 32 bits: a text is at most this many units.
constexpr SInt64 kTextObjectMaxLength = 0x3FFFFFFF;

// The attributes of one run. CoalesceRuns merges neighbours that compare equal, so a field added
// here must also join operator==, or runs that differ in it would be merged and one of the two
// values lost.
struct TextAttrs {
  // An empty name stands for the application font (see FamilyOf), which is what a text box drawn
  // without a style uses.
  std::string name;  // Mac Roman, at most 255 bytes
  Fixed size = kTextObjectDefaultSize;
  Style face = 0;
  RGBColor color{0, 0, 0};
  TextEncoding encoding = 0;
  bool operator==(const TextAttrs& o) const {
    return name == o.name && size == o.size && face == o.face && color.red == o.color.red &&
           color.green == o.color.green && color.blue == o.color.blue && encoding == o.encoding;
  }
};

// A run has no offset of its own: where it starts is the sum of the lengths before it, so code
// looking for a position walks the runs from the front.
struct TextRun {
  SInt32 length = 0;
  TextAttrs attrs;
};

// A range's content: what ReplaceText swaps and what undo steps keep.
struct TextContent {
  std::u16string text;
  std::vector<TextRun> runs;
};

// One reversible swap: at start, the content before was replaced by after. Undo swaps after for
// before and redo does the opposite. Start is an offset into the text as it stood at that step, so
// it fits only when steps are undone and redone strictly in order.
struct TextUndoStep {
  TXNActionKey action = kTXNSetDataAction;
  SInt32 start = 0;
  TextContent before, after;
};

// A line covers the units [start, end), including its trailing blanks and its hard break, so the
// end of one line is the start of the next.
struct TextLine {
  SInt32 start = 0, end = 0;
  SInt32 width = 0;      // every character's advance
  // Right and centre alignment use this width, so a blank left hanging at the end of a wrapped
  // line does not push the visible text away from its edge.
  SInt32 justWidth = 0;  // without the hanging blanks and the hard break
  SInt16 ascent = 0, descent = 0, leading = 0;
  SInt32 Height() const { return ascent + descent + leading; }
};

// The measures of one font, size and face: the advance of every Mac Roman
// byte and the font's metrics.
struct TextMeasures {
  std::array<SInt32, 256> advance{};
  FontInfo info{};
};

// The state shared by all objects: the registry that tells live objects from stale pointers, the
// defaults new objects copy, the call and draw counters, and the cache of font measures.
struct TextEngineState {
  bool ready = false;
  TextAttrs defaults;  // the attributes of an object's empty text
  std::vector<OpaqueTXNObject*> objects;
  // Raised at each gain of focus and copied into the object, so the highest number marks the
  // object focused last.
  UInt64 focusSerial = 0;
  UInt64 changeCalls = 0;
  UInt64 draws = 0;
  TXNFrameID nextFrameID = 1;
  // Keyed also by whether the test font draws the family: a program that
  // turns the test font off again must not go on measuring with it.
  std::map<std::tuple<SInt16, SInt16, Style, bool>, std::unique_ptr<TextMeasures>> measures;
};

}  // namespace platform::text_engine

using platform::text_engine::kTextObjectDefaultSize;
using platform::text_engine::kTextObjectMaxLength;
using platform::text_engine::kTextObjectUndoDepth;
using platform::text_engine::TextAttrs;
using platform::text_engine::TextContent;
using platform::text_engine::TextEngineState;
using platform::text_engine::TextLine;
using platform::text_engine::TextMeasures;
using platform::text_engine::TextRun;
using platform::text_engine::TextUndoStep;

namespace {

// The state is built at the first call, so it does not depend on the order in which static objects
// of other files are set up.
TextEngineState& TheEngine() {
  static TextEngineState state;
  return state;
}

// Adding half a point (0x8000) before the shift rounds to the nearest point: 12.5 points is
// 0x000C8000, becomes 0x000D0000 and gives 13. The clamp keeps the result within 0 and the largest
// SInt16.
SInt16 PointSize(Fixed size) { return SInt16(std::clamp<SInt32>((size + 0x8000) >> 16, 0, 32767)); }

// Converts the name to a length-prefixed string for GetFNum, cutting it at the 255 bytes the
// length byte can express. GetFNum answers 0 for a name it does not know, so such a name ends up
// as family 0, while an empty name means the application font.
SInt16 FamilyOf(const std::string& name) {
  if (name.empty()) return applicationFont;
  Str255 pascal;
  pascal[0] = UInt8(std::min<size_t>(name.size(), 255));
  std::memcpy(pascal + 1, name.data(), pascal[0]);
  SInt16 family = 0;
  GetFNum(pascal, &family);
  return family;
}

// Looks the measures up and fills them at the first use of a combination, one TextWidthFor call
// per byte value. The entry is held by pointer, so the returned reference survives later additions
// to the map and lasts until ResetTextObjects clears it.
const TextMeasures& MeasuresOf(const TextAttrs& a) {
  const SInt16 family = FamilyOf(a.name);
  const SInt16 size = PointSize(a.size);
  // Only the bold bit changes widths, so the other face bits are dropped from the key: plain and
  // italic share one entry, bold and bold underlined another.
  const Style face = Style(a.face & bold);
  auto& slot = TheEngine().measures[{family, size, face, platform::UsesTestFont(family)}];
  if (!slot) {
    slot = std::make_unique<TextMeasures>();
    for (int b = 0; b < 256; ++b) {
      const UInt8 byte = UInt8(b);
      slot->advance[size_t(b)] = platform::TextWidthFor(family, size, face, &byte, 1);
    }
    platform::FontMetricsFor(family, size, face, &slot->info);
  }
  return *slot;
}

// Characters that take no room of their own: combining marks, the second
// half of a surrogate pair, and the hard breaks.
bool TakesNoRoom(UniChar c) {
  if (c >= 0x20 && c < 0x7F) return false;  // printable ASCII, asked most often
  // Only the second half of a pair counts as taking no room. The first half has no Mac Roman byte
  // and shows as the substitute character, so a pair draws one mark, not two.
  if (c >= 0xDC00 && c <= 0xDFFF) return true;
  if (platform::IsHardLineBreak(c)) return true;
  // The type is asked per UTF-16 unit, so only marks that fit in one unit are recognised here.
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The byte is set again when the conversion fails, so the result does not depend on what
// UnicodeToMacRoman leaves in its output in that case.
UInt8 ByteOf(UniChar c) {
  UInt8 b = kUnmappedCharByte;
  if (!UnicodeToMacRoman(c, &b)) b = kUnmappedCharByte;
  return b;
}

// Reads the length from the first byte and copies that many bytes after it. The pointer must not
// be null; callers check pointers that come from outside.
std::string PascalToString(const void* p) {
  const auto* s = static_cast<const UInt8*>(p);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

}  // namespace

// One text object. Between changes, advances has one entry per unit of text, lineTops has one per
// line, and lines holds at least one line, because even an empty text is laid out as one empty
// line. PointOf, OffsetAt and ShowOffset index lines without checking, so RelayoutAll must run
// before an object is used.
struct OpaqueTXNObject {
  std::u16string text;
  std::vector<TextRun> runs;
  TextAttrs typing;  // what a character typed into the empty text takes
  // Attributes set at a caret: the next character typed there takes them.
  bool caretAttrsSet = false;
  // The caret attributes count only for an insertion at exactly this offset. SelectRange drops
  // them as soon as the selection changes.
  SInt32 caretAttrsAt = 0;
  TextAttrs caretAttrs;

  // Offsets in UTF-16 units with selStart <= selEnd, both within the text; equal values are a
  // caret. SelectRange keeps this order and range.
  SInt32 selStart = 0, selEnd = 0;
  SInt32 anchor = 0;  // the fixed end while Shift extends
  // A full history drops its oldest step at each change: a deque does so
  // without moving the others.
  std::deque<TextUndoStep> undo;
  size_t undoDone = 0;  // steps [0, undoDone) can be undone, the rest redone
  // While this is set, more typing or deleting at the end of the last step's text extends that
  // step, so one undo takes back the whole stretch. Moving the caret, clicking, undo, redo and
  // other kinds of change clear it.
  bool typingOpen = false;

  // The view is the part of the port that is erased and drawn into, in 16-bit coordinates. The
  // destination is where the text is laid out, in 32 bits so that a long text can reach far
  // outside the view. Scrolling moves the destination and leaves the view alone.
  Rect view{0, 0, 0, 0};
  TXNLongRect dest{0, 0, 0, 0};
  TXNFrameOptions options = 0;
  bool singleLine = false;
  // The values of the controls TXNSetTXNObjectControls sets, kept as numbers so that
  // TXNGetTXNObjectControls can hand them back. Line direction and keyboard sync are stored but do
  // not affect layout or drawing here.
  UInt32 iopv = 0, slst = 1, lndr = 0, wwrs = 0, visb = 1, dsln = 0, kbsy = 0;
  SInt32 just = kTXNFlushDefault;
  bool echo = false;
  UniChar echoChar = 0x2022;
  bool active = false;
  bool focused = false;
  UInt64 focusSerial = 0;
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};

  WindowRef window = nullptr;
  TXNObjectRefcon refCon = nullptr;
  TXNFrameID frameID = 0;

  // The width in pixels of each unit of text, with 0 for units that take no room. Hit testing,
  // line cutting and drawing all add up these same numbers, which keeps the caret where the
  // characters are drawn.
  std::vector<SInt32> advances;
  std::vector<TextLine> lines;
  std::vector<SInt32> lineTops;  // from the destination's top

  std::u16string inputArea;  // an input method's unconfirmed text
  UInt32 lastClickTime = 0;
  Point lastClick{-32768, -32768};
  bool lastClickValid = false;
};

namespace {

using Obj = OpaqueTXNObject;

// Compares the pointer with the registry and does not follow it, so a deleted object's pointer is
// rejected without reading freed memory. The entry points call this before they touch an object.
bool LiveObject(TXNObject o) {
  if (!o) return false;
  const auto& all = TheEngine().objects;
  return std::find(all.begin(), all.end(), o) != all.end();
}

// The cast keeps the value because data and pastes that would take the text past
// kTextObjectMaxLength are refused.
SInt32 TextLength(const Obj& o) { return SInt32(o.text.size()); }

// The comparison is made on TXNOffset values, so a large marker such as kTXNEndOffset becomes the
// end of the text before it is narrowed to 32 signed bits.
SInt32 PinOffset(const Obj& o, TXNOffset offset) {
  return offset >= TXNOffset(TextLength(o)) ? TextLength(o) : SInt32(offset);
}

// The public functions that count do so as their first step, so a call refused for a dead object
// or bad arguments counts too.
void CountChange() { ++TheEngine().changeCalls; }

// ---- Runs ----

const TextAttrs& AttrsAt(const Obj& o, SInt32 offset) {
  SInt32 at = 0;
  for (const TextRun& r : o.runs) {
    if (offset < at + r.length) return r.attrs;
    at += r.length;
  }
  // An offset at or past the end takes the last run's attributes. With no runs, the attributes
  // kept for the empty text apply.
  return o.runs.empty() ? o.typing : o.runs.back().attrs;
}

// What text inserted over [start, end) takes.
TextAttrs InsertionAttrs(const Obj& o, SInt32 start, SInt32 end) {
  // Attributes chosen at a caret win over those of the neighbouring text, but not when a selected
  // range is being replaced.
  if (o.caretAttrsSet && start == end && start == o.caretAttrsAt) return o.caretAttrs;
  if (o.runs.empty()) return o.typing;
  // Inserted text continues the character before it: typed at offset 2 of "abcd" with "cd" bold,
  // it comes out plain like "b". At offset 0 there is nothing before, so the first character
  // decides.
  if (start > 0) return AttrsAt(o, start - 1);
  return AttrsAt(o, 0);
}

// Drops empty runs and joins equal neighbours. Lengths 3 (plain), 0 (bold) and 2 (plain) become
// one plain run of 5, because the empty run is skipped before the comparison with the last run
// kept.
void CoalesceRuns(std::vector<TextRun>& runs) {
  std::vector<TextRun> out;
  for (TextRun& r : runs) {
    if (r.length <= 0) continue;
    if (!out.empty() && out.back().attrs == r.attrs)
      out.back().length += r.length;
    else
      out.push_back(std::move(r));
  }
  runs = std::move(out);
}

// Cuts the runs to a range. For runs of 5 and 5 units and the range [3, 8), the overlaps are [3,
// 5) and [5, 8), giving runs of 2 and 3. The lengths add up to the range, which ContentOf and
// SwapText depend on.
std::vector<TextRun> RunsOf(const Obj& o, SInt32 start, SInt32 end) {
  std::vector<TextRun> out;
  SInt32 at = 0;
  for (const TextRun& r : o.runs) {
    const SInt32 from = std::max(start, at), to = std::min(end, at + r.length);
    if (from < to) out.push_back({to - from, r.attrs});
    at += r.length;
  }
  return out;
}

TextContent ContentOf(const Obj& o, SInt32 start, SInt32 end) {
  return {o.text.substr(size_t(start), size_t(end - start)), RunsOf(o, start, end)};
}

// ---- Layout ----

SInt32 AdvanceOf(const Obj& o, UniChar c, const TextMeasures& m) {
  // This test comes before the echo character, so marks and hard breaks keep a width of 0 in echo
  // mode as well.
  if (TakesNoRoom(c)) return 0;
  return m.advance[ByteOf(o.echo ? o.echoChar : c)];
}

// Refills the advances of [start, end), run by run so that the measures are looked up once per
// run. The advances must already have the length of the text; SwapText and RelayoutAll see to that
// first.
void MeasureRange(Obj& o, SInt32 start, SInt32 end) {
  SInt32 at = 0;
  for (const TextRun& r : o.runs) {
    const SInt32 from = std::max(start, at), to = std::min(end, at + r.length);
    if (from < to) {
      const TextMeasures& m = MeasuresOf(r.attrs);
      for (SInt32 i = from; i < to; ++i) o.advances[size_t(i)] = AdvanceOf(o, o.text[size_t(i)], m);
    }
    at += r.length;
    if (at >= end) break;
  }
}

// A single-line object does not wrap, whatever its wrap control says.
bool Wraps(const Obj& o) { return !o.singleLine && o.wwrs == kTXNAutoWrap; }

// A destination whose right edge lies left of its left edge counts as having no width instead of a
// negative one.
SInt32 WrapWidth(const Obj& o) { return SInt32(std::max<SInt64>(o.dest.right - o.dest.left, 0)); }

// Computes a line's height and widths from the runs it touches. Ascent, descent and leading each
// take their own maximum, so the tallest ascent may come from one font and the deepest descent
// from another, and all characters can share one baseline.
void FillLineMetrics(const Obj& o, TextLine& line) {
  line.ascent = line.descent = line.leading = 0;
  line.width = line.justWidth = 0;
  auto take = [&](const TextAttrs& a) {
    const FontInfo& f = MeasuresOf(a).info;
    line.ascent = std::max(line.ascent, f.ascent);
    line.descent = std::max(line.descent, f.descent);
    line.leading = std::max(line.leading, f.leading);
  };
  if (line.start == line.end) {
    // An empty line has no characters to measure, so it takes the height of the character before
    // it, normally the hard break that opened it. An empty text uses the typing attributes, so the
    // caret is as tall as what will be typed.
    take(o.runs.empty() ? o.typing : AttrsAt(o, std::max(line.start - 1, 0)));
    return;
  }
  SInt32 at = 0;
  for (const TextRun& r : o.runs) {
    if (at < line.end && at + r.length > line.start) take(r.attrs);
    at += r.length;
    if (at >= line.end) break;
  }
  SInt32 visibleEnd = line.end;
  for (SInt32 i = line.start; i < line.end; ++i) line.width += o.advances[size_t(i)];
  // Steps back over trailing blanks and breaks to find what alignment should count. With advances
  // of 7, 7 and 4 for "ab" and a blank, width is 18 and justWidth is 14.
  while (visibleEnd > line.start && (platform::IsHangingBlank(o.text[size_t(visibleEnd - 1)]) ||
                                     platform::IsHardLineBreak(o.text[size_t(visibleEnd - 1)])))
    --visibleEnd;
  for (SInt32 i = line.start; i < visibleEnd; ++i) line.justWidth += o.advances[size_t(i)];
}

// Recomputes the tops from a given line on. The tops before it must still be right, since the
// first new top is built from the line above: its top plus its height.
void ComputeTops(Obj& o, size_t from) {
  o.lineTops.resize(o.lines.size());
  SInt32 top = from == 0 ? 0 : o.lineTops[from - 1] + o.lines[from - 1].Height();
  for (size_t i = from; i < o.lines.size(); ++i) {
    o.lineTops[i] = top;
    top += o.lines[i].Height();
  }
}

// Lays out again after [start, start + oldLength) became
// [start, start + newLength); everything with start 0 and oldLength -1.
void Relayout(Obj& o, SInt32 start, SInt32 oldLength, SInt32 newLength) {
  const SInt32 length = TextLength(o);
  // Without old lines there is nothing to keep, so that case takes the full path as well.
  const bool full = oldLength < 0 || o.lines.empty();
  const SInt32 delta = full ? 0 : newLength - oldLength;
  const SInt32 oldEnd = start + std::max(oldLength, 0);
  const SInt32 newEnd = start + newLength;
  std::vector<TextLine> old;
  size_t first = 0;
  if (!full) {
    old = std::move(o.lines);
    // The line holding the change, and the one before: its last word may
    // move up when the change made room.
    while (first + 1 < old.size() && old[first + 1].start <= start) ++first;
    // Going one line further back is enough for the word that may move up. Lines before this one
    // are copied unchanged.
    if (first > 0) --first;
    o.lines.assign(old.begin(), old.begin() + SInt64(first));
  } else {
    o.lines.clear();
  }
  SInt32 at = full ? 0 : old[first].start;
  size_t k = first + 1;  // the next old line that may start where a new one does
  // The break finder works on the text's own buffer, so the text must not change while it is in
  // use.
  platform::UnicodeBreaks breaks(o.text.data(), length);
  const bool wrap = Wraps(o);
  const SInt32 width = WrapWidth(o);
  bool rejoined = false;
  while (at < length) {
    TextLine line;
    line.start = at;
    line.end = o.singleLine ? length
                            : platform::FitUnicodeLine(o.text.data(), length, o.advances.data(), at,
                                                       width, wrap, breaks);
    FillLineMetrics(o, line);
    o.lines.push_back(line);
    at = line.end;
    // A join with the old lines is tried only once a new line starts strictly past the change. An
    // example: the old lines start at 0, 10, 20, 30 and 40, and 3 units go in at 22. Cutting
    // restarts at 10; when a new line starts at 33, the old line at 30 moved by 3 matches, and the
    // rest is reused.
    if (!full && at > newEnd) {
      while (k < old.size() && old[k].start + delta < at) ++k;
      // The old line must also start at or after the end of the replaced range. One that started
      // inside it described text that is gone, even if its moved start happens to match.
      if (k < old.size() && old[k].start >= oldEnd && old[k].start + delta == at) {
        for (size_t i = k; i < old.size(); ++i) {
          TextLine moved = old[i];
          // Kept lines only shift. Their text, runs and advances are the same, so their heights
          // and widths still hold, and the line breaker is not run for them.
          moved.start += delta;
          moved.end += delta;
          o.lines.push_back(moved);
        }
        rejoined = true;
        break;
      }
    }
  }
  if (!rejoined) {
    // A text ending with a hard break has an empty last line for the caret;
    // an empty text has one empty line.
    if (o.lines.empty() || (!o.singleLine && platform::IsHardLineBreak(o.text.back()))) {
      TextLine empty;
      empty.start = empty.end = length;
      FillLineMetrics(o, empty);
      o.lines.push_back(empty);
    }
  }
  // Lines before first were not touched, so their tops stand. The lines after it get new tops even
  // when they were kept, since the heights above them may have changed.
  ComputeTops(o, std::min(first, o.lines.size()));
}

// Measures every character again and cuts all lines. Needed when the advances themselves may be
// out of date, as after echo mode changes; a change of width alone can call Relayout, which reuses
// them.
void RelayoutAll(Obj& o) {
  o.advances.assign(o.text.size(), 0);
  MeasureRange(o, 0, TextLength(o));
  Relayout(o, 0, -1, TextLength(o));
}

// An offset on the border of two lines belongs to the later one, so the caret after a wrapped
// line's last unit shows at the start of the next line.
size_t LineOf(const Obj& o, SInt32 offset) {
  // The last line starting at or before the offset.
  auto it = std::upper_bound(o.lines.begin(), o.lines.end(), offset,
                             [](SInt32 off, const TextLine& l) { return off < l.start; });
  if (it == o.lines.begin()) return 0;
  return size_t(it - o.lines.begin() - 1);
}

// The left edge of a line from its alignment. With a room of 200 and a justWidth of 51, a centred
// line starts 74 pixels in. A line wider than the room gives a negative difference, so it starts
// left of the destination when centred or flush right.
SInt32 LineLeft(const Obj& o, const TextLine& line) {
  const SInt32 room = WrapWidth(o);
  SInt32 left = o.dest.left;
  switch (o.just) {
    case kTXNFlushRight: left += room - line.justWidth; break;
    case kTXNCenter: left += (room - line.justWidth) / 2; break;
    default: break;
  }
  return left;
}

// The last line's top plus its height, which includes the empty line after a final hard break.
SInt32 TextHeight(const Obj& o) {
  if (o.lines.empty()) return 0;
  return o.lineTops.back() + o.lines.back().Height();
}

// The local position (line top) of an offset.
void PointOf(const Obj& o, SInt32 offset, SInt32* h, SInt32* v) {
  // The line is found first and the advances are then added from its start, so the cost depends on
  // the length of one line and not on the length of the text.
  const size_t li = LineOf(o, offset);
  const TextLine& line = o.lines[li];
  SInt32 x = LineLeft(o, line);
  for (SInt32 i = line.start; i < offset && i < line.end; ++i) x += o.advances[size_t(i)];
  *h = x;
  *v = o.dest.top + o.lineTops[li];
}

// Finds the offset nearest to a local point. A point above the text falls on the first line and
// one below it on the last; a point left of a line gives its start and one to the right its last
// allowed offset.
SInt32 OffsetAt(Obj& o, SInt32 h, SInt32 v) {
  size_t li = 0;
  const SInt32 y = v - o.dest.top;
  while (li + 1 < o.lines.size() && y >= o.lineTops[li] + o.lines[li].Height()) ++li;
  const TextLine& line = o.lines[li];
  SInt32 last = line.end;
  if (line.end > line.start && li + 1 < o.lines.size()) {
    // The end of a line that is not the last is the next line's start: a
    // point past a line ending in a break or a blank stays before it.
    const UniChar c = o.text[size_t(line.end - 1)];
    if (platform::IsHardLineBreak(c) || platform::IsHangingBlank(c)) last = line.end - 1;
    // A carriage return and line feed form one break: having stepped before the line feed, step
    // before the return too, so that the caret does not land between them.
    if (last > line.start && o.text[size_t(last)] == 0x0A && o.text[size_t(last - 1)] == 0x0D)
      --last;
  }
  platform::UnicodeBreaks breaks(o.text.data(), TextLength(o));
  SInt32 x = LineLeft(o, line);
  SInt32 at = line.start;
  while (at < last) {
    // Moves by whole characters as the break finder sees them, so a click cannot put the caret
    // between a base and its marks.
    const SInt32 next = std::min(breaks.NextCharacter(at), last);
    SInt32 w = 0;
    for (SInt32 i = at; i < next; ++i) w += o.advances[size_t(i)];
    // The left half of a character gives the offset before it, the right half the one after. An
    // odd pixel goes to the left half: for a width of 7 the limit is x + 4, so pixels 0 to 3 count
    // as before.
    if (h < x + w / 2 + (w % 2)) break;
    x += w;
    at = next;
  }
  return at;
}

// ---- Drawing ----

CGrafPtr PortOf(const Obj& o) {
  // An object without a window, or with no window hook installed, has no port. DrawInto then
  // returns at once, so changes to such an object go on without drawing.
  if (!o.window) return nullptr;
  auto hook = platform::TextObjectWindows().windowPort;
  return hook ? hook(o.window) : nullptr;
}

// The sums are passed in 64 bits and pinned here, so positions far outside the port end at the
// limits of a coordinate instead of wrapping round to a visible place.
Rect ClampRect(SInt64 top, SInt64 left, SInt64 bottom, SInt64 right) {
  return Rect{platform::PinCoordinate(top), platform::PinCoordinate(left),
              platform::PinCoordinate(bottom), platform::PinCoordinate(right)};
}

// Draws the part of each run that lies on the line, setting font, size, face and colour per run.
// It leaves these set in the port, so callers save and restore the drawing state around it.
void DrawLineText(const Obj& o, const TextLine& line, SInt32 left, SInt32 baseline) {
  SInt32 x = left;
  SInt32 at = 0;
  std::string bytes;
  for (const TextRun& r : o.runs) {
    const SInt32 from = std::max(line.start, at), to = std::min(line.end, at + r.length);
    at += r.length;
    if (from >= to) continue;
    bytes.clear();
    SInt32 w = 0;
    for (SInt32 i = from; i < to; ++i) {
      const UniChar c = o.text[size_t(i)];
      w += o.advances[size_t(i)];
      // The advance was added before this test, so x stays in step with the layout even for units
      // that draw nothing.
      if (TakesNoRoom(c)) continue;
      bytes.push_back(char(ByteOf(o.echo ? o.echoChar : c)));
    }
    TextFont(FamilyOf(r.attrs.name));
    TextSize(PointSize(r.attrs.size));
    TextFace(r.attrs.face);
    RGBForeColor(&r.attrs.color);
    MoveTo(platform::PinCoordinate(x), platform::PinCoordinate(baseline));
    // DrawText takes a 16-bit count, so a long run goes out in pieces of at most 32767 bytes.
    // There is no MoveTo between them: the pen stays where the previous piece ended.
    for (size_t done = 0; done < bytes.size(); done += 32767)
      DrawText(bytes.data() + done, 0, SInt16(std::min<size_t>(bytes.size() - done, 32767)));
    // The next run starts at the sum of the stored advances, not at the pen, so the drawing agrees
    // with PointOf and OffsetAt.
    x += w;
    if (at >= line.end) break;
  }
}

void HighlightRect(const Rect& r) {
  // With the highlight bit clear, QuickDraw's next inversion swaps the background with the
  // highlight colour instead of inverting the pixels. It holds for one call, so the bit is cleared
  // before each rectangle.
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1u << pHiliteBit)));
  InvertRect(&r);
}

// Draws the caret or the highlight by inverting what is already there. It must come after the
// text, and once per erased view, because a second inversion would take the first one back.
void DrawSelection(const Obj& o) {
  if (!o.slst) return;
  const bool shows = o.active && o.focused;
  if (o.selStart == o.selEnd) {
    // A caret needs an active, focused and writable object. A selected range also shows in a
    // read-only object, and with dsln set it shows without focus too.
    if (!shows || o.iopv == kTXNReadOnly) return;
    SInt32 h = 0, v = 0;
    PointOf(o, o.selStart, &h, &v);
    const TextLine& line = o.lines[LineOf(o, o.selStart)];
    const Rect caret = ClampRect(v, h, v + line.Height(), h + 1);
    InvertRect(&caret);
    return;
  }
  if (!shows && !o.dsln) return;
  for (size_t li = LineOf(o, o.selStart); li < o.lines.size(); ++li) {
    const TextLine& line = o.lines[li];
    if (line.start >= o.selEnd && !(line.start == line.end && line.start == o.selEnd)) break;
    SInt32 h1 = 0, v = 0, h2 = 0;
    PointOf(o, std::max(o.selStart, line.start), &h1, &v);
    // A line is marked to the destination's right edge when the selection goes on past it or ends
    // with its hard break, which makes a selected break visible. Otherwise the bar ends at the
    // selection's last character.
    const bool toEdge = o.selEnd > line.end ||
                        (o.selEnd == line.end && li + 1 < o.lines.size() && line.end > line.start &&
                         platform::IsHardLineBreak(o.text[size_t(line.end - 1)]));
    if (toEdge) {
      h2 = std::max<SInt32>(o.dest.right, LineLeft(o, line) + line.width);
    } else {
      SInt32 ignored = 0;
      PointOf(o, std::min(o.selEnd, line.end), &h2, &ignored);
    }
    if (h2 > h1) HighlightRect(ClampRect(v, h1, v + line.Height(), h2));
    if (line.end >= o.selEnd) break;
  }
}

// Paints the whole object: background, the lines that meet the view, then the selection. The port,
// the clip and the drawing state are saved first and put back in reverse order, so the caller's
// port is as it was.
void DrawInto(Obj& o, CGrafPtr port) {
  if (!port || !o.visb) return;
  ++TheEngine().draws;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  ThemeDrawingState state = nullptr;
  const bool haveState = GetThemeDrawingState(&state) == noErr;
  RgnHandle clip = NewRgn();
  RgnHandle viewRgn = NewRgn();
  if (clip && viewRgn) {
    GetClip(clip);
    RectRgn(viewRgn, &o.view);
    // The view is intersected with the clip already set, so drawing stays inside both. If a region
    // could not be allocated, the drawing goes ahead with the port's own clip.
    SectRgn(viewRgn, clip, viewRgn);
    SetClip(viewRgn);
  }
  IgnoreStatus(NormalizeThemeDrawingState(), "the port was just set");
  RGBBackColor(&o.background);
  EraseRect(&o.view);
  TextMode(srcOr);
  for (size_t li = 0; li < o.lines.size(); ++li) {
    const TextLine& line = o.lines[li];
    const SInt32 top = o.dest.top + o.lineTops[li];
    // Lines are ordered from top to bottom, so the first one at or below the view's bottom ends
    // the loop. Lines wholly above the view and empty ones are skipped by the next test.
    if (top >= o.view.bottom) break;
    if (top + line.Height() <= o.view.top || line.start == line.end) continue;
    DrawLineText(o, line, LineLeft(o, line), top + line.ascent);
  }
  DrawSelection(o);
  if (clip && viewRgn) SetClip(clip);
  if (clip) DisposeRgn(clip);
  if (viewRgn) DisposeRgn(viewRgn);
  if (haveState) IgnoreStatus(SetThemeDrawingState(state, true), "the port's state was saved");
  SetPort(saved);
}

void RedrawObject(Obj& o) { DrawInto(o, PortOf(o)); }

// ---- Changes ----

void ForgetTyping(Obj& o) {
  o.typingOpen = false;
  o.caretAttrsSet = false;
}

// Sets the selection, clamped to the text and put in order. The anchor goes to the start, so
// callers that extend towards the start must set the anchor again afterwards.
void SelectRange(Obj& o, SInt32 start, SInt32 end) {
  start = std::clamp(start, 0, TextLength(o));
  end = std::clamp(end, 0, TextLength(o));
  if (start > end) std::swap(start, end);
  // Attributes chosen at a caret survive setting the same selection again, but not a move.
  if (o.selStart != start || o.selEnd != end) o.caretAttrsSet = false;
  o.selStart = start;
  o.selEnd = end;
  o.anchor = start;
}

// Swaps [start, end) for `with` (whose runs cover its text) and lays out
// again; no undo step.
void SwapText(Obj& o, SInt32 start, SInt32 end, const TextContent& with) {
  const SInt32 oldLength = end - start;
  const SInt32 newLength = SInt32(with.text.size());
  if (start == 0 && end == TextLength(o) && newLength == 0 && !o.runs.empty())
    o.typing = o.runs.front().attrs;  // an emptied text keeps its first attributes
  // The new runs are the old ones before the range, the new content's, and the old ones after it.
  // They must be collected before the text is replaced, because the tail is cut with the old
  // length and old offsets.
  std::vector<TextRun> runs = RunsOf(o, 0, start);
  runs.insert(runs.end(), with.runs.begin(), with.runs.end());
  std::vector<TextRun> tail = RunsOf(o, end, TextLength(o));
  runs.insert(runs.end(), tail.begin(), tail.end());
  CoalesceRuns(runs);
  o.text.replace(size_t(start), size_t(oldLength), with.text);
  o.runs = std::move(runs);
  // The advances are cut and extended exactly as the text was, so that they match unit for unit
  // again before the new part is measured.
  o.advances.erase(o.advances.begin() + start, o.advances.begin() + end);
  o.advances.insert(o.advances.begin() + start, size_t(newLength), 0);
  MeasureRange(o, start, start + newLength);
  // The layout comes last because it reads the text, the runs and the new advances.
  Relayout(o, start, oldLength, newLength);
}

void RecordStep(Obj& o, TextUndoStep step) {
  // A new change discards the steps that could still be redone: their offsets refer to a text that
  // no longer comes about.
  o.undo.resize(o.undoDone);
  o.undo.push_back(std::move(step));
  if (o.undo.size() > kTextObjectUndoDepth) o.undo.pop_front();
  o.undoDone = o.undo.size();
}

// The one change: [start, end) becomes `with`, recorded as one step, the
// caret after it.
void ReplaceText(Obj& o, SInt32 start, SInt32 end, TextContent with, TXNActionKey action) {
  TextUndoStep step;
  step.action = action;
  step.start = start;
  // The old content has to be copied before the swap; afterwards it is gone.
  step.before = ContentOf(o, start, end);
  SwapText(o, start, end, with);
  // The caret is computed before the content is moved into the step, since its length cannot be
  // relied on after the move.
  const SInt32 caret = start + SInt32(with.text.size());
  step.after = std::move(with);
  RecordStep(o, std::move(step));
  o.typingOpen = false;
  // Cleared here and not left to SelectRange, because the caret may end where it already was, and
  // SelectRange would then keep the attributes.
  o.caretAttrsSet = false;
  SelectRange(o, caret, caret);
}

TextContent UniformText(std::u16string text, const TextAttrs& attrs) {
  TextContent c;
  // Read before the text is moved away. An empty text gets no run, which keeps runs of length 0
  // out of the content.
  const SInt32 length = SInt32(text.size());
  c.text = std::move(text);
  if (length > 0) c.runs.push_back({length, attrs});
  return c;
}

// Replaces a range with text in one set of attributes, chosen before the swap while the
// neighbouring characters are still in place.
void SetTextOver(Obj& o, SInt32 start, SInt32 end, std::u16string text, TXNActionKey action) {
  const TextAttrs attrs = InsertionAttrs(o, start, end);
  ReplaceText(o, start, end, UniformText(std::move(text), attrs), action);
}

// Typed text: joins the open typing step when it continues it.
void TypeText(Obj& o, const std::u16string& chars) {
  if (chars.empty()) return;
  // Typing joins the last step only if that step is still open, nothing has been undone since, and
  // there is no selection to replace.
  if (o.typingOpen && o.undoDone == o.undo.size() && !o.undo.empty() && o.selStart == o.selEnd) {
    TextUndoStep& step = o.undo.back();
    if (step.action == kTXNTypingAction &&
        o.selStart == step.start + SInt32(step.after.text.size())) {
      const TextAttrs attrs = InsertionAttrs(o, o.selStart, o.selEnd);
      const TextContent piece = UniformText(chars, attrs);
      SwapText(o, o.selStart, o.selEnd, piece);
      step.after.text += chars;
      // The piece may carry attributes of its own, set at the caret. It is added as a separate run
      // and merged only if it equals the one before.
      step.after.runs.push_back(piece.runs.front());
      CoalesceRuns(step.after.runs);
      const SInt32 caret = o.selStart + SInt32(chars.size());
      SelectRange(o, caret, caret);
      return;
    }
  }
  SetTextOver(o, o.selStart, o.selEnd, chars, kTXNTypingAction);
  // Set after the replacement, because ReplaceText closes the typing stretch.
  o.typingOpen = true;
}

// Deletes a range as part of typing. An empty or reversed range does nothing and records no step.
void DeleteRange(Obj& o, SInt32 start, SInt32 end) {
  if (start >= end) return;
  if (o.typingOpen && o.undoDone == o.undo.size() && !o.undo.empty()) {
    TextUndoStep& step = o.undo.back();
    const SInt32 typedEnd = step.start + SInt32(step.after.text.size());
    // Deleting back within freshly typed text shortens the open step instead of adding one: after
    // typing "abc" and one backspace, the step holds "ab". A deletion that reaches before the
    // step's start or past its end is recorded as a step of its own.
    if (step.action == kTXNTypingAction && end == typedEnd && start >= step.start) {
      SwapText(o, start, end, TextContent{});
      step.after = ContentOf(o, step.start, start);
      SelectRange(o, start, start);
      return;
    }
  }
  ReplaceText(o, start, end, TextContent{}, kTXNTypingAction);
  // The stretch stays open, so text typed at the place of the deletion joins this step, and one
  // undo brings back what was deleted.
  o.typingOpen = true;
}

// Handles the arrow keys: 28 is left, 29 right, 30 up and 31 down.
void MoveCaret(Obj& o, UniChar key, bool extend) {
  platform::UnicodeBreaks breaks(o.text.data(), TextLength(o));
  const bool collapsed = o.selStart == o.selEnd;
  // The end that moves is the one opposite the anchor. For a caret both ends are equal and either
  // will do.
  SInt32 moving = o.selStart == o.anchor ? o.selEnd : o.selStart;
  if (!extend && !collapsed) {
    // Left and up go from the start, right and down from the end.
    moving = key == 28 || key == 30 ? o.selStart : o.selEnd;
    // Left and right without Shift close a selection at the matching end and go no further; up and
    // down go on from that end.
    if (key == 28 || key == 29) {
      SelectRange(o, moving, moving);
      return;
    }
  }
  SInt32 target = moving;
  switch (key) {
    case 28: target = breaks.PreviousCharacter(moving); break;
    case 29: target = breaks.NextCharacter(moving); break;
    default: {
      const size_t li = LineOf(o, moving);
      SInt32 h = 0, v = 0;
      PointOf(o, moving, &h, &v);
      if (key == 30) {
        // Up and down keep the horizontal position of the caret by asking for the offset under it
        // at the top of the next line over. On the first line up goes to the start of the text,
        // and on the last line down goes to its end.
        target = li == 0 ? 0 : OffsetAt(o, h, o.dest.top + o.lineTops[li - 1]);
      } else {
        target = li + 1 >= o.lines.size() ? TextLength(o)
                                          : OffsetAt(o, h, o.dest.top + o.lineTops[li + 1]);
      }
    }
  }
  if (extend) {
    const SInt32 anchor = o.selStart == o.anchor ? o.selStart : o.selEnd;
    SelectRange(o, std::min(anchor, target), std::max(anchor, target));
    // SelectRange put the anchor at the start, which is wrong when the selection grew to the left,
    // so the fixed end is set again.
    o.anchor = anchor;
  } else {
    SelectRange(o, target, target);
  }
}

void ScrollBy(Obj& o, SInt32 dv, SInt32 dh, SInt32* didV, SInt32* didH) {
  // The scroll positions: how far the destination's top-left lies above
  // and left of the view's.
  const SInt32 sv = o.view.top - o.dest.top, sh = o.view.left - o.dest.left;
  SInt32 widest = 0;
  for (const TextLine& l : o.lines)
    widest = std::max(widest, LineLeft(o, l) - o.dest.left + l.width);
  // The furthest scroll shows the text's end at the view's bottom: a text 260 high in a view of
  // 100 scrolls by up to 160. A text that fits gives 0.
  const SInt32 maxV = std::max(TextHeight(o) - (o.view.bottom - o.view.top), 0);
  // One pixel more across: the caret after the last character shows.
  const SInt32 maxH = std::max(widest + 1 - (o.view.right - o.view.left), 0);
  // The limits are widened to include the current position, so a text that is already scrolled too
  // far, for instance after a deletion, is not made to jump. With a limit of 160, a position of
  // 150 and a request for 30 more, the result is 160 and the distance reported is 10.
  const SInt32 nv = std::clamp<SInt64>(SInt64(sv) + dv, std::min(0, sv), std::max(maxV, sv));
  const SInt32 nh = std::clamp<SInt64>(SInt64(sh) + dh, std::min(0, sh), std::max(maxH, sh));
  *didV = nv - sv;
  *didH = nh - sh;
  // Only the destination moves. The line tops are relative to it, so scrolling needs no new
  // layout.
  o.dest.top -= *didV;
  o.dest.bottom -= *didV;
  o.dest.left -= *didH;
  o.dest.right -= *didH;
}

// Scrolls by the smallest distance that brings the caret's place into view, and not at all if it
// is there already. It does not redraw; the callers do that afterwards.
void ShowOffset(Obj& o, SInt32 offset) {
  SInt32 h = 0, v = 0;
  PointOf(o, offset, &h, &v);
  const SInt32 height = o.lines[LineOf(o, offset)].Height();
  SInt32 dv = 0, dh = 0;
  if (v < o.view.top)
    dv = v - o.view.top;
  else if (v + height > o.view.bottom)
    dv = v + height - o.view.bottom;
  // The caret is one pixel wide, so a position equal to the right edge is already outside: with
  // the edge at 200 and the caret at 200, the text moves by 1.
  if (h < o.view.left)
    dh = h - o.view.left;
  else if (h >= o.view.right)
    dh = h - o.view.right + 1;
  SInt32 didV = 0, didH = 0;
  if (dv || dh) ScrollBy(o, dv, dh, &didV, &didH);
}

bool ReadOnly(const Obj& o) { return o.iopv == kTXNReadOnly; }

OSStatus PutOnScrap(const Obj& o) {
  // Text shown as echo characters must not leave through the clipboard in the clear.
  if (o.echo) return kTXNCopyNotAllowedInEchoModeErr;
  // An empty selection returns before the clipboard is cleared, so its earlier content stays.
  if (o.selStart == o.selEnd) return noErr;
  const std::u16string part = o.text.substr(size_t(o.selStart), size_t(o.selEnd - o.selStart));
  std::string roman;
  roman.reserve(part.size());
  for (UniChar c : part) roman.push_back(char(ByteOf(c)));
  // Clearing comes first and the reference is fetched afterwards, because ClearCurrentScrap makes
  // earlier references to the scrap stale.
  if (OSStatus err = ClearCurrentScrap(); err != noErr) return err;
  ScrapRef scrap = nullptr;
  if (OSStatus err = GetCurrentScrap(&scrap); err != noErr) return err;
  if (part.size() * 2 > size_t(0x7FFFFFFF)) return memFullErr;
  // The text is stored twice: as UTF-16, which loses nothing, and as Mac Roman bytes for programs
  // that read just that, with a substitute byte for characters outside the table.
  if (OSStatus err = PutScrapFlavor(scrap, kTXNUnicodeTextData, kScrapFlavorMaskNone,
                                    Size(part.size() * 2), part.data());
      err != noErr)
    return err;
  return PutScrapFlavor(scrap, kTXNTextData, kScrapFlavorMaskNone, Size(roman.size()),
                        roman.data());
}

// The clipboard's text: 'utxt', else 'TEXT'.
OSStatus TextOnScrap(std::u16string* out) {
  ScrapRef scrap = nullptr;
  if (OSStatus err = GetCurrentScrap(&scrap); err != noErr) return err;
  Size size = 0;
  if (GetScrapFlavorSize(scrap, kTXNUnicodeTextData, &size) == noErr && size >= 0) {
    std::u16string text(size_t(size) / 2, u'\0');
    Size got = Size(text.size() * 2);
    if (OSStatus err = GetScrapFlavorData(scrap, kTXNUnicodeTextData, &got, text.data());
        err != noErr)
      return err;
    // Trimmed to what was delivered, which may be less than the size announced. An odd last byte
    // is dropped by the division.
    text.resize(size_t(std::max<Size>(got, 0)) / 2);
    *out = std::move(text);
    return noErr;
  }
  if (OSStatus err = GetScrapFlavorSize(scrap, kTXNTextData, &size); err != noErr) return err;
  std::string bytes(size_t(std::max<Size>(size, 0)), '\0');
  Size got = Size(bytes.size());
  if (OSStatus err = GetScrapFlavorData(scrap, kTXNTextData, &got, bytes.data()); err != noErr)
    return err;
  bytes.resize(size_t(std::max<Size>(got, 0)));
  out->clear();
  for (char b : bytes) out->push_back(MacRomanToUnicode(UInt8(b)));
  return noErr;
}

// Converts caller data to UTF-16. It returns false with the reason in err for a type it does not
// take, an odd number of bytes of UTF-16 or too long a text. A null pointer or a size of 0 is
// accepted as empty text, which lets TXNSetData delete a range.
bool DecodeData(TXNDataType type, const void* data, ByteCount size, std::u16string* out,
                OSStatus* err) {
  *err = noErr;
  out->clear();
  if (type != kTXNUnicodeTextData && type != kTXNTextData) {
    *err = kTXNDataTypeNotAllowedErr;
    return false;
  }
  if (!data || size == 0) return true;
  const UInt64 units = type == kTXNUnicodeTextData ? size / 2 : size;
  if ((type == kTXNUnicodeTextData && size % 2) || units > UInt64(kTextObjectMaxLength)) {
    *err = paramErr;
    return false;
  }
  out->resize(size_t(units));
  if (type == kTXNUnicodeTextData) {
    std::memcpy(out->data(), data, size_t(units) * 2);
  } else {
    const auto* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < units; ++i) (*out)[i] = MacRomanToUnicode(bytes[i]);
  }
  return true;
}

// ---- Attributes ----

bool ApplyAttribute(TextAttrs& a, const TXNTypeAttributes& t) {
  switch (t.tag) {
    case kTXNQDFontNameAttribute:
      if (!t.data.dataPtr) return false;
      a.name = PascalToString(t.data.dataPtr);
      return true;
    case kTXNQDFontSizeAttribute:
      // The size of the value tells its form apart: the short form holds whole points, so 12
      // becomes 12 << 16, while the long form is already Fixed.
      if (t.size == kTXNQDFontSizeAttributeSize)
        a.size = Fixed(UInt16(t.data.dataValue)) << 16;
      else if (t.size == kTXNFontSizeAttributeSize)
        a.size = Fixed(t.data.dataValue);
      else
        return false;
      return true;
    case kTXNQDFontStyleAttribute: a.face = Style(t.data.dataValue); return true;
    case kTXNQDFontColorAttribute:
      if (!t.data.dataPtr) return false;
      a.color = *static_cast<const RGBColor*>(t.data.dataPtr);
      return true;
    case kTXNTextEncodingAttribute: a.encoding = t.data.dataValue; return true;
    default: return false;
  }
}

bool SameAttribute(const TextAttrs& a, const TextAttrs& b, TXNTypeRunAttributes tag) {
  switch (tag) {
    case kTXNQDFontNameAttribute: return a.name == b.name;
    case kTXNQDFontSizeAttribute: return a.size == b.size;
    case kTXNQDFontStyleAttribute: return a.face == b.face;
    case kTXNQDFontColorAttribute:
      return a.color.red == b.color.red && a.color.green == b.color.green &&
             a.color.blue == b.color.blue;
    case kTXNTextEncodingAttribute: return a.encoding == b.encoding;
    default: return true;
  }
}

TXNContinuousFlags FlagOf(TXNTypeRunAttributes tag) {
  switch (tag) {
    case kTXNQDFontNameAttribute: return kTXNFontContinuousMask;
    case kTXNQDFontSizeAttribute: return kTXNSizeContinuousMask;
    case kTXNQDFontStyleAttribute: return kTXNStyleContinuousMask;
    case kTXNQDFontColorAttribute: return kTXNColorContinuousMask;
    case kTXNTextEncodingAttribute: return kTXNEncodingContinuousMask;
    default: return 0;
  }
}

// Answers each requested attribute with the first run's value, and sets its flag if all runs of
// the range agree on it. An empty range reports what would be typed there, so the list has at
// least one entry and front() is valid. The flags are written only when every tag was accepted.
OSStatus ReadAttributes(const Obj& o, SInt32 start, SInt32 end, TXNContinuousFlags* flags,
                        ItemCount count, TXNTypeAttributes* attrs) {
  if (count > 0 && !attrs) return paramErr;
  std::vector<TextAttrs> over;
  if (start >= end) {
    over.push_back(InsertionAttrs(o, start, end));
  } else {
    for (const TextRun& r : RunsOf(o, start, end)) over.push_back(r.attrs);
  }
  TXNContinuousFlags continuous = 0;
  for (ItemCount i = 0; i < count; ++i) {
    TXNTypeAttributes& t = attrs[i];
    const TextAttrs& first = over.front();
    bool same = true;
    for (const TextAttrs& a : over) same = same && SameAttribute(first, a, t.tag);
    switch (t.tag) {
      case kTXNQDFontNameAttribute: {
        if (!t.data.dataPtr) return paramErr;
        auto* out = static_cast<UInt8*>(t.data.dataPtr);
        out[0] = UInt8(std::min<size_t>(first.name.size(), 255));
        std::memcpy(out + 1, first.name.data(), out[0]);
        break;
      }
      case kTXNQDFontSizeAttribute:
        // The caller chooses whole points by giving the short size. With any other size the value
        // comes back as Fixed, and the size field is set to say so.
        if (t.size == kTXNQDFontSizeAttributeSize) {
          t.data.dataValue = UInt32(PointSize(first.size));
        } else {
          t.size = kTXNFontSizeAttributeSize;
          t.data.dataValue = UInt32(first.size);
        }
        break;
      case kTXNQDFontStyleAttribute: t.data.dataValue = first.face; break;
      case kTXNQDFontColorAttribute:
        if (!t.data.dataPtr) return paramErr;
        *static_cast<RGBColor*>(t.data.dataPtr) = first.color;
        break;
      case kTXNTextEncodingAttribute: t.data.dataValue = first.encoding; break;
      default: return paramErr;
    }
    if (same) continuous |= FlagOf(t.tag);
  }
  if (flags) *flags = continuous;
  return noErr;
}

// Turns caller offsets into an ordered range within the text. The selection is used only when both
// offsets ask for it.
void RangeOf(const Obj& o, TXNOffset start, TXNOffset end, SInt32* s, SInt32* e) {
  if (start == kTXNUseCurrentSelection && end == kTXNUseCurrentSelection) {
    *s = o.selStart;
    *e = o.selEnd;
    return;
  }
  *s = PinOffset(o, start);
  *e = PinOffset(o, end);
  if (*s > *e) std::swap(*s, *e);
}

}  // namespace

// ---- ATSUI styles and fonts ----

struct OpaqueATSUStyle {
  bool fontSet = false, sizeSet = false, colorSet = false;
  bool boldSet = false, italicSet = false, underlineSet = false;
  ATSUFontID font = 0;
  Fixed size = kTextObjectDefaultSize;
  RGBColor color{0, 0, 0};
  Boolean isBold = false, isItalic = false, isUnderline = false;
};

namespace {

std::vector<ATSUStyle>& Styles() {
  static std::vector<ATSUStyle> styles;
  return styles;
}

// Like LiveObject, this compares the pointer without following it, so a disposed style is answered
// with an error.
bool LiveStyle(ATSUStyle s) {
  return s && std::find(Styles().begin(), Styles().end(), s) != Styles().end();
}

// The one size accepted for each tag. The answer 0 means the tag is not supported, and both the
// setter and the getter test for it.
ByteCount SizeOfTag(ATSUAttributeTag tag) {
  switch (tag) {
    case kATSUQDBoldfaceTag:
    case kATSUQDItalicTag:
    case kATSUQDUnderlineTag: return sizeof(Boolean);
    case kATSUFontTag: return sizeof(ATSUFontID);
    case kATSUSizeTag: return sizeof(Fixed);
    case kATSUColorTag: return sizeof(RGBColor);
    default: return 0;
  }
}

// Takes the family back out of a font number made by FMGetFontFromFontFamilyInstance: 0x0401 is
// family 4 with the bold bit in the low byte.
SInt16 FamilyOfFont(FMFont font) { return SInt16(UInt16(font >> 8)); }

}  // namespace

OSStatus ATSUCreateStyle(ATSUStyle* oStyle) {
  if (!oStyle) return paramErr;
  *oStyle = new OpaqueATSUStyle;
  Styles().push_back(*oStyle);
  return noErr;
}

OSStatus ATSUDisposeStyle(ATSUStyle iStyle) {
  if (!LiveStyle(iStyle)) return kATSUInvalidStyleErr;
  Styles().erase(std::find(Styles().begin(), Styles().end(), iStyle));
  delete iStyle;
  return noErr;
}

OSStatus ATSUClearStyle(ATSUStyle iStyle) {
  if (!LiveStyle(iStyle)) return kATSUInvalidStyleErr;
  *iStyle = OpaqueATSUStyle{};
  return noErr;
}

OSStatus ATSUSetAttributes(ATSUStyle iStyle, ItemCount iAttributeCount,
                           const ATSUAttributeTag iTag[], const ByteCount iValueSize[],
                           const ATSUAttributeValuePtr iValue[]) {
  if (!LiveStyle(iStyle)) return kATSUInvalidStyleErr;
  if (iAttributeCount > 0 && (!iTag || !iValueSize || !iValue)) return paramErr;
  // All tags, sizes and pointers are checked before anything is stored, so a refused call leaves
  // the style as it was.
  for (ItemCount i = 0; i < iAttributeCount; ++i) {
    const ByteCount want = SizeOfTag(iTag[i]);
    if (want == 0) return kATSUInvalidAttributeTagErr;
    if (iValueSize[i] != want) return kATSUInvalidAttributeSizeErr;
    if (!iValue[i]) return kATSUInvalidAttributeValueErr;
  }
  for (ItemCount i = 0; i < iAttributeCount; ++i) {
    const void* v = iValue[i];
    switch (iTag[i]) {
      case kATSUQDBoldfaceTag:
        // The values are copied as bytes, since the caller's untyped pointer need not be aligned
        // for the type.
        std::memcpy(&iStyle->isBold, v, sizeof(Boolean));
        iStyle->boldSet = true;
        break;
      case kATSUQDItalicTag:
        std::memcpy(&iStyle->isItalic, v, sizeof(Boolean));
        iStyle->italicSet = true;
        break;
      case kATSUQDUnderlineTag:
        std::memcpy(&iStyle->isUnderline, v, sizeof(Boolean));
        iStyle->underlineSet = true;
        break;
      case kATSUFontTag:
        std::memcpy(&iStyle->font, v, sizeof(ATSUFontID));
        iStyle->fontSet = true;
        break;
      case kATSUSizeTag:
        std::memcpy(&iStyle->size, v, sizeof(Fixed));
        iStyle->sizeSet = true;
        break;
      case kATSUColorTag:
        std::memcpy(&iStyle->color, v, sizeof(RGBColor));
        iStyle->colorSet = true;
        break;
      default: break;
    }
  }
  return noErr;
}

OSStatus ATSUGetAttribute(ATSUStyle iStyle, ATSUAttributeTag iTag, ByteCount iExpectedValueSize,
                          ATSUAttributeValuePtr oValue, ByteCount* oActualValueSize) {
  if (!LiveStyle(iStyle)) return kATSUInvalidStyleErr;
  const ByteCount size = SizeOfTag(iTag);
  if (size == 0) return kATSUInvalidAttributeTagErr;
  if (oActualValueSize) *oActualValueSize = size;
  // With a null value pointer the call just reports the size needed, so a caller can ask first and
  // allocate afterwards.
  if (!oValue) return noErr;
  if (iExpectedValueSize < size) return kATSUInvalidAttributeSizeErr;
  bool set = false;
  const void* v = nullptr;
  switch (iTag) {
    case kATSUQDBoldfaceTag:
      set = iStyle->boldSet;
      v = &iStyle->isBold;
      break;
    case kATSUQDItalicTag:
      set = iStyle->italicSet;
      v = &iStyle->isItalic;
      break;
    case kATSUQDUnderlineTag:
      set = iStyle->underlineSet;
      v = &iStyle->isUnderline;
      break;
    case kATSUFontTag:
      set = iStyle->fontSet;
      v = &iStyle->font;
      break;
    case kATSUSizeTag:
      set = iStyle->sizeSet;
      v = &iStyle->size;
      break;
    case kATSUColorTag:
      set = iStyle->colorSet;
      v = &iStyle->color;
      break;
    default: break;
  }
  // The value is copied even if it was not set: the caller then gets the default together with
  // kATSUNotSetErr, which here does not mean that the output is untouched.
  std::memcpy(oValue, v, size);
  return set ? OSStatus(noErr) : kATSUNotSetErr;
}

FMFontFamily FMGetFontFamilyFromName(ConstStr255Param iName) {
  if (!iName || iName[0] == 0) return -1;
  SInt16 family = 0;
  GetFNum(iName, &family);
  if (family != 0) return family;
  // GetFNum answers 0 for an unknown name too: 0 counts only when the name
  // is the system font's own.
  Str255 system;
  GetFontName(systemFont, system);
  if (system[0] == iName[0]) {
    bool same = true;
    for (int i = 1; i <= iName[0]; ++i)
      same = same && std::tolower(system[i]) == std::tolower(iName[i]);
    if (same) return systemFont;
  }
  return -1;
}

OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily iFontFamily, FMFontStyle iStyle,
                                         FMFont* oFont, FMFontStyle* oIntrinsicStyle) {
  Str255 name;
  GetFontName(iFontFamily, name);
  // A negative family or one without a name has no font.
  if (iFontFamily < 0 || name[0] == 0) return kFMInvalidFontFamilyErr;
  const bool isBold = (iStyle & bold) != 0;
  // The family goes above the low byte and bit 0 says bold: family 4 in bold is 0x0401.
  // FamilyOfFont and the text box read it in this form. Only bold is intrinsic; the other styles
  // are left to the drawing.
  if (oFont) *oFont = (FMFont(UInt16(iFontFamily)) << 8) | (isBold ? 1u : 0u);
  if (oIntrinsicStyle) *oIntrinsicStyle = isBold ? FMFontStyle(bold) : 0;
  return noErr;
}

// ---- Text boxes ----

OSStatus TXNDrawUnicodeTextBox(const UniChar iText[], UniCharCount iLen, Rect* ioBox,
                               ATSUStyle iStyle, const TXNTextBoxOptionsData* iOptions) {
  if (!ioBox || (iLen > 0 && !iText)) return paramErr;
  if (iLen > UniCharCount(kTextObjectMaxLength)) return paramErr;
  // A null style is allowed and gives the default attributes, whereas a disposed one is an error.
  if (iStyle && !LiveStyle(iStyle)) return kATSUInvalidStyleErr;
  const TXNTextBoxOptions tags = iOptions ? iOptions->optionTags : 0;
  // One object serves every call: labels are drawn by the thousand, and a
  // fresh object would allocate its containers each time. Only what is
  // set below and what the layout computes from it ever changes in it.
  static OpaqueTXNObject box;
  TextAttrs attrs;
  if (iStyle) {
    if (iStyle->fontSet) {
      Str255 name;
      GetFontName(FamilyOfFont(iStyle->font), name);
      attrs.name = PascalToString(name);
      if (iStyle->font & 1) attrs.face |= bold;
    }
    if (iStyle->sizeSet) attrs.size = iStyle->size;
    if (iStyle->colorSet) attrs.color = iStyle->color;
    if (iStyle->boldSet && iStyle->isBold) attrs.face |= bold;
    if (iStyle->italicSet && iStyle->isItalic) attrs.face |= italic;
    if (iStyle->underlineSet && iStyle->isUnderline) attrs.face |= underline;
  }
  box.text.assign(iText ? iText : u"", iLen);
  box.typing = attrs;
  box.runs.clear();
  if (iLen > 0) box.runs.push_back({SInt32(iLen), attrs});
  box.view = *ioBox;
  box.dest = TXNLongRect{ioBox->top, ioBox->left, ioBox->bottom, ioBox->right};
  box.wwrs = (tags & kTXNDontWrapTextMask) ? kTXNNoAutoWrap : kTXNAutoWrap;
  box.just = kTXNFlushDefault;
  if (tags & kTXNSetFlushnessMask) {
    const Fract f = iOptions->flushness;
    box.just = f >= kATSUEndAlignment      ? kTXNFlushRight
               : f >= kATSUCenterAlignment ? kTXNCenter
                                           : kTXNFlushLeft;
  }
  // The shared box is laid out anew in full, so no line or advance of the previous call remains.
  // The box is static, so two calls must not overlap.
  RelayoutAll(box);
  if (!(tags & kTXNDontDrawTextMask)) {
    GrafPtr port = nullptr;
    GetPort(&port);
    // Without a current port nothing is drawn, but the box is still measured and its bounds
    // returned.
    if (port) {
      ThemeDrawingState state = nullptr;
      const bool haveState = GetThemeDrawingState(&state) == noErr;
      TextMode(srcOr);
      for (size_t li = 0; li < box.lines.size(); ++li) {
        const TextLine& line = box.lines[li];
        if (line.start == line.end) continue;
        // The text is not clipped to the box: lines below its bottom are drawn too, subject to the
        // port's own clip.
        DrawLineText(box, line, LineLeft(box, line), box.dest.top + box.lineTops[li] + line.ascent);
      }
      if (haveState) IgnoreStatus(SetThemeDrawingState(state, true), "the port's state was saved");
    }
  }
  // The box comes back with its top and left unchanged and its size fitted to the text, so a
  // caller can measure first, with drawing turned off, and then place the text.
  if (!(tags & kTXNDontUpdateBoxRectMask)) {
    // The text's bounds: blanks that hang at a line's end show only when
    // underlined, so only then do they count.
    const bool blanksShow = (attrs.face & underline) != 0;
    SInt32 widest = 0;
    for (const TextLine& l : box.lines)
      widest = std::max(widest, blanksShow ? l.width : l.justWidth);
    *ioBox = ClampRect(ioBox->top, ioBox->left, SInt64(ioBox->top) + TextHeight(box),
                       SInt64(ioBox->left) + widest);
  }
  return noErr;
}

// ---- The engine ----

OSStatus TXNInitTextension(const TXNMacOSPreferredFontDescription iDefaultFonts[],
                           ItemCount iCountDefaultFonts, TXNInitOptions) {
  TextEngineState& e = TheEngine();
  if (e.ready) return kTXNAlreadyInitializedErr;
  e.defaults = TextAttrs{};
  if (iDefaultFonts && iCountDefaultFonts > 0) {
    Str255 name;
    GetFontName(SInt16(iDefaultFonts[0].fontID), name);
    e.defaults.name = PascalToString(name);
    if (iDefaultFonts[0].pointSize > 0) e.defaults.size = iDefaultFonts[0].pointSize;
    if (iDefaultFonts[0].fontStyle != kTXNDefaultFontStyle)
      e.defaults.face = iDefaultFonts[0].fontStyle;
  } else {
    Str255 name;
    GetFontName(applicationFont, name);
    e.defaults.name = PascalToString(name);
  }
  e.ready = true;
  return noErr;
}

// Marks the engine as stopped and nothing more: objects stay alive and usable until they are
// deleted one by one.
void TXNTerminateTextension() { TheEngine().ready = false; }

OSStatus TXNNewObject(const void* iFileSpec, WindowRef iWindow, const Rect* iFrame,
                      TXNFrameOptions iFrameOptions, TXNFrameType, TXNFileType,
                      TXNPermanentTextEncodingType, TXNObject* oTXNObject, TXNFrameID* oTXNFrameID,
                      TXNObjectRefcon iRefCon) {
  if (!oTXNObject) return paramErr;
  *oTXNObject = nullptr;
  if (iFileSpec || !iFrame) return paramErr;
  TextEngineState& e = TheEngine();
  if (!e.ready) {
    // An engine nobody started works on its defaults.
    Str255 name;
    GetFontName(applicationFont, name);
    e.defaults = TextAttrs{};
    e.defaults.name = PascalToString(name);
  }
  auto* o = new OpaqueTXNObject;
  o->typing = e.defaults;
  o->window = iWindow;
  o->refCon = iRefCon;
  o->options = iFrameOptions;
  o->singleLine = (iFrameOptions & kTXNSingleLineOnlyMask) != 0;
  o->iopv = (iFrameOptions & kTXNReadOnlyMask) ? kTXNReadOnly : kTXNReadWrite;
  o->view = *iFrame;
  o->dest = TXNLongRect{iFrame->top, iFrame->left, iFrame->bottom, iFrame->right};
  o->frameID = e.nextFrameID++;
  // Registered before it is handed out; the other calls refuse an object that is not in this list.
  e.objects.push_back(o);
  // Even an empty text needs this, as it creates the one empty line that the caret functions
  // index.
  RelayoutAll(*o);
  *oTXNObject = o;
  if (oTXNFrameID) *oTXNFrameID = o->frameID;
  return noErr;
}

void TXNDeleteObject(TXNObject iTXNObject) {
  if (!LiveObject(iTXNObject)) return;
  auto& all = TheEngine().objects;
  // Taken out of the registry before it is deleted, so the list does not hold a pointer to freed
  // memory.
  all.erase(std::find(all.begin(), all.end(), iTXNObject));
  delete iTXNObject;
}

OSStatus TXNActivate(TXNObject iTXNObject, TXNFrameID, TXNScrollBarState) {
  if (!LiveObject(iTXNObject)) return paramErr;
  iTXNObject->active = true;
  RedrawObject(*iTXNObject);
  return noErr;
}

void TXNFocus(TXNObject iTXNObject, Boolean iBecomingFocused) {
  if (!LiveObject(iTXNObject)) return;
  iTXNObject->focused = iBecomingFocused;
  // Losing focus leaves the number alone. If several objects of a window are marked focused,
  // TXNGetFocusedObject picks the one with the highest number.
  if (iBecomingFocused) iTXNObject->focusSerial = ++TheEngine().focusSerial;
  RedrawObject(*iTXNObject);
}

OSStatus TXNSetTXNObjectControls(TXNObject iTXNObject, Boolean iClearAll, ItemCount iControlCount,
                                 const TXNControlTag iControlTags[],
                                 const TXNControlData iControlData[]) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  if (iControlCount > 0 && (!iControlTags || !iControlData)) return paramErr;
  Obj& o = *iTXNObject;
  // Remembered so that an object just made visible is drawn even if nothing else about it changed.
  const bool wasVisible = o.visb != 0;
  bool relayout = false, redraw = false;
  // The reset comes before the tags are read, so controls given in the same call end up on top of
  // the defaults.
  if (iClearAll) {
    relayout = o.wwrs != kTXNAutoWrap || o.just != kTXNFlushDefault;
    o.iopv = kTXNReadWrite;
    o.slst = 1;
    o.lndr = 0;
    o.just = kTXNFlushDefault;
    o.wwrs = kTXNAutoWrap;
    o.visb = 1;
    o.dsln = 0;
    o.kbsy = 0;
    redraw = true;
  }
  for (ItemCount i = 0; i < iControlCount; ++i) {
    const UInt32 v = iControlData[i].uValue;
    switch (iControlTags[i]) {
      case kTXNIOPrivilegesTag: o.iopv = v ? kTXNReadOnly : kTXNReadWrite; break;
      case kTXNSelectionStateTag:
        redraw |= o.slst != v;
        o.slst = v;
        break;
      case kTXNLineDirectionTag: o.lndr = v ? kTXNRightToLeft : kTXNLeftToRight; break;
      case kTXNJustificationTag:
        // Alignment is worked out from the line widths when drawing, so a change needs a redraw
        // but no new line breaks.
        redraw |= o.just != SInt32(v);
        o.just = SInt32(v);
        break;
      case kTXNWordWrapStateTag:
        // The caller's value is a flag: nonzero turns wrapping off. The stored constant is
        // compared, so setting the same state again causes no layout.
        relayout |= o.wwrs != (v ? kTXNNoAutoWrap : kTXNAutoWrap);
        o.wwrs = v ? kTXNNoAutoWrap : kTXNAutoWrap;
        break;
      case kTXNVisibilityTag: o.visb = v ? 1 : 0; break;
      case kTXNDrawSelectionWhenInactiveTag:
        redraw |= o.dsln != v;
        o.dsln = v;
        break;
      case kTXNNoKeyboardSyncTag: o.kbsy = v; break;
      default: return paramErr;
    }
  }
  if (relayout) RelayoutAll(o);
  // Hiding an object does not erase what is on the screen; that is left to whoever draws over the
  // place.
  if ((o.visb && !wasVisible) || (o.visb && (redraw || relayout))) RedrawObject(o);
  return noErr;
}

OSStatus TXNGetTXNObjectControls(TXNObject iTXNObject, ItemCount iControlCount,
                                 const TXNControlTag iControlTags[],
                                 TXNControlData oControlData[]) {
  if (!LiveObject(iTXNObject)) return paramErr;
  if (iControlCount > 0 && (!iControlTags || !oControlData)) return paramErr;
  const Obj& o = *iTXNObject;
  for (ItemCount i = 0; i < iControlCount; ++i) {
    UInt32 v = 0;
    switch (iControlTags[i]) {
      case kTXNIOPrivilegesTag: v = o.iopv; break;
      case kTXNSelectionStateTag: v = o.slst; break;
      case kTXNLineDirectionTag: v = o.lndr; break;
      case kTXNJustificationTag: v = UInt32(o.just); break;
      case kTXNWordWrapStateTag: v = o.wwrs; break;
      case kTXNVisibilityTag: v = o.visb; break;
      case kTXNDrawSelectionWhenInactiveTag: v = o.dsln; break;
      case kTXNNoKeyboardSyncTag: v = o.kbsy; break;
      default: return paramErr;
    }
    oControlData[i].uValue = v;
  }
  return noErr;
}

OSStatus TXNEchoMode(TXNObject iTXNObject, UniChar iEchoCharacter, TextEncoding, Boolean iOn) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  o.echo = iOn;
  o.echoChar = iEchoCharacter;
  // Echo mode replaces the width of each visible character with the echo character's, so all
  // advances and line breaks are made again.
  RelayoutAll(o);
  RedrawObject(o);
  return noErr;
}

OSStatus TXNSetData(TXNObject iTXNObject, TXNDataType iDataType, const void* iDataPtr,
                    ByteCount iDataSize, TXNOffset iStartOffset, TXNOffset iEndOffset) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  std::u16string text;
  OSStatus err = noErr;
  // The data is checked before the read-only state, so bad data is reported as such even for a
  // read-only object.
  if (!DecodeData(iDataType, iDataPtr, iDataSize, &text, &err)) return err;
  if (ReadOnly(o)) return permErr;
  SInt32 start = 0, end = 0;
  RangeOf(o, iStartOffset, iEndOffset, &start, &end);
  // The length is computed in 64 bits as it would be after the replacement, so a full text can
  // still have a part exchanged for one of the same size.
  if (SInt64(TextLength(o)) - (end - start) + SInt64(text.size()) > kTextObjectMaxLength)
    return memFullErr;
  SetTextOver(o, start, end, std::move(text), kTXNSetDataAction);
  RedrawObject(o);
  return noErr;
}

OSStatus TXNGetDataEncoded(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset,
                           Handle* oDataHandle, TXNDataType iEncoding) {
  if (!oDataHandle) return paramErr;
  *oDataHandle = nullptr;
  if (!LiveObject(iTXNObject)) return paramErr;
  if (iEncoding != kTXNUnicodeTextData && iEncoding != kTXNTextData)
    return kTXNDataTypeNotAllowedErr;
  const Obj& o = *iTXNObject;
  SInt32 start = 0, end = 0;
  RangeOf(o, iStartOffset, iEndOffset, &start, &end);
  const SInt64 units = end - start;
  const SInt64 bytes = iEncoding == kTXNUnicodeTextData ? units * 2 : units;
  // A Size holds 31 bits plus the sign, hence the limit in bytes and not in characters.
  if (bytes > 0x7FFFFFFF) return memFullErr;
  Handle h = NewHandle(Size(bytes));
  if (!h) return memFullErr;
  if (iEncoding == kTXNUnicodeTextData) {
    if (bytes > 0) std::memcpy(*h, o.text.data() + start, size_t(bytes));
  } else {
    for (SInt64 i = 0; i < units; ++i) (*h)[i] = char(ByteOf(o.text[size_t(start + i)]));
  }
  *oDataHandle = h;
  return noErr;
}

// The size is in bytes of UTF-16, two per unit: "abc" gives 6. A dead object gives 0, the same as
// an empty one.
ByteCount TXNDataSize(TXNObject iTXNObject) {
  return LiveObject(iTXNObject) ? ByteCount(iTXNObject->text.size()) * 2 : 0;
}

void TXNGetSelection(TXNObject iTXNObject, TXNOffset* oStartOffset, TXNOffset* oEndOffset) {
  const bool live = LiveObject(iTXNObject);
  if (oStartOffset) *oStartOffset = live ? TXNOffset(iTXNObject->selStart) : 0;
  if (oEndOffset) *oEndOffset = live ? TXNOffset(iTXNObject->selEnd) : 0;
}

OSStatus TXNSetSelection(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset) {
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  const SInt32 start = PinOffset(o, iStartOffset), end = PinOffset(o, iEndOffset);
  // Setting the selection to where it already is does not end the typing stretch; a real move
  // does, so later typing becomes a separate undo step.
  if (start != o.selStart || end != o.selEnd) o.typingOpen = false;
  SelectRange(o, start, end);
  RedrawObject(o);
  return noErr;
}

void TXNSelectAll(TXNObject iTXNObject) {
  IgnoreStatus(TXNSetSelection(iTXNObject, 0, kTXNEndOffset), "a dead object has no selection");
}

void TXNShowSelection(TXNObject iTXNObject, Boolean iShowEnd) {
  if (!LiveObject(iTXNObject)) return;
  Obj& o = *iTXNObject;
  ShowOffset(o, iShowEnd ? o.selEnd : o.selStart);
  RedrawObject(o);
}

OSStatus TXNCut(TXNObject iTXNObject) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  if (ReadOnly(o)) return permErr;
  // The copy comes before the deletion: if the clipboard cannot take the text, the text stays in
  // the object.
  if (OSStatus err = PutOnScrap(o); err != noErr) return err;
  if (o.selStart == o.selEnd) return noErr;
  ReplaceText(o, o.selStart, o.selEnd, TextContent{}, kTXNCutAction);
  RedrawObject(o);
  return noErr;
}

OSStatus TXNCopy(TXNObject iTXNObject) {
  if (!LiveObject(iTXNObject)) return paramErr;
  return PutOnScrap(*iTXNObject);
}

OSStatus TXNPaste(TXNObject iTXNObject) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  if (ReadOnly(o)) return permErr;
  std::u16string text;
  if (OSStatus err = TextOnScrap(&text); err != noErr) return err;
  if (SInt64(TextLength(o)) + SInt64(text.size()) > kTextObjectMaxLength) return memFullErr;
  SetTextOver(o, o.selStart, o.selEnd, std::move(text), kTXNPasteAction);
  RedrawObject(o);
  return noErr;
}

OSStatus TXNClear(TXNObject iTXNObject) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  if (ReadOnly(o)) return permErr;
  if (o.selStart == o.selEnd) return noErr;
  ReplaceText(o, o.selStart, o.selEnd, TextContent{}, kTXNClearAction);
  RedrawObject(o);
  return noErr;
}

Boolean TXNIsScrapPastable() {
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) != noErr) return false;
  Size size = 0;
  return GetScrapFlavorSize(scrap, kTXNUnicodeTextData, &size) == noErr ||
         GetScrapFlavorSize(scrap, kTXNTextData, &size) == noErr;
}

void TXNUndo(TXNObject iTXNObject) {
  CountChange();
  if (!LiveObject(iTXNObject)) return;
  Obj& o = *iTXNObject;
  if (ReadOnly(o) || o.undoDone == 0) return;
  // The counter is lowered first, so this step becomes the first one that can be redone. The
  // reference stays valid because SwapText does not touch the history.
  const TextUndoStep& step = o.undo[--o.undoDone];
  SwapText(o, step.start, step.start + SInt32(step.after.text.size()), step.before);
  ForgetTyping(o);
  // Selects the text that came back, or leaves a caret when the step had replaced nothing.
  SelectRange(o, step.start, step.start + SInt32(step.before.text.size()));
  RedrawObject(o);
}

void TXNRedo(TXNObject iTXNObject) {
  CountChange();
  if (!LiveObject(iTXNObject)) return;
  Obj& o = *iTXNObject;
  if (ReadOnly(o) || o.undoDone >= o.undo.size()) return;
  // The mirror of undo: the step at undoDone is the next to redo, and raising the counter makes it
  // the next to undo.
  const TextUndoStep& step = o.undo[o.undoDone++];
  SwapText(o, step.start, step.start + SInt32(step.before.text.size()), step.after);
  ForgetTyping(o);
  SelectRange(o, step.start, step.start + SInt32(step.after.text.size()));
  RedrawObject(o);
}

Boolean TXNCanUndo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey) {
  if (!LiveObject(iTXNObject) || ReadOnly(*iTXNObject) || iTXNObject->undoDone == 0) return false;
  if (oTXNActionKey) *oTXNActionKey = iTXNObject->undo[iTXNObject->undoDone - 1].action;
  return true;
}

Boolean TXNCanRedo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey) {
  if (!LiveObject(iTXNObject) || ReadOnly(*iTXNObject) ||
      iTXNObject->undoDone >= iTXNObject->undo.size())
    return false;
  if (oTXNActionKey) *oTXNActionKey = iTXNObject->undo[iTXNObject->undoDone].action;
  return true;
}

// Handles a click and the drag that follows, returning after the button is up. A double click
// selects by words, and Shift extends from the existing anchor. The current port is changed for
// the coordinate conversion and restored at the end.
void TXNClick(TXNObject iTXNObject, const EventRecord* iEvent) {
  if (!LiveObject(iTXNObject) || !iEvent) return;
  Obj& o = *iTXNObject;
  if (!o.slst) return;
  o.typingOpen = false;
  // The event's point is global, as the tracking below reads the mouse.
  CGrafPtr port = PortOf(o);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (port) SetPort(port);
  Point at = iEvent->where;
  GlobalToLocal(&at);
  const bool extend = (iEvent->modifiers & shiftKey) != 0;
  // A second click counts as double if it comes within the system's double-click time and at most
  // 4 pixels away in each direction.
  const bool doubleClick = o.lastClickValid && iEvent->when - o.lastClickTime <= GetDblTime() &&
                           std::abs(at.h - o.lastClick.h) <= 4 &&
                           std::abs(at.v - o.lastClick.v) <= 4;
  // After a double click the record is void, so a third quick click starts a new pair and is
  // treated as a single one.
  o.lastClickValid = !doubleClick;
  o.lastClickTime = iEvent->when;
  o.lastClick = at;
  const SInt32 offset = OffsetAt(o, at.h, at.v);
  // What the drag extends from: the anchor (a word on a double click).
  SInt32 anchorStart = offset, anchorEnd = offset;
  if (doubleClick) {
    platform::UnicodeBreaks breaks(o.text.data(), TextLength(o));
    breaks.WordAround(offset, &anchorStart, &anchorEnd);
  } else if (extend) {
    // A double click takes precedence over Shift. Without either, both ends of the anchor stay at
    // the clicked offset.
    anchorStart = anchorEnd = o.anchor;
  }
  // The selection runs from the anchor to the mouse, by whole words after
  // a double click.
  auto extendTo = [&](SInt32 to) {
    SInt32 from = to, upTo = to;
    if (doubleClick) {
      platform::UnicodeBreaks breaks(o.text.data(), TextLength(o));
      breaks.WordAround(to, &from, &upTo);
    }
    SelectRange(o, std::min(anchorStart, from), std::max(anchorEnd, upTo));
    // When the mouse goes before the anchor, the fixed end is the anchor's far end, so the word
    // first selected stays selected and a later Shift with an arrow extends in the right
    // direction.
    o.anchor = to < anchorStart ? anchorEnd : anchorStart;
  };
  extendTo(offset);
  RedrawObject(o);
  // Follow the mouse while the button stays down.
  if (port) SetPort(port);
  // The mouse is read in global coordinates and converted in the object's port at each pass,
  // because the window's port was made current above.
  while (Button()) {
    Point mouse{0, 0};
    GetGlobalMouse(&mouse);
    GlobalToLocal(&mouse);
    extendTo(OffsetAt(o, mouse.h, mouse.v));
    RedrawObject(o);
  }
  SetPort(saved);
}

void TXNAdjustCursor(TXNObject, RgnHandle) {}

void TXNKeyDown(TXNObject iTXNObject, const EventRecord* iEvent) {
  if (!iEvent) return;
  // The character code is the low byte of the message, in Mac Roman, and is converted so that keys
  // and input methods share one path.
  const UniChar c = MacRomanToUnicode(UInt8(iEvent->message & charCodeMask));
  platform::TXNTypeCharacters(iTXNObject, &c, 1, iEvent->modifiers);
}

void TXNDraw(TXNObject iTXNObject, GWorldPtr iDrawPort) {
  if (!LiveObject(iTXNObject)) return;
  DrawInto(*iTXNObject, iDrawPort ? iDrawPort : PortOf(*iTXNObject));
}

OSStatus TXNScroll(TXNObject iTXNObject, TXNScrollUnit iVerticalScrollUnit,
                   TXNScrollUnit iHorizontalScrollUnit, SInt32* ioVerticalDelta,
                   SInt32* ioHorizontalDelta) {
  // The deltas come in in the units named by the caller and go out as the pixels actually moved,
  // which are fewer when an end of the text is reached.
  CountChange();
  if (!LiveObject(iTXNObject) || !ioVerticalDelta || !ioHorizontalDelta) return paramErr;
  Obj& o = *iTXNObject;
  auto pixels = [&](TXNScrollUnit unit, SInt32 delta, bool vertical) -> SInt64 {
    switch (unit) {
      case kTXNScrollUnitsInPixels: return delta;
      case kTXNScrollUnitsInLines: {
        // The line at the top of the view sets the pixel size of a line step, since lines may
        // differ in height.
        const SInt32 top = o.view.top - o.dest.top;
        size_t li = 0;
        while (li + 1 < o.lines.size() && o.lineTops[li + 1] <= top) ++li;
        return SInt64(delta) * (vertical ? o.lines[li].Height() : o.lines[li].Height());
      }
      case kTXNScrollUnitsInViewRects:
        return SInt64(delta) * (vertical ? o.view.bottom - o.view.top : o.view.right - o.view.left);
      default: return 0;
    }
  };
  const SInt64 dv = pixels(iVerticalScrollUnit, *ioVerticalDelta, true);
  const SInt64 dh = pixels(iHorizontalScrollUnit, *ioHorizontalDelta, false);
  SInt32 didV = 0, didH = 0;
  // The products are formed in 64 bits and limited before they are narrowed, so a huge request
  // ends at the scroll limit and does not change sign.
  ScrollBy(o, SInt32(std::clamp<SInt64>(dv, -kTextObjectMaxLength, kTextObjectMaxLength)),
           SInt32(std::clamp<SInt64>(dh, -kTextObjectMaxLength, kTextObjectMaxLength)), &didV,
           &didH);
  *ioVerticalDelta = didV;
  *ioHorizontalDelta = didH;
  if (didV || didH) RedrawObject(o);
  return noErr;
}

OSStatus TXNGetRectBounds(TXNObject iTXNObject, Rect* oViewRect, TXNLongRect* oDestinationRect,
                          TXNLongRect* oTextRect) {
  if (!LiveObject(iTXNObject)) return paramErr;
  const Obj& o = *iTXNObject;
  if (oViewRect) *oViewRect = o.view;
  if (oDestinationRect) *oDestinationRect = o.dest;
  if (oTextRect) {
    SInt32 left = o.dest.left, right = o.dest.left;
    bool any = false;
    for (const TextLine& l : o.lines) {
      // Empty lines have no horizontal extent and would draw the bounds to the margin, so they are
      // left out. They still count in the height. A text of empty lines alone gives a rectangle of
      // no width.
      if (l.start == l.end) continue;
      const SInt32 x = LineLeft(o, l);
      left = any ? std::min(left, x) : x;
      right = any ? std::max(right, x + l.justWidth) : x + l.justWidth;
      any = true;
    }
    *oTextRect = TXNLongRect{o.dest.top, left, o.dest.top + TextHeight(o), right};
  }
  return noErr;
}

OSStatus TXNSetRectBounds(TXNObject iTXNObject, const Rect* iViewRect,
                          const TXNLongRect* iDestinationRect, Boolean iUpdate) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  Obj& o = *iTXNObject;
  const SInt32 oldWidth = WrapWidth(o);
  if (iViewRect) o.view = *iViewRect;
  if (iDestinationRect) o.dest = *iDestinationRect;
  // Only the width decides the line breaks; moving the rectangle or changing its height needs no
  // layout. The characters' widths are unchanged, so Relayout is enough and nothing is measured
  // again.
  if (WrapWidth(o) != oldWidth) Relayout(o, 0, -1, TextLength(o));
  if (iUpdate) RedrawObject(o);
  return noErr;
}

void TXNGetViewRect(TXNObject iTXNObject, Rect* oViewRect) {
  if (!oViewRect) return;
  *oViewRect = LiveObject(iTXNObject) ? iTXNObject->view : Rect{0, 0, 0, 0};
}

OSStatus TXNGetLineCount(TXNObject iTXNObject, ItemCount* oLineTotal) {
  if (!LiveObject(iTXNObject) || !oLineTotal) return paramErr;
  *oLineTotal = iTXNObject->lines.size();
  return noErr;
}

OSStatus TXNGetLineMetrics(TXNObject iTXNObject, UInt32 iLineNumber, Fixed* oLineWidth,
                           Fixed* oLineHeight) {
  if (!LiveObject(iTXNObject)) return paramErr;
  const Obj& o = *iTXNObject;
  if (iLineNumber >= o.lines.size()) return kTXNOutsideOfLineErr;
  const TextLine& l = o.lines[iLineNumber];
  // Fixed has room for whole numbers up to 32767, so a longer line, possible without wrapping, is
  // reported as that wide.
  if (oLineWidth) *oLineWidth = Fixed(std::min<SInt64>(l.width, 32767) << 16);
  if (oLineHeight) *oLineHeight = Fixed(std::min<SInt64>(l.Height(), 32767) << 16);
  return noErr;
}

// Measures and lays out everything again but does not redraw, so the caller decides when the
// result appears.
OSStatus TXNRecalcTextLayout(TXNObject iTXNObject) {
  if (!LiveObject(iTXNObject)) return paramErr;
  RelayoutAll(*iTXNObject);
  return noErr;
}

OSStatus TXNOffsetToPoint(TXNObject iTXNObject, TXNOffset iOffset, Point* oPoint) {
  if (!LiveObject(iTXNObject) || !oPoint) return paramErr;
  SInt32 h = 0, v = 0;
  // The vertical value is the top of the line, not its baseline, in the local coordinates of the
  // object's port.
  PointOf(*iTXNObject, PinOffset(*iTXNObject, iOffset), &h, &v);
  *oPoint = Point{platform::PinCoordinate(v), platform::PinCoordinate(h)};
  return noErr;
}

OSStatus TXNPointToOffset(TXNObject iTXNObject, Point iPoint, TXNOffset* oOffset) {
  if (!LiveObject(iTXNObject) || !oOffset) return paramErr;
  *oOffset = TXNOffset(OffsetAt(*iTXNObject, iPoint.h, iPoint.v));
  return noErr;
}

OSStatus TXNSetTypeAttributes(TXNObject iTXNObject, ItemCount iAttrCount,
                              const TXNTypeAttributes iAttributes[], TXNOffset iStartOffset,
                              TXNOffset iEndOffset) {
  CountChange();
  if (!LiveObject(iTXNObject)) return paramErr;
  if (iAttrCount > 0 && !iAttributes) return paramErr;
  Obj& o = *iTXNObject;
  {
    // The attributes are first tried on a scratch copy. One that is not accepted fails the whole
    // call before the text, the caret attributes or the history change, which is why later results
    // of ApplyAttribute are not looked at.
    TextAttrs probe;
    for (ItemCount i = 0; i < iAttrCount; ++i)
      if (!ApplyAttribute(probe, iAttributes[i])) return kTXNAttributeTagInvalidForRunErr;
  }
  if (ReadOnly(o)) return permErr;
  SInt32 start = 0, end = 0;
  RangeOf(o, iStartOffset, iEndOffset, &start, &end);
  if (o.options & kTXNMonostyledTextMask) {
    // One style for the whole text, whatever range was asked.
    start = 0;
    end = TextLength(o);
  }
  // An empty range changes no text, so it leaves no undo step.
  if (start == end) {
    // An empty range: the attributes the next character typed here takes.
    TextAttrs attrs = InsertionAttrs(o, start, end);
    for (ItemCount i = 0; i < iAttrCount; ++i) ApplyAttribute(attrs, iAttributes[i]);
    o.caretAttrs = attrs;
    if (o.runs.empty()) {
      // The empty text's one line is as high as what will be typed.
      o.typing = attrs;
      RelayoutAll(o);
    }
    o.caretAttrsSet = true;
    o.caretAttrsAt = start;
    return noErr;
  }
  // The runs are edited in a copy and swapped in with the same text, so undo of a style change
  // works like undo of any other change, and the changed characters are measured and laid out
  // again.
  TextContent with = ContentOf(o, start, end);
  for (TextRun& r : with.runs)
    for (ItemCount i = 0; i < iAttrCount; ++i) ApplyAttribute(r.attrs, iAttributes[i]);
  CoalesceRuns(with.runs);
  const SInt32 selStart = o.selStart, selEnd = o.selEnd;
  TextUndoStep step;
  step.action = kTXNChangeStyleAction;
  step.start = start;
  step.before = ContentOf(o, start, end);
  SwapText(o, start, end, with);
  step.after = std::move(with);
  RecordStep(o, std::move(step));
  o.typingOpen = false;
  // The text keeps its length, so the earlier selection still fits and is set again as it was.
  SelectRange(o, selStart, selEnd);
  RedrawObject(o);
  return noErr;
}

OSStatus TXNGetContinuousTypeAttributes(TXNObject iTXNObject, TXNContinuousFlags* oContinuousFlags,
                                        ItemCount iCount, TXNTypeAttributes ioTypeAttributes[]) {
  if (!LiveObject(iTXNObject)) return paramErr;
  return ReadAttributes(*iTXNObject, iTXNObject->selStart, iTXNObject->selEnd, oContinuousFlags,
                        iCount, ioTypeAttributes);
}

OSStatus TXNSetBackground(TXNObject iTXNObject, const TXNBackground* iBackgroundInfo) {
  CountChange();
  if (!LiveObject(iTXNObject) || !iBackgroundInfo) return paramErr;
  if (iBackgroundInfo->bgType != kTXNBackgroundTypeRGB) return paramErr;
  iTXNObject->background = iBackgroundInfo->color;
  RedrawObject(*iTXNObject);
  return noErr;
}

namespace platform {

// The same answer as for the selection, but for a given range, so a caller need not move the
// user's selection to ask.
OSStatus TXNGetContinuousTypeAttributesInRange(TXNObject object, TXNOffset start, TXNOffset end,
                                               TXNContinuousFlags* oContinuousFlags,
                                               ItemCount count, TXNTypeAttributes ioAttributes[]) {
  if (!LiveObject(object)) return paramErr;
  SInt32 s = 0, e = 0;
  RangeOf(*object, start, end, &s, &e);
  return ReadAttributes(*object, s, e, oContinuousFlags, count, ioAttributes);
}

// The common path for keys and input methods. Ordinary characters are collected and inserted
// together, which costs one layout per stretch; arrows and deletions first flush what is pending,
// so the effects come in the order of the keys.
void TXNTypeCharacters(TXNObject object, const UniChar* chars, UniCharCount count,
                       UInt16 modifiers) {
  if (!LiveObject(object) || (count > 0 && !chars)) return;
  Obj& o = *object;
  std::u16string pending;
  auto flush = [&] {
    if (!pending.empty()) TypeText(o, pending);
    pending.clear();
  };
  for (UniCharCount i = 0; i < count; ++i) {
    const UniChar c = chars[i];
    // Arrows are handled before the read-only test, so the caret and the selection can be moved in
    // a read-only text.
    if (c >= 28 && c <= 31) {
      flush();
      if (o.text.empty()) continue;
      o.typingOpen = false;
      MoveCaret(o, c, (modifiers & shiftKey) != 0);
      // The end that moved is brought into view, which is the start when a selection grows to the
      // left.
      ShowOffset(o, o.selStart == o.anchor ? o.selEnd : o.selStart);
      continue;
    }
    if (ReadOnly(o)) continue;
    if (c == 8 || c == 127) {
      // For "a", "b" and backspace, "ab" must be in the text before the deletion looks at it. The
      // break finder below is also made after this flush, because inserting may move the text's
      // buffer.
      flush();
      if (o.selStart != o.selEnd) {
        DeleteRange(o, o.selStart, o.selEnd);
      } else {
        UnicodeBreaks breaks(o.text.data(), TextLength(o));
        if (c == 8 && o.selStart > 0)
          DeleteRange(o, breaks.PreviousCharacter(o.selStart), o.selStart);
        if (c == 127 && o.selEnd < TextLength(o))
          DeleteRange(o, o.selEnd, breaks.NextCharacter(o.selEnd));
      }
      continue;
    }
    // Return and the other hard breaks are dropped in a single-line object, so typing cannot give
    // it a second line.
    if (o.singleLine && IsHardLineBreak(c)) continue;
    // The other control characters are keys (Escape, Home, End, the page
    // keys, Enter, the function keys), never text.
    if (c < 0x20 && c != 9 && !IsHardLineBreak(c)) continue;
    pending.push_back(c);
  }
  flush();
  ShowOffset(o, o.selEnd);
  RedrawObject(o);
}

// Takes the state of an input method: the first fixedLength units are final and are typed, the
// rest are kept aside and do not enter the text. With 5 units and a fixed length of 3, three are
// typed and two kept. A negative length confirms them all.
void TXNUpdateActiveInputArea(TXNObject object, const UniChar* chars, UniCharCount count,
                              SInt32 fixedLength) {
  if (!LiveObject(object) || (count > 0 && !chars)) return;
  Obj& o = *object;
  const UniCharCount confirmed =
      fixedLength < 0 ? count : std::min<UniCharCount>(UniCharCount(fixedLength), count);
  // Replaced in full at each call, so an area that is confirmed or cancelled empties the record.
  o.inputArea.assign(chars + confirmed, count - confirmed);
  if (confirmed > 0) TXNTypeCharacters(object, chars, confirmed, 0);
}

WindowRef TXNGetWindow(TXNObject object) { return LiveObject(object) ? object->window : nullptr; }

TXNObjectRefcon TXNGetRefCon(TXNObject object) {
  return LiveObject(object) ? object->refCon : nullptr;
}

// Focus is kept per object and not cleared in others, so among several marked objects of the
// window the one focused last is chosen.
TXNObject TXNGetFocusedObject(WindowRef window) {
  if (!window) return nullptr;
  TXNObject best = nullptr;
  for (TXNObject o : TheEngine().objects)
    if (o->window == window && o->focused && (!best || o->focusSerial > best->focusSerial))
      best = o;
  return best;
}

// The hooks through which this code reaches windows. Until windowPort is set, PortOf returns null
// and objects do not draw by themselves, though TXNDraw with a port given still works.
TextObjectWindowHooks& TextObjectWindows() {
  static TextObjectWindowHooks hooks;
  return hooks;
}

}  // namespace platform

namespace platform::sim {

// Puts the engine back to its unstarted state with the counters at 0 and an empty measure cache.
// Objects that still exist, the focus order and the frame numbers are left as they are, so objects
// must be deleted separately.
void ResetTextObjects() {
  TextEngineState& e = TheEngine();
  e.ready = false;
  e.defaults = TextAttrs{};
  e.changeCalls = 0;
  e.draws = 0;
  e.measures.clear();
}

// Counts calls, not effects: a refused call or one that changed nothing is included.
UInt64 TextObjectChangeCalls() { return TheEngine().changeCalls; }

// Counts passes of DrawInto that had a port and a visible object. Text boxes are drawn by another
// path and do not count.
UInt64 TextObjectDraws() { return TheEngine().draws; }

}  // namespace platform::sim
