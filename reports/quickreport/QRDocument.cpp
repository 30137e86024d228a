/*
 * Holds the report as a document of columns, each with a data reference and a list of break lines
 * that gather totals. Building or changing the report goes through the document, whose two Mark
 * methods count changes and notify the owner unless loading is set. A column's computedWidth of -1
 * means stale: ResetValues sets it, and the two width methods fill it in once a text measure is at
 * hand. While a report runs, SetCurrentValue hands a column its value and AccumulateValue passes
 * it to the accumulator of one break line.
 */
#include "reports/quickreport/QRDocument.h"

#include <cmath>
#include <limits>

#include "engine/structure/TableStructureList.h"
#include "framework/core/VValue.h"
#include "framework/system/VFile.h"
#include "framework/system/VPicture.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRMeasureHooks.h"

namespace quickreport {

namespace {

constexpr UniChar kBreakReturn = 13;

// Characters are numbered from 1, so the loop includes the length itself.
SInt32 ReturnCount(const VString& text) {
  SInt32 n = 0;
  for (SInt32 i = 1; i <= text.GetLength(); ++i)
    if (text.GetUniChar(i) == kBreakReturn) ++n;
  return n;
}

// Each turn clears the lowest set bit, so the loop runs once per set bit: 13 (1101) becomes 12,
// then 8, then 0, which gives 3.
SInt32 BitCount(UInt8 bits) {
  SInt32 n = 0;
  for (; bits != 0; bits = UInt8(bits & (bits - 1))) ++n;
  return n;
}

SInt16 ClampToWord(SInt32 value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return SInt16(value);
}

}  // namespace

// A value that is not a number raises the count but leaves the sum and the extremes alone. Adding
// 4, a non-number and 10 gives count 3, sum 14, minimum 4, maximum 10 and sum of squares 116.
void QRAccumulator::Add(double value) {
  if (std::isnan(value)) {
    ++count;
    return;
  }
  // The first value is stored rather than compared, so the result does not depend on what the
  // fields held before.
  if (count == 0) {
    minimum = maximum = sum = value;
    sumOfSquares = value * value;
    count = 1;
    return;
  }
  sum += value;
  // A maximum still not a number (only non-numbers before) counts as absent.
  if (std::isnan(maximum) || value > maximum) maximum = value;
  if (value < minimum) minimum = value;
  ++count;
  sumOfSquares += value * value;
}

// An empty accumulator takes over the other one whole. Comparisons with a NaN are false, so a
// maximum that is not yet a number has to be tested for separately, or it would never be replaced.
void QRAccumulator::Merge(const QRAccumulator& other) {
  if (count == 0) {
    *this = other;
    return;
  }
  sum += other.sum;
  sumOfSquares += other.sumOfSquares;
  if (other.maximum > maximum || (std::isnan(maximum) && !std::isnan(other.maximum)))
    maximum = other.maximum;
  if (other.minimum < minimum) minimum = other.minimum;
  count += other.count;
}

// ---- Break lines.

CQR_BreakLine::CQR_BreakLine(const VString& text, const CQR_FontInfo& style)
    : breakText(text), cellStyle(style) {}

// The accumulator is left out of the copy, so a copied line does not carry over the values
// gathered by its source.
CQR_BreakLine::CQR_BreakLine(const CQR_BreakLine& other)
    : VObject(),
      breakText(other.breakText),
      cellStyle(other.cellStyle),
      aggregates(other.aggregates),
      hidden(other.hidden),
      spacing(other.spacing),
      borders(other.borders) {}

CQR_BreakLine::~CQR_BreakLine() = default;

// Text takes precedence over aggregates, and 3 is added in each case. With a line height of 12, a
// text holding one return gives 12 * 2 + 3 = 27. Two aggregates with icons 16 high give 16 * 2 + 3
// = 35. Without a measure the height is just 3.
SInt16 CQR_BreakLine::GetHeight(const QRTextMeasure* measure) const {
  const SInt32 h = measure != nullptr ? measure->LineHeight(cellStyle) : 0;
  if (breakText.GetLength() > 0) return ClampToWord(h * (1 + ReturnCount(breakText)) + 3);
  if (aggregates == 0) return ClampToWord(h + 3);
  const SInt32 icon = measure != nullptr ? measure->AggregateIconHeight() : 0;
  return ClampToWord(std::max(h, icon) * BitCount(aggregates) + 3);
}

// ---- Formats.

SInt16 FormatListOfType(UInt8 valueType) {
  // The value types listed here take their format from a string list, whose resource id is
  // returned. 0 means the format is free text.
  switch (valueType) {
    case 3:
    case 10:
    case 19: return 75;
    case 4:
    case 17: return 73;
    case 11: return 148;
    default: return 0;
  }
}

// A string list resource begins with its number of strings as a big-endian word, whatever the
// machine's order. A missing or too short resource counts as an empty list.
SInt16 StringListCount(SInt16 listId) {
  Handle list = GetResource('STR#', listId);
  if (list == nullptr || GetHandleSize(list) < 2) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*list)));
}

// ---- Columns.

CQR_Column::CQR_Column(CQR_Document* owner) : document(owner) {}

// Takes the model's look and its number of break lines, but not its title, data reference or
// borders. Each new line gets only the hidden flag, the style and the spacing, so texts and
// aggregates start afresh.
CQR_Column::CQR_Column(CQR_Document* owner, const CQR_Column* model) : document(owner) {
  if (model == nullptr) return;
  titleStyle = model->titleStyle;
  dataStyle = model->dataStyle;
  titleHeight = model->titleHeight;
  format = model->format;
  hidden = model->hidden;
  titleHidden = model->titleHidden;
  detailHidden = model->detailHidden;
  const SInt16 count = model->GetBreakLineCount();
  for (SInt16 i = 0; i < count; ++i) {
    const CQR_BreakLine* from = model->breakLines.At(i);
    auto line = std::make_unique<CQR_BreakLine>();
    line->hidden = from->hidden;
    line->cellStyle = from->cellStyle;
    // The grand total has no spacing.
    if (i + 1 < count) line->spacing = from->spacing;
    breakLines.Append(std::move(line));
  }
}

CQR_Column::~CQR_Column() = default;

// A position equal to the count appends. A stashed line comes back with its text and style, but
// its totals are reset because they belong to its former place. When the stash yields nothing, as
// for the -1 that SetReportKind passes, a new line is made.
void CQR_Column::InsertBreakLine(SInt16 position, SInt32 stashIndex) {
  if (position < 0 || position > GetBreakLineCount()) return;
  std::unique_ptr<CQR_BreakLine> line = breakStash.Take(stashIndex);
  if (line != nullptr)
    line->accumulator.Reset();
  else
    line = std::make_unique<CQR_BreakLine>();
  breakLines.Insert(std::move(line), position);
}

// The former stash is discarded first. Lines are then moved from the front one by one, so they
// keep their order and stash index 0 is the old first line.
void CQR_Column::StashBreakLines() {
  breakStash.DeleteAll();
  while (breakLines.Count() > 0) breakStash.Append(breakLines.Take(0));
}

// Level codes start at 1 and list indexes at 0. With three lines, code 1 is index 0, and both code
// 3 and the grand total code reach index 2. Other codes, such as title and detail, give null, so
// callers handle those two first.
CQR_BreakLine* CQR_Column::BreakLineOfCode(SInt16 code) const {
  if (code == kQRLineGrandTotal) return breakLines.At(breakLines.Count() - 1);
  if (code >= 1) return breakLines.At(code - 1);
  return nullptr;
}

bool CQR_Column::IsLineHidden(SInt16 code) const {
  if (code == kQRLineTitle) return titleHidden != 0;
  if (code == kQRLineDetail) return detailHidden != 0;
  const CQR_BreakLine* line = BreakLineOfCode(code);
  return line != nullptr && line->hidden != 0;
}

void CQR_Column::SetLineHidden(SInt16 code, bool flag) {
  if (code == kQRLineTitle) {
    titleHidden = flag;
  } else if (code == kQRLineDetail) {
    detailHidden = flag;
  } else if (CQR_BreakLine* line = BreakLineOfCode(code)) {
    line->hidden = flag;
  }
}

// The last line is the grand total and has no spacing, so valid levels end one short of the count:
// with three lines, levels 1 and 2.
QRBreakSpacing CQR_Column::GetBreakSpacing(SInt16 level) const {
  if (level < 1 || level >= GetBreakLineCount()) return 0;
  return breakLines.At(level - 1)->spacing;
}

void CQR_Column::SetBreakSpacing(SInt16 level, QRBreakSpacing value) {
  if (level < 1 || level >= GetBreakLineCount()) return;
  breakLines.At(level - 1)->spacing = value;
}

// For a code that names no line the result is false and the caller's set is left untouched.
bool CQR_Column::GetBorders(SInt16 code, QRBorderSet& out) const {
  if (code == kQRLineTitle) {
    out = titleBorders;
  } else if (code == kQRLineDetail) {
    out = detailBorders;
  } else if (const CQR_BreakLine* line = BreakLineOfCode(code)) {
    out = line->borders;
  } else {
    return false;
  }
  return true;
}

void CQR_Column::SetBorders(SInt16 code, const QRBorderSet& set) {
  if (code == kQRLineTitle) {
    titleBorders = set;
  } else if (code == kQRLineDetail) {
    detailBorders = set;
  } else if (CQR_BreakLine* line = BreakLineOfCode(code)) {
    line->borders = set;
  }
}

// Without a data reference the type is unknown and the format cannot be checked, so the call does
// nothing. For a type with a list, the format must be one character whose code is the number of an
// item, from 1 to the list's count. An accepted format can change the width, hence the ResetValues
// at the end.
void CQR_Column::SetFormat(const VString& text) {
  if (dataRef == nullptr) return;
  const SInt16 list = FormatListOfType(dataRef->GetValueType());
  if (list != 0) {
    if (text.GetLength() != 1) return;
    const UniChar code = text.GetUniChar(1);
    if (code < 1 || code > StringListCount(list)) return;
  }
  format.AssignString(text);
  ResetValues(document != nullptr ? document->measure : nullptr);
}

void CQR_Column::GetFormat(VString& out, SInt16 code, bool resolve) const {
  out.Clear();
  if (code == kQRLineTitle || code == kQRLineDetail || (code >= 0 && code < GetBreakLineCount()))
    out.AssignString(format);
  // A single character with a code up to 9 is taken as an item number; anything else is returned
  // as it stands. For code 3 the unresolved form is the digit "3" and the resolved form is the
  // third string of the type's list, or empty if there is none.
  if (out.GetLength() != 1 || out.GetUniChar(1) > 9) return;
  const UniChar number = out.GetUniChar(1);
  if (!resolve) {
    out.Clear();
    out.AppendChar(char('0' + number), kCharSetMacRoman);
    return;
  }
  const SInt16 list = dataRef != nullptr ? FormatListOfType(dataRef->GetValueType()) : 0;
  out.Clear();
  if (list == 0 || number < 1 || number > StringListCount(list)) return;
  Str255 item = {0};
  GetIndString(item, list, SInt16(number));
  out.FromPStringInCharSet(item, kCharSetMacRoman);
}

void CQR_Column::ComputeWidth(const QRTextMeasure* measure) {
  if (autoWidth == 0) {
    computedWidth = width;
    return;
  }
  // A width already computed is kept. Without a measure the width stays at -1, so a later call can
  // still fill it in.
  if (computedWidth != -1 || measure == nullptr) return;
  SInt32 w = measure->TextWidth(titleStyle, title);
  if (dataRef != nullptr) {
    VStr<255> text;
    dataRef->GetText(text, document != nullptr ? document->tableNumber : 0, true);
    w = std::max(w, measure->TextWidth(dataStyle, text));
  }
  w = std::max(w, measure->TextWidth(dataStyle, format));
  // All six labels are measured for each break line, whether or not the line shows them, with the
  // icon's width added. If the widest text is 55 and a label of 38 has an icon of 20 beside it, 58
  // wins and the column becomes 62 wide.
  const SInt32 icon = measure->AggregateIconWidth();
  for (SInt32 i = 0; i < breakLines.Count(); ++i) {
    const CQR_FontInfo& style = breakLines.At(i)->cellStyle;
    for (SInt16 label = 1; label <= 6; ++label) {
      Str255 item = {0};
      GetIndString(item, 135, label);
      VStr<255> text;
      text.FromPStringInCharSet(item, kCharSetMacRoman);
      w = std::max(w, measure->TextWidth(style, text) + icon);
    }
  }
  computedWidth = ClampToWord(w + 4);
}

// Measures only the title and the break texts. It shares computedWidth with ComputeWidth, so
// whichever of the two runs first on a stale width decides it, until the width is set to -1 again.
void CQR_Column::ComputeTextWidth(const QRTextMeasure* measure) {
  if (autoWidth == 0) {
    computedWidth = width;
    return;
  }
  if (computedWidth != -1 || measure == nullptr) return;
  SInt32 w = measure->TextWidth(titleStyle, title);
  for (SInt32 i = 0; i < breakLines.Count(); ++i) {
    const CQR_BreakLine* line = breakLines.At(i);
    if (line->breakText.GetLength() > 0)
      w = std::max(w, measure->TextWidth(line->cellStyle, line->breakText));
  }
  computedWidth = ClampToWord(w + 4);
}

void CQR_Column::ResetValues(const QRTextMeasure* measure) {
  if (autoWidth != 0) {
    // The width must be marked stale first, or ComputeWidth would return early and keep the old
    // one.
    computedWidth = -1;
    ComputeWidth(measure);
  } else {
    computedWidth = width;
  }
  currentValue.reset();
  previousValue.reset();
}

// The column takes ownership of the value and deletes the one it held.
void CQR_Column::SetCurrentValue(VValue* value) { currentValue.reset(value); }

// The index counts from 0 here, unlike the line codes. An explicit justification wins, then a text
// goes left, and an aggregate follows the type of the column's data.
SInt16 CQR_Column::BreakJustification(SInt16 index) const {
  const CQR_BreakLine* line = breakLines.At(index);
  if (line == nullptr) return 0;
  const SInt16 justification = line->cellStyle.justification;
  if (justification != kQRJustifyAuto) return justification;
  if (line->breakText.GetLength() > 0) return kQRJustifyLeft;
  if (dataRef == nullptr) return 0;
  return ResolveJustification(kQRJustifyAuto, dataRef->GetValueType());
}

// The level is a list index from 0. Subfield columns gather only on sub lines and the others only
// on main lines, so no value is added twice. A main line without a usable number still reaches the
// accumulator as NaN and is counted, while a sub line without a value is skipped.
void CQR_Column::AccumulateValue(SInt16 level, bool subLine) {
  CQR_BreakLine* line = breakLines.At(level);
  if (line == nullptr) return;
  const bool subfieldColumn = dataRef != nullptr && dataRef->IsSubfield();
  if (subLine != subfieldColumn) return;
  if (subLine && currentValue == nullptr) return;
  double value = std::numeric_limits<double>::quiet_NaN();
  if (currentValue != nullptr && !currentValue->IsNull()) {
    if (currentValue->IsNumeric())
      value = currentValue->GetReal();
    else if (currentValue->GetValueKind() == kValueKindHour)
      value = currentValue->GetLong();
  }
  line->accumulator.Add(value);
}

// ---- The document.

CQR_Document::CQR_Document(QRDocumentOwner* area, SInt16 table)
    : tableNumber(table), owner(area), measure(DefaultReportMeasure()) {
  // The kind is not passed in: Reset rebuilds the columns for whatever reportKind holds at this
  // point.
  Reset();
  showPrintDialog = 1;
  formulaCounter = 0;
}

CQR_Document::~CQR_Document() {
  output.reset();
  headerPicture.reset();
  footerPicture.reset();
  // The columns keep a plain pointer back to the document, so they are deleted while its members
  // still exist.
  DeleteAll();
}

void CQR_Document::Reset() {
  loading = 1;
  DeleteAll();
  sortList.clear();
  computing = 0;
  withFrame = 1;
  marginLeft = marginTop = marginRight = marginBottom = 0;
  headerHeight = footerHeight = 25;
  for (VText& text : headerTexts) text.Clear();
  for (VText& text : footerTexts) text.Clear();
  breakLevelCount = 1;
  const SInt32 kind = reportKind;
  // SetReportKind does nothing to the columns when the kind stays the same. Setting -1 first makes
  // it see a change and rebuild them.
  reportKind = -1;
  SetReportKind(kind);
  // Notices are let through again before the mark, so the owner hears of the whole reset once.
  // Marking also sets modified, which is why it is cleared after the call and not before.
  loading = 0;
  MarkStructureChanged();
  modified = 0;
  headerPicture.reset();
  footerPicture.reset();
}

void CQR_Document::SetReportKind(SInt32 kind) {
  if (kind != reportKind) {
    const UInt8 wasLoading = loading;
    // One notice for the whole change, below.
    loading = 1;
    while (Count() > 0) DeleteColumn(0);
    if (kind == kQRCrossTable) {
      breakLevelCount = kQRCrossLevels;
      // A cross table has a fixed shape: as many columns as levels, and as many break lines in
      // each column. Other kinds start without columns and with one break level.
      while (Count() < kQRCrossLevels) {
        auto column = std::make_unique<CQR_Column>(this);
        column->autoWidth = 1;
        for (SInt16 i = 0; i < kQRCrossLevels; ++i) column->InsertBreakLine(i, -1);
        Append(std::move(column));
      }
    } else {
      breakLevelCount = 1;
    }
    reportKind = kind;
    loading = wasLoading;
    // Reset marks the document itself once it is rebuilt.
    if (loading == 0) MarkStructureChanged();
  }
  // The owner is told even when the kind has not changed, and each kind but the cross table is
  // shown in the list editor.
  if (owner != nullptr)
    owner->ShowEditorForKind(kind == kQRCrossTable ? kQRCrossTable : kQRListReport);
}

void CQR_Document::SetTable(SInt16 table) {
  if (table < 1 || table > OpenTableStructures().Count()) return;
  tableNumber = table;
}

// The counter and the modified flag change even during loading; only the notice to the owner is
// held back.
void CQR_Document::MarkChanged() {
  ++contentChangeCount;
  modified = 1;
  if (loading == 0 && owner != nullptr) owner->DocumentChanged(*this);
}

// A change of structure is also a change of content, so both counters go up by one.
void CQR_Document::MarkStructureChanged() {
  ++structureChangeCount;
  MarkChanged();
}

void CQR_Document::SetColumnSource(SInt32 index, const VString& text) {
  CQR_Column* column = Column(index);
  if (column == nullptr) return;
  // The formula number is read before the old reference is replaced, so that a new formula in a
  // list report can keep its number. In a cross table the number follows from the column instead:
  // index 0 gives 1.
  SInt16 number = 0;
  if (reportKind == kQRCrossTable)
    number = SInt16(index + 1);
  else if (column->dataRef != nullptr)
    number = column->dataRef->GetFormulaNumber();
  std::unique_ptr<CQR_Data_Ref> ref = NewDataRef(text, number);
  // A text that makes no reference leaves the column with its old source, values and width, and no
  // change is marked.
  if (ref == nullptr) return;
  column->dataRef = std::move(ref);
  column->ResetValues(measure);
  MarkChanged();
}

}  // namespace quickreport
