// The styled half of TextEdit (TextEdit.h): the runs of a styled record,
// the style calls, the style scrap and its place beside the TextEdit scrap.
//
// Every change of runs goes through one list of (start, style) pairs, which
// Store normalises back into the record: empty runs go, neighbours of one
// style join, and the style table is rebuilt with its reference counts. The
// line layout of TextEdit.cpp measures and draws through StyledWidth and
// DrawRuns.
#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/TextEditInternal.h"
#include "platform/draw/TextMetrics.h"

namespace {

constexpr OSType kStyleFlavor = 0x7374796C;  // 'styl'

// The style scrap kept with the TextEdit scrap's text; null when it has none.
Handle gScrapStyles = nullptr;

// A run in editable form: its style holds from start up to the next run's start, or to the text's
// end for the last one. It carries a copy of the style, so an edit need not care about table
// indexes or counts until Store.
struct Run {
  SInt32 start;
  STElement style;
};

// Height, ascent and the reference count are left out: Measure derives the first two from font,
// size and face, and Store rebuilds the count.
bool SameStyle(const STElement& a, const STElement& b) {
  return a.stFont == b.stFont && a.stFace == b.stFace && a.stSize == b.stSize &&
         a.stColor.red == b.stColor.red && a.stColor.green == b.stColor.green &&
         a.stColor.blue == b.stColor.blue;
}

// Height and ascent from the style's font.
void Measure(STElement& e) {
  // Has to run after a change of font, size or face, since the line heights are taken from these
  // stored values and not from the font.
  FontInfo info{};
  platform::FontMetricsFor(e.stFont, e.stSize, e.stFace, &info);
  e.stHeight = SInt16(info.ascent + info.descent + info.leading);
  e.stAscent = info.ascent;
}

STElement FromTextStyle(const TextStyle& s) {
  STElement e;
  e.stFont = s.tsFont;
  e.stFace = s.tsFace;
  e.stSize = s.tsSize;
  e.stColor = s.tsColor;
  Measure(e);
  return e;
}

TextStyle ToTextStyle(const STElement& e) {
  TextStyle s;
  s.tsFont = e.stFont;
  s.tsFace = e.stFace;
  s.tsSize = e.stSize;
  s.tsColor = e.stColor;
  return s;
}

std::vector<Run> Runs(const TEStyleRec& rec) {
  std::vector<Run> runs;
  // Reads nRuns entries, which leaves out the end mark; Store adds a new one.
  for (SInt16 i = 0; i < rec.nRuns; ++i)
    runs.push_back(
        Run{rec.runs[size_t(i)].startChar, rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)]});
  return runs;
}

// Writes the runs back over a text of length bytes.
void Store(TERec& te, std::vector<Run> runs) {
  TEStyleRec& rec = *te.styleRec;
  // teLength must already be the new length: the starts are clamped to it and the end mark is set
  // just past it.
  const SInt32 length = te.teLength;
  // The sort is stable because order decides between runs with the same start: each but the last
  // of them is then empty and goes, so the later entry in the list wins.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const Run& a, const Run& b) { return a.start < b.start; });
  std::vector<Run> kept;
  for (size_t i = 0; i < runs.size(); ++i) {
    const SInt32 start = std::clamp<SInt32>(runs[i].start, 0, length);
    const SInt32 end =
        i + 1 < runs.size() ? std::clamp<SInt32>(runs[i + 1].start, 0, length) : length;
    // An empty run goes, but an empty text keeps the style of its last run.
    if (end <= start && !(length == 0 && i + 1 == runs.size())) continue;
    // Skipping a run is enough to join it, as a kept run reaches to the next kept start: 0 A, 3 A,
    // 5 B becomes 0 A, 5 B.
    if (!kept.empty() && SameStyle(kept.back().style, runs[i].style)) continue;
    kept.push_back(Run{start, runs[i].style});
  }
  if (kept.empty()) kept.push_back(Run{0, rec.styleTab.empty() ? STElement{} : rec.styleTab[0]});
  // The first run has to start at 0 so that every offset of the text lies in a run; RunAt and
  // SplitAt rely on it.
  kept.front().start = 0;
  rec.styleTab.clear();
  rec.runs.clear();
  for (const Run& run : kept) {
    size_t index = 0;
    while (index < rec.styleTab.size() && !SameStyle(rec.styleTab[index], run.style)) ++index;
    if (index == rec.styleTab.size()) {
      rec.styleTab.push_back(run.style);
      rec.styleTab.back().stCount = 0;
    }
    // The count is the number of runs using the style: runs A, B, A give two styles with counts 2
    // and 1.
    ++rec.styleTab[index].stCount;
    rec.runs.push_back(StyleRun{SInt16(run.start), SInt16(index)});
  }
  // Taken before the end mark is added, so runs holds nRuns + 1 entries and the code that reads
  // the entry after the last run finds the text's end there.
  rec.nRuns = SInt16(rec.runs.size());
  rec.nStyles = SInt16(rec.styleTab.size());
  // The end mark: a run starting past the text.
  rec.runs.push_back(StyleRun{SInt16(length + 1), 0});
  // The record's own text state is its first style's, for what reads it.
  const STElement& first = rec.styleTab.front();
  te.txFont = first.stFont;
  te.txFace = first.stFace;
  te.txSize = first.stSize;
  te.lineHeight = first.stHeight;
  te.fontAscent = first.stAscent;
}

// The index of the run holding offset (the last run for the text's end).
SInt32 RunAt(const TEStyleRec& rec, SInt32 offset) {
  // A binary search for the last run starting at or before offset. The middle is rounded up
  // because lo moves to mid itself; rounded down, lo 0 and hi 1 would loop forever. With runs at
  // 0, 5 and 9, offset 6 tries run 1, then run 2, and ends on run 1.
  SInt32 lo = 0, hi = rec.nRuns - 1;
  while (lo < hi) {
    const SInt32 mid = (lo + hi + 1) / 2;
    if (rec.runs[size_t(mid)].startChar <= offset)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// The reference points into the style table, which Store clears and rebuilds, so callers that go
// on to change runs take a copy first.
const STElement& StyleAt(const TEStyleRec& rec, SInt32 offset) {
  return rec.styleTab[size_t(rec.runs[size_t(RunAt(rec, offset))].styleIndex)];
}

// What typed text at the selection takes: the null style when set, else the
// style of the character before the insertion point (the first one at 0).
STElement TypingStyle(const TERec& te) {
  const TEStyleRec& rec = *te.styleRec;
  if (rec.nullStyleSet) return FromTextStyle(rec.nullStyle);
  return StyleAt(rec, std::max<SInt32>(te.selStart - 1, 0));
}

// The runs split so that offset starts one.
void SplitAt(std::vector<Run>& runs, SInt32 offset) {
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].start == offset) return;
    // The first run starts at 0 and offset is not negative, so a run before this one exists.
    // Splitting runs at 0 and 8 at offset 5 adds a run at 5 with the style of the one at 0.
    if (runs[i].start > offset) {
      runs.insert(runs.begin() + SInt32(i), Run{offset, runs[i - 1].style});
      return;
    }
  }
  // At the text's end this adds an empty run, which Store drops again.
  runs.push_back(Run{offset, runs.back().style});
}

void ApplyMode(STElement& e, SInt16 mode, const TextStyle& s, bool faceOn) {
  if (mode & doFont) e.stFont = s.tsFont;
  if (mode & doFace) {
    // A toggle touches just the bits in tsFace and leaves the others as they are; without it the
    // whole face is replaced.
    if (mode & doToggle)
      e.stFace = faceOn ? Style(e.stFace | s.tsFace) : Style(e.stFace & ~s.tsFace);
    else
      e.stFace = s.tsFace;
  }
  // With addSize the size is a difference and may be negative; the result stays at 1 or more, so 9
  // with -12 gives 1. It takes precedence over doSize when both are set.
  if (mode & addSize)
    e.stSize = SInt16(std::max<SInt32>(e.stSize + s.tsSize, 1));
  else if (mode & doSize)
    e.stSize = s.tsSize;
  if (mode & doColor) e.stColor = s.tsColor;
  Measure(e);
}

// Sets the mode's attributes on [from, to).
void StyleRange(TERec& te, SInt32 from, SInt32 to, SInt16 mode, const TextStyle& s) {
  std::vector<Run> runs = Runs(*te.styleRec);
  // After both splits each run lies wholly inside or wholly outside the range, so a style can be
  // changed run by run. A range of 2 to 5 in a single run gives runs at 0, 2 and 5.
  SplitAt(runs, from);
  SplitAt(runs, to);
  // A toggle turns the bits off only where every character has them all.
  bool faceOn = true;
  if ((mode & doFace) && (mode & doToggle)) {
    // With bold on one part of the range and not on another, the first toggle makes all of it bold
    // and a second one clears it.
    bool all = true;
    for (size_t i = 0; i < runs.size(); ++i)
      if (runs[i].start >= from && runs[i].start < to &&
          (runs[i].style.stFace & s.tsFace) != s.tsFace)
        all = false;
    faceOn = !all;
  }
  for (Run& run : runs)
    if (run.start >= from && run.start < to) ApplyMode(run.style, mode, s, faceOn);
  Store(te, runs);
}

void Invalidated(TERec& te, bool redraw) {
  // Styles change widths and heights, so the lines are laid out again even when nothing is to be
  // redrawn.
  platform::te::CalcLines(te);
  if (redraw) platform::te::Redraw(te);
}

// Makes a new style scrap, which the caller then owns. An unstyled record gives one element from
// its own font fields, and an empty range gives the typing style at the selection. Otherwise each
// run touched gives an element with its offset from the range's start: runs at 0, 4 and 9 over the
// range 2 to 10 give 0, 2 and 7.
StScrpHandle ScrapOf(const TERec& te, SInt32 from, SInt32 to) {
  std::vector<ScrpSTElement> elements;
  const auto add = [&](SInt32 start, const STElement& e) {
    ScrpSTElement out;
    out.scrpStartChar = start;
    out.scrpHeight = e.stHeight;
    out.scrpAscent = e.stAscent;
    out.scrpFont = e.stFont;
    out.scrpFace = e.stFace;
    out.scrpSize = e.stSize;
    out.scrpColor = e.stColor;
    elements.push_back(out);
  };
  if (!te.styleRec) {
    STElement e;
    e.stFont = te.txFont;
    e.stFace = te.txFace;
    e.stSize = te.txSize;
    e.stHeight = te.lineHeight;
    e.stAscent = te.fontAscent;
    add(0, e);
  } else if (from >= to) {
    add(0, TypingStyle(te));
  } else {
    const TEStyleRec& rec = *te.styleRec;
    for (SInt32 i = RunAt(rec, from); i < rec.nRuns && rec.runs[size_t(i)].startChar < to; ++i)
      add(std::max<SInt32>(rec.runs[size_t(i)].startChar - from, 0),
          rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)]);
  }
  return platform::NewStyleScrap(elements);
}

void UseScrap(TERec& te, SInt32 from, SInt32 to, const std::vector<ScrpSTElement>& elements) {
  if (elements.empty() || from >= to) return;
  std::vector<Run> runs = Runs(*te.styleRec);
  // The split at the far end leaves a run there with the old style, so the text behind the range
  // keeps its look when the runs inside are replaced.
  SplitAt(runs, from);
  SplitAt(runs, to);
  std::vector<Run> kept;
  for (const Run& run : runs)
    if (run.start < from || run.start >= to) kept.push_back(run);
  for (size_t i = 0; i < elements.size(); ++i) {
    // Added in 64 bits, since an offset read from a scrap can be large enough to overflow the
    // 32-bit sum.
    const SInt64 start = SInt64(from) + std::max<SInt32>(elements[i].scrpStartChar, 0);
    if (start >= to) break;
    STElement e;
    e.stFont = elements[i].scrpFont;
    e.stFace = elements[i].scrpFace;
    e.stSize = elements[i].scrpSize;
    e.stColor = elements[i].scrpColor;
    // The scrap's own height and ascent are not used; they are measured again from the font here.
    Measure(e);
    // The first element covers the range's start whatever its offset says.
    kept.push_back(Run{i == 0 ? from : SInt32(start), e});
  }
  Store(te, kept);
}

}  // namespace

namespace platform::te {

SInt32 StyledWidth(const TERec& te, SInt32 from, SInt32 count) {
  const TEStyleRec& rec = *te.styleRec;
  const UInt8* text = reinterpret_cast<const UInt8*>(*te.hText);
  SInt32 width = 0;
  const SInt32 end = from + count;
  // The layout measures character after character: the run found last
  // (or the one after it) most often holds the next one, so it is tried
  // before the search. The hint is checked against the runs each time.
  static SInt32 runHint = 0;
  // Stays -1 when neither hinted run holds the offset. The hint is shared by all records, so one
  // left by another record costs a search but does not change the result.
  SInt32 first = -1;
  for (SInt32 h = runHint; h <= runHint + 1 && h + 1 < SInt32(rec.runs.size()); ++h)
    if (h >= 0 && h < rec.nRuns && rec.runs[size_t(h)].startChar <= from &&
        (h + 1 >= rec.nRuns || rec.runs[size_t(h) + 1].startChar > from)) {
      first = h;
      break;
    }
  if (first < 0) first = RunAt(rec, from);
  runHint = first;
  for (SInt32 i = first; i < rec.nRuns && from < end; ++i) {
    // The entry after the last run is the end mark, so this read is valid for every run. From 3 to
    // 9 over runs at 0, 5 and 7 the pieces measured are 3 to 5, 5 to 7 and 7 to 9.
    const SInt32 runEnd = std::min<SInt32>(rec.runs[size_t(i) + 1].startChar, end);
    if (runEnd <= from) continue;
    const STElement& e = rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)];
    width += platform::TextWidthFor(e.stFont, e.stSize, e.stFace, text + from, runEnd - from);
    from = runEnd;
  }
  return width;
}

// The range is given in the old text and count is the number of bytes put in its place. It has to
// be called after teLength has changed and before the runs do, because Store clamps to the new
// length while the runs still describe the old text.
void ReplaceRuns(TERec& te, SInt32 from, SInt32 to, SInt32 count) {
  if (!te.styleRec) return;
  TEStyleRec& rec = *te.styleRec;
  // The style the new bytes take, read before the runs change.
  STElement typing =
      rec.nullStyleSet ? FromTextStyle(rec.nullStyle) : StyleAt(rec, std::max<SInt32>(from - 1, 0));
  std::vector<Run> runs = Runs(rec);
  std::vector<Run> out;
  // With A at 0 and B at 4, replacing 2 to 6 by 3 bytes gives delta -1. A stays at 0, B moves to 6
  // - 1 = 5 and the new bytes take A at 2, which Store joins to 0 A, 5 B.
  const SInt32 delta = count - (to - from);
  for (size_t i = 0; i < runs.size(); ++i) {
    const SInt32 start = runs[i].start;
    // The last run counts as reaching past the longest text, so it also passes the test against to
    // below.
    const SInt32 end = i + 1 < runs.size() ? runs[i + 1].start : kTEMaxLength + 1;
    // What lies before the replaced bytes stays; what lies after moves.
    if (start < from) out.push_back(runs[i]);
    if (end > to) out.push_back(Run{std::max(start, to) + delta, runs[i].style});
  }
  if (count > 0) {
    // Appended out of order; the sort in Store puts it in place.
    out.push_back(Run{from, typing});
    // The null style is used up once real bytes carry it.
    rec.nullStyleSet = false;
  }
  // A text emptied keeps the style of its first deleted character.
  if (te.teLength == 0) out.assign(1, Run{0, count > 0 ? typing : StyleAt(rec, from)});
  Store(te, out);
}

void LineMetrics(TERec& te) {
  if (!te.styleRec) return;
  TEStyleRec& rec = *te.styleRec;
  rec.lhTab.assign(size_t(te.nLines), 0);
  rec.ascentTab.assign(size_t(te.nLines), 0);
  for (SInt32 line = 0; line < te.nLines; ++line) {
    const SInt32 from = te.lineStarts[size_t(line)];
    // An empty line, such as the one after a final return, has no bytes; taking at least one
    // offset makes the run at its start give the height.
    const SInt32 to = std::max<SInt32>(te.lineStarts[size_t(line) + 1], from + 1);
    SInt16 height = 0, ascent = 0;
    for (SInt32 i = RunAt(rec, from); i < rec.nRuns && rec.runs[size_t(i)].startChar < to; ++i) {
      const STElement& e = rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)];
      // Height and ascent are each the largest on the line and may come from different runs.
      height = std::max(height, e.stHeight);
      ascent = std::max(ascent, e.stAscent);
    }
    rec.lhTab[size_t(line)] = height;
    rec.ascentTab[size_t(line)] = ascent;
  }
}

void DrawRuns(const TERec& te, SInt32 from, SInt32 to) {
  const TEStyleRec& rec = *te.styleRec;
  const UInt8* text = reinterpret_cast<const UInt8*>(*te.hText);
  // The foreground colour is saved and put back at the end. The port's font, size and face are
  // left as the last run drawn set them.
  RGBColor fore{0, 0, 0};
  GetForeColor(&fore);
  for (SInt32 i = RunAt(rec, from); i < rec.nRuns && from < to; ++i) {
    const SInt32 runEnd = std::min<SInt32>(rec.runs[size_t(i) + 1].startChar, to);
    if (runEnd <= from) continue;
    const STElement& e = rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)];
    TextFont(e.stFont);
    TextSize(e.stSize);
    TextFace(e.stFace);
    RGBForeColor(&e.stColor);
    DrawText(text, SInt16(from), SInt16(runEnd - from));
    from = runEnd;
  }
  RGBForeColor(&fore);
}

// A style set at an insertion point lasts until the selection moves; after that, typing follows
// the neighbouring character again.
void SelectionMoved(TERec& te) {
  if (te.styleRec) te.styleRec->nullStyleSet = false;
}

void DisposeStyles(TERec& te) {
  delete te.styleRec;
  te.styleRec = nullptr;
}

// Replaces the kept styles by those of the selection, so it must run while the selection still
// stands. With no record, an unstyled one or an empty selection nothing is kept, and old styles
// cannot end up on newer text.
void KeepScrapStyles(const TERec* te) {
  if (gScrapStyles) DisposeHandle(gScrapStyles);
  gScrapStyles = nullptr;
  if (te && te->styleRec && te->selStart < te->selEnd)
    gScrapStyles = ScrapOf(*te, te->selStart, te->selEnd);
}

// Adds the styles to the current scrap without clearing it, so they can stand beside text already
// there. Having none to add counts as success.
OSErr StylesToClipboard() {
  if (!gScrapStyles) return noErr;
  ScrapRef current = nullptr;
  OSStatus err = GetCurrentScrap(&current);
  if (err == noErr)
    err = PutScrapFlavor(current, kStyleFlavor, kScrapFlavorMaskNone, GetHandleSize(gScrapStyles),
                         *gScrapStyles);
  return OSErr(err);
}

void StylesFromClipboard() {
  // Dropping the old styles first means that each early return below leaves none, and the text
  // then pastes without styles.
  KeepScrapStyles(nullptr);
  ScrapRef current = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&current) != noErr ||
      GetScrapFlavorSize(current, kStyleFlavor, &size) != noErr || size <= 0)
    return;
  Handle styles = NewHandle(size);
  if (!styles) return;
  // Styles that do not read as a scrap are not kept.
  std::vector<ScrpSTElement> elements;
  if (GetScrapFlavorData(current, kStyleFlavor, &size, *styles) != noErr ||
      !platform::ReadStyleScrap(*styles, size, &elements)) {
    DisposeHandle(styles);
    return;
  }
  gScrapStyles = styles;
}

void ResetScrapStyles() { KeepScrapStyles(nullptr); }

}  // namespace platform::te

namespace platform {

// Reads fixed big-endian offsets, the last field ending at byte 20, so neither the host's byte
// order nor the struct's padding matters. The caller must have checked the length;
// WriteScrapElement uses the same offsets and has to change with this.
void ReadScrapElement(const UInt8* at, ScrpSTElement* out) {
  out->scrpStartChar = SInt32(ReadBE32(at));
  out->scrpHeight = SInt16(ReadBE16(at + 4));
  out->scrpAscent = SInt16(ReadBE16(at + 6));
  out->scrpFont = SInt16(ReadBE16(at + 8));
  out->scrpFace = at[10];
  out->scrpPad = at[11];
  out->scrpSize = SInt16(ReadBE16(at + 12));
  out->scrpColor.red = ReadBE16(at + 14);
  out->scrpColor.green = ReadBE16(at + 16);
  out->scrpColor.blue = ReadBE16(at + 18);
}

void WriteScrapElement(const ScrpSTElement& e, UInt8* at) {
  WriteBE32(at, UInt32(e.scrpStartChar));
  WriteBE16(at + 4, UInt16(e.scrpHeight));
  WriteBE16(at + 6, UInt16(e.scrpAscent));
  WriteBE16(at + 8, UInt16(e.scrpFont));
  at[10] = e.scrpFace;
  at[11] = e.scrpPad;
  WriteBE16(at + 12, UInt16(e.scrpSize));
  WriteBE16(at + 14, e.scrpColor.red);
  WriteBE16(at + 16, e.scrpColor.green);
  WriteBE16(at + 18, e.scrpColor.blue);
}

bool ReadStyleScrap(const void* bytes, SInt32 length, std::vector<ScrpSTElement>* out) {
  out->clear();
  if (!bytes || length < kStyleScrapHeaderSize) return false;
  const auto* p = static_cast<const UInt8*>(bytes);
  // Read as signed, so a stored count above 32767 turns negative and is refused. It is held in 64
  // bits so that the size computed from it cannot overflow.
  const SInt64 count = SInt16(ReadBE16(p));
  // Bytes beyond the last element are accepted and ignored. A count of 0 is valid too and gives an
  // empty list, with which UseScrap changes nothing.
  if (count < 0 || kStyleScrapHeaderSize + count * kScrpSTElementSize > SInt64(length))
    return false;
  out->resize(size_t(count));
  for (SInt64 i = 0; i < count; ++i)
    ReadScrapElement(p + kStyleScrapHeaderSize + i * kScrpSTElementSize, &(*out)[size_t(i)]);
  return true;
}

StScrpHandle NewStyleScrap(const std::vector<ScrpSTElement>& elements) {
  const SInt32 size = kStyleScrapHeaderSize + SInt32(elements.size()) * kScrpSTElementSize;
  Handle h = NewHandleClear(size);
  if (!h) return nullptr;
  auto* p = reinterpret_cast<UInt8*>(*h);
  WriteBE16(p, UInt16(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i)
    WriteScrapElement(elements[i], p + kStyleScrapHeaderSize + i * kScrpSTElementSize);
  return h;
}

}  // namespace platform

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) {
  TEHandle h = TENew(destRect, viewRect);
  if (!h) return nullptr;
  TERec& te = **h;
  te.styleRec = new TEStyleRec;
  STElement first;
  first.stFont = te.txFont;
  first.stFace = te.txFace;
  first.stSize = te.txSize;
  GetForeColor(&first.stColor);
  Measure(first);
  // The text is still empty here, and Store keeps one run for an empty text, so a styled record
  // has a run and a style from the start.
  Store(te, {Run{0, first}});
  platform::te::CalcLines(te);
  return h;
}

TEStyleHandle TEGetStyleHandle(TEHandle hTE) {
  // The handle is the address of the record's own pointer, not a separate block, so it lives no
  // longer than the record.
  return hTE && (*hTE)->styleRec ? &(*hTE)->styleRec : nullptr;
}

void TESetStyle(SInt16 mode, const TextStyle* newStyle, bool fRedraw, TEHandle hTE) {
  if (!hTE || !newStyle || !(*hTE)->styleRec) return;
  TERec& te = **hTE;
  TEStyleRec& rec = *te.styleRec;
  // An insertion point has no characters to change, so the result is kept as the null style for
  // the bytes typed next. It builds on the typing style, so successive calls add up.
  if (te.selStart == te.selEnd) {
    STElement typing = TypingStyle(te);
    const bool faceOn = (typing.stFace & newStyle->tsFace) != newStyle->tsFace;
    ApplyMode(typing, mode, *newStyle, faceOn);
    rec.nullStyle = ToTextStyle(typing);
    rec.nullStyleSet = true;
    // An empty text has no character to keep the style for: its one run
    // takes it.
    if (te.teLength == 0) {
      Store(te, {Run{0, typing}});
      rec.nullStyleSet = true;
      Invalidated(te, fRedraw);
    }
    return;
  }
  StyleRange(te, te.selStart, te.selEnd, mode, *newStyle);
  Invalidated(te, fRedraw);
}

bool TEContinuousStyle(SInt16* mode, TextStyle* aStyle, TEHandle hTE) {
  if (!hTE || !mode || !aStyle) return false;
  const TERec& te = **hTE;
  if (!te.styleRec) {
    aStyle->tsFont = te.txFont;
    aStyle->tsFace = te.txFace;
    aStyle->tsSize = te.txSize;
    // An unstyled record has one look throughout, so mode is left as it was and the colour comes
    // from the port.
    GetForeColor(&aStyle->tsColor);
    return true;
  }
  const TEStyleRec& rec = *te.styleRec;
  std::vector<STElement> styles;
  if (te.selStart == te.selEnd) {
    styles.push_back(TypingStyle(te));
  } else {
    for (SInt32 i = RunAt(rec, te.selStart);
         i < rec.nRuns && rec.runs[size_t(i)].startChar < te.selEnd; ++i)
      styles.push_back(rec.styleTab[size_t(rec.runs[size_t(i)].styleIndex)]);
  }
  // There is at least one style here: RunAt returns a run that starts at or before selStart, which
  // lies before selEnd.
  const STElement& first = styles.front();
  // Bits are only cleared from here on, so an attribute the caller did not ask about is not
  // reported.
  SInt16 continuous = *mode;
  for (const STElement& e : styles) {
    if (e.stFont != first.stFont) continuous &= ~doFont;
    if (e.stSize != first.stSize) continuous &= ~doSize;
    if (e.stColor.red != first.stColor.red || e.stColor.green != first.stColor.green ||
        e.stColor.blue != first.stColor.blue)
      continuous &= ~doColor;
  }
  *aStyle = ToTextStyle(first);
  // The face answers the bits every character has; it counts as continuous
  // when all share one face.
  Style common = first.stFace;
  bool oneFace = true;
  for (const STElement& e : styles) {
    // With bold italic on one run and bold on the next, the face returned is bold, and doFace is
    // cleared because the faces differ.
    common &= e.stFace;
    if (e.stFace != first.stFace) oneFace = false;
  }
  aStyle->tsFace = common;
  if (!oneFace) continuous &= ~doFace;
  // Compared before mode is overwritten with the answer.
  const bool all = continuous == *mode;
  *mode = continuous;
  return all;
}

void TEGetStyle(SInt32 offset, TextStyle* theStyle, SInt16* lineHeight, SInt16* fontAscent,
                TEHandle hTE) {
  if (!hTE) return;
  const TERec& te = **hTE;
  // Height and ascent belong to the whole line, so a larger neighbour on it raises them, while the
  // style below is that of the character alone.
  const SInt32 line = platform::te::LineOf(te, offset);
  if (lineHeight) *lineHeight = SInt16(platform::te::LineHeight(te, line));
  if (fontAscent)
    *fontAscent = te.styleRec && !te.styleRec->ascentTab.empty()
                      ? te.styleRec->ascentTab[size_t(
                            std::min<SInt32>(line, SInt32(te.styleRec->ascentTab.size()) - 1))]
                      : te.fontAscent;
  if (!theStyle) return;
  if (!te.styleRec) {
    theStyle->tsFont = te.txFont;
    theStyle->tsFace = te.txFace;
    theStyle->tsSize = te.txSize;
    GetForeColor(&theStyle->tsColor);
    return;
  }
  *theStyle = ToTextStyle(StyleAt(*te.styleRec, std::clamp<SInt32>(offset, 0, te.teLength)));
}

StScrpHandle TEGetStyleScrapHandle(TEHandle hTE) {
  if (!hTE) return nullptr;
  // The caller gets a new handle of its own, unlike the one from TEGetScrapStyles.
  return ScrapOf(**hTE, (*hTE)->selStart, (*hTE)->selEnd);
}

void TEUseStyleScrap(SInt32 rangeStart, SInt32 rangeEnd, StScrpHandle newStyles, bool fRedraw,
                     TEHandle hTE) {
  if (!hTE || !newStyles || !*newStyles || !(*hTE)->styleRec) return;
  TERec& te = **hTE;
  std::vector<ScrpSTElement> elements;
  if (!platform::ReadStyleScrap(*newStyles, GetHandleSize(newStyles), &elements)) return;
  rangeStart = std::clamp<SInt32>(rangeStart, 0, te.teLength);
  // The end is held at or after the start, so a reversed range becomes empty and changes nothing:
  // 8 to 3 in ten bytes becomes 8 to 8.
  rangeEnd = std::clamp<SInt32>(rangeEnd, rangeStart, te.teLength);
  UseScrap(te, rangeStart, rangeEnd, elements);
  Invalidated(te, fRedraw);
}

void TEStyleInsert(const void* text, SInt32 length, StScrpHandle hST, TEHandle hTE) {
  if (!hTE || !text || length <= 0) return;
  TERec& te = **hTE;
  // The place is noted before TEInsert, which moves the selection past the new bytes.
  const SInt32 at = te.selStart;
  const SInt32 before = te.teLength;
  TEInsert(text, length, hTE);
  // An unchanged length means that nothing was inserted, so there are no bytes to style.
  if (te.teLength == before || !te.styleRec || !hST || !*hST) return;
  std::vector<ScrpSTElement> elements;
  if (!platform::ReadStyleScrap(*hST, GetHandleSize(hST), &elements)) return;
  UseScrap(te, at, at + length, elements);
  Invalidated(te, true);
}

void TEStylePaste(TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  Handle scrap = TEGetScrapHandle();
  const SInt32 count = scrap ? GetHandleSize(scrap) : 0;
  std::vector<UInt8> bytes(static_cast<size_t>(count));
  if (count > 0) std::memcpy(bytes.data(), *scrap, size_t(count));
  const SInt32 at = te.selStart;
  const SInt32 before = te.teLength - (te.selEnd - te.selStart);
  platform::te::ReplaceRange(te, te.selStart, te.selEnd, bytes.data(), count);
  // Styles go on only if the paste took place in full: with 10 bytes, 3 selected and 5 pasted,
  // before is 7 and the length must now be 12.
  if (!te.styleRec || !gScrapStyles || count == 0 || te.teLength != before + count) return;
  std::vector<ScrpSTElement> elements;
  if (!platform::ReadStyleScrap(*gScrapStyles, GetHandleSize(gScrapStyles), &elements)) return;
  UseScrap(te, at, at + count, elements);
  Invalidated(te, true);
}

// Hands out the kept handle itself. KeepScrapStyles disposes it when the styles are next replaced,
// so callers must neither dispose it nor hold on to it.
StScrpHandle TEGetScrapStyles() { return gScrapStyles; }

SInt32 TEGetHeight(SInt32 endLine, SInt32 startLine, TEHandle hTE) {
  if (!hTE) return 0;
  const TERec& te = **hTE;
  startLine = std::clamp<SInt32>(startLine, 0, std::max<SInt32>(te.nLines - 1, 0));
  endLine = std::clamp<SInt32>(endLine, startLine, std::max<SInt32>(te.nLines - 1, 0));
  SInt32 height = 0;
  for (SInt32 line = startLine; line <= endLine; ++line)
    height += platform::te::LineHeight(te, line);
  return height;
}

Point TEGetPoint(SInt16 offset, TEHandle hTE) {
  if (!hTE) return Point{0, 0};
  const TERec& te = **hTE;
  const SInt16 at = std::clamp<SInt16>(offset, 0, te.teLength);
  Point pt = platform::TEPointOfOffset(at, hTE);
  pt.v = SInt16(pt.v + platform::te::LineHeight(te, platform::te::LineOf(te, at)));
  return pt;
}

SInt16 TEGetLineHeight(SInt32 line, TEHandle hTE) {
  // A line outside the text gives 0 here, where TEGetHeight would move it to the nearest line.
  if (!hTE || line < 0 || line >= (*hTE)->nLines) return 0;
  return SInt16(platform::te::LineHeight(**hTE, line));
}

void TESelView(TEHandle hTE) {
  if (!hTE) return;
  if (platform::te::ScrollToSelection(**hTE)) platform::te::Redraw(**hTE);
}

void TEPinScroll(SInt16 dh, SInt16 dv, TEHandle hTE) {
  if (!hTE) return;
  const TERec& te = **hTE;
  const SInt32 height = TEGetHeight(te.nLines - 1, 0, hTE);
  // The first line's top never comes below the view's top, nor the last
  // line's bottom above the view's bottom (a short text stays at the top).
  const SInt32 top = te.destRect.top + dv;
  // With a view from 0 to 100 and 250 of text the top may lie between -150 and 0: from -100, a dv
  // of -80 is cut to -50. Text 60 high has 0 as its single position.
  const SInt32 lowest = std::min<SInt32>(te.viewRect.top, te.viewRect.bottom - height);
  const SInt32 pinnedTop = std::clamp<SInt32>(top, lowest, te.viewRect.top);
  // The left edge is held at or left of the view's left; there is no limit the other way.
  const SInt32 left = std::min<SInt32>(te.destRect.left + dh, te.viewRect.left);
  TEScroll(SInt16(left - te.destRect.left), SInt16(pinnedTop - te.destRect.top), hTE);
}

void TESetClickLoop(TEClickLoopUPP clikProc, TEHandle hTE) {
  if (hTE) (*hTE)->clickLoop = clikProc;
}

SInt32 TENumStyles(SInt32 rangeStart, SInt32 rangeEnd, TEHandle hTE) {
  if (!hTE || !(*hTE)->styleRec) return 1;
  const TEStyleRec& rec = *(*hTE)->styleRec;
  // Counts runs and not distinct styles, so A, B, A counts as 3. An empty range still gives at
  // least 1.
  SInt32 n = 0;
  for (SInt32 i = RunAt(rec, rangeStart); i < rec.nRuns && rec.runs[size_t(i)].startChar < rangeEnd;
       ++i)
    ++n;
  return std::max<SInt32>(n, 1);
}
