// The operations through which the editor, the report commands and the
// header and footer dialog change a document. Each keeps the sort list and
// every column's break lines in step (one break line per sort entry, the
// innermost first, then the grand total) and tells the owner once.
#include <cstdlib>

#include "engine/structure/TableStructureList.h"
#include "framework/core/VValue.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

namespace {

// Carriage return, the character that splits a column title into lines when its height is worked
// out.
constexpr UniChar kTitleReturn = 13;

// Table numbers count from 1. A number outside the open tables gives null, which NewDataRef passes
// on to the tokenizer as it is.
TableStructure* ReportTableOf(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return nullptr;
  return tables.Structure(table);
}

// A sort entry is a column number counted from 1 with a sign, so both -3 and 3 name the column at
// index 2. Code that looks for a column compares magnitudes.
SInt16 Magnitude(SInt16 entry) { return SInt16(entry < 0 ? -entry : entry); }

// The entry with its magnitude changed by delta, its sign kept.
SInt16 Renumbered(SInt16 entry, SInt16 delta) {
  // The delta is applied away from or toward zero, whatever the sign: -3 with delta 1 becomes -4,
  // and -3 with delta -1 becomes -2.
  return entry < 0 ? SInt16(entry - delta) : SInt16(entry + delta);
}

}  // namespace

// ---- Columns.

void CQR_Document::InsertColumn(SInt32 position, const VString& referenceText) {
  // A position outside the list is pulled to the nearest end, so a large value appends.
  if (position < 0) position = 0;
  if (position > Count()) position = Count();
  // The reference is built before anything is touched: text that gives none leaves the columns and
  // the sort list as they were. Number 0 asks NewDataRef to draw a fresh formula number.
  std::unique_ptr<CQR_Data_Ref> ref = NewDataRef(referenceText, 0);
  if (ref == nullptr) return;
  std::unique_ptr<CQR_Column> column;
  if (Count() == 0) {
    column = std::make_unique<CQR_Column>(this);
    // Without a model the column gets the document's levels, so that every
    // column keeps one break line per level.
    for (SInt16 i = 0; i < breakLevelCount; ++i) column->InsertBreakLine(i, -1);
  } else {
    // The model is the column to the left of the gap, or the present first column when inserting
    // at the front. Starting from an existing column gives the new one its break lines for the
    // current levels.
    column = std::make_unique<CQR_Column>(this, Column(position > 0 ? position - 1 : 0));
  }
  // From here on, what came from the model but belongs to the new source is replaced. The
  // reference must be in place first, since the default title is read through it.
  column->dataRef = std::move(ref);
  column->dataRef->GetDefaultTitle(column->title);
  column->autoWidth = 1;
  column->ResetValues(measure);
  Insert(std::move(column), position);
  // The columns from the insertion point on moved up by one, and sort entries must follow them.
  // With position 1, the list {2, -1} becomes {3, -1}: column 2 is now column 3, column 1 stayed.
  // The new column is not in the sort list and so adds no level.
  for (SInt16& entry : sortList)
    if (Magnitude(entry) > position) entry = Renumbered(entry, 1);
  MarkStructureChanged();
}

void CQR_Document::DeleteColumn(SInt32 index) {
  if (!Valid(index)) return;
  // Sort entries count columns from 1, indexes from 0.
  const SInt16 number = SInt16(index + 1);
  // From the last entry, so that each level is counted in the list as it
  // stands: entry i of n has level n - 1 - i.
  for (SInt32 i = SInt32(sortList.size()) - 1; i >= 0; --i) {
    // The walk goes on after a match, because SetSortOrder lets the same column appear twice.
    if (Magnitude(sortList[size_t(i)]) != number) continue;
    const SInt32 level = SInt32(sortList.size()) - 1 - i;
    sortList.erase(sortList.begin() + i);
    // A cross table keeps its three levels whatever it is sorted on.
    if (reportKind == kQRCrossTable) continue;
    // The level goes from each column, not just the deleted one, since a level means the same
    // break across the whole report.
    for (SInt32 c = 0; c < Count(); ++c) Column(c)->breakLines.Delete(level);
    --breakLevelCount;
  }
  // No entry equals number any more, so just the columns behind the deleted one are renumbered:
  // deleting column 2 turns {-4, 1} into {-3, 1}.
  for (SInt16& entry : sortList)
    if (Magnitude(entry) > number) entry = Renumbered(entry, -1);
  CQR_ArrayColumns::Delete(index);
  MarkStructureChanged();
}

// Moves a column by one place by swapping it with its neighbour. At either end there is no
// neighbour and nothing happens.
void CQR_Document::MoveColumn(SInt32 index, bool towardEnd) {
  const SInt32 other = towardEnd ? index + 1 : index - 1;
  if (!Valid(index) || !Valid(other)) return;
  Swap(index, other);
  const SInt16 a = SInt16(index + 1);
  const SInt16 b = SInt16(other + 1);
  // The two column numbers trade places in the list so that the report stays sorted on the same
  // data. Swapping columns 1 and 2 turns {-1, 2} into {-2, 1}. The order of the entries is
  // unchanged, so the break levels need no change.
  for (SInt16& entry : sortList) {
    const SInt16 m = Magnitude(entry);
    if (m == a)
      entry = entry < 0 ? SInt16(-b) : b;
    else if (m == b)
      entry = entry < 0 ? SInt16(-a) : a;
  }
  MarkStructureChanged();
}

void CQR_Document::SetColumnTitle(SInt32 index, const VString& text) {
  CQR_Column* column = Column(index);
  if (column == nullptr) return;
  column->title.AssignString(text);
  column->ResetValues(measure);
  MarkChanged();
}

void CQR_Document::GetColumnTitle(SInt32 index, VString& out) const {
  out.Clear();
  if (const CQR_Column* column = Column(index)) out.AssignString(column->title);
}

// Zero or a negative value switches the column to automatic width, a positive one fixes it. A
// value of 120 gives autoWidth 0 and a computedWidth of 120 before ComputeWidth runs; a value of 0
// gives autoWidth 1 and -1.
void CQR_Document::SetColumnWidth(SInt32 index, SInt16 value) {
  CQR_Column* column = Column(index);
  if (column == nullptr) return;
  column->autoWidth = value <= 0;
  column->width = value;
  column->computedWidth = value;
  if (column->autoWidth != 0) column->computedWidth = -1;
  column->ComputeWidth(measure);
  MarkChanged();
}

// Answers the computed width, not the one that was asked for, so an automatic column does not
// report the zero or negative value given to SetColumnWidth.
SInt16 CQR_Document::GetColumnWidth(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr ? column->computedWidth : 0;
}

bool CQR_Document::IsAutoWidth(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr && column->autoWidth != 0;
}

void CQR_Document::SetColumnFormat(SInt32 index, const VString& text) {
  CQR_Column* column = Column(index);
  if (column == nullptr) return;
  column->SetFormat(text);
  MarkChanged();
}

void CQR_Document::GetColumnFormat(SInt32 index, VString& out, bool resolve) const {
  out.Clear();
  if (const CQR_Column* column = Column(index)) column->GetFormat(out, kQRLineDetail, resolve);
}

void CQR_Document::SetColumnHidden(SInt32 index, bool flag) {
  if (CQR_Column* column = Column(index)) column->hidden = flag;
}

bool CQR_Document::IsColumnHidden(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr && column->hidden != 0;
}

void CQR_Document::SetRepeatValues(SInt32 index, bool flag) {
  if (CQR_Column* column = Column(index)) column->repeatValues = flag;
}

bool CQR_Document::GetRepeatValues(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr && column->repeatValues != 0;
}

// The column keeps ownership. The pointer must not be held across a deletion of the column.
CQR_Data_Ref* CQR_Document::GetColumnDataRef(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr ? column->dataRef.get() : nullptr;
}

void CQR_Document::GetColumnSourceText(SInt32 index, VString& out, bool alternate) const {
  out.Clear();
  if (CQR_Data_Ref* ref = GetColumnDataRef(index)) ref->GetText(out, tableNumber, alternate);
}

UInt8 CQR_Document::GetColumnValueType(SInt32 index) const {
  CQR_Data_Ref* ref = GetColumnDataRef(index);
  return ref != nullptr ? ref->GetValueType() : kQRValueUndefined;
}

VValue* CQR_Document::GetPreviousValue(SInt32 index) const {
  const CQR_Column* column = Column(index);
  return column != nullptr ? column->previousValue.get() : nullptr;
}

// A fixed 3 is added to the line height of the detail style. Without a measure the text counts as
// 0 and the result is 3; an index without a column gives 0.
SInt16 CQR_Document::GetDetailLineHeight(SInt32 index) const {
  const CQR_Column* column = Column(index);
  if (column == nullptr) return 0;
  return SInt16((measure != nullptr ? measure->LineHeight(column->dataStyle) : 0) + 3);
}

SInt16 CQR_Document::GetTitleTextHeight(SInt32 index) const {
  const CQR_Column* column = Column(index);
  if (column == nullptr) return 0;
  // An empty title still takes one line, and a return at the very end adds another. Characters are
  // counted from 1. A title with one return and a line height of 12 gives 12 * 2 + 3 = 27.
  SInt32 lines = 1;
  for (SInt32 i = 1; i <= column->title.GetLength(); ++i)
    if (column->title.GetUniChar(i) == kTitleReturn) ++lines;
  const SInt32 h = measure != nullptr ? measure->LineHeight(column->titleStyle) : 0;
  return SInt16(h * lines + 3);
}

SInt16 CQR_Document::GetBreakLineHeight(SInt32 index, SInt16 level) const {
  const CQR_Column* column = Column(index);
  if (column == nullptr || level < 0 || level >= breakLevelCount) return 0;
  const CQR_BreakLine* line = column->breakLines.At(level);
  return line != nullptr ? line->GetHeight(measure) : 0;
}

// ---- Data references.

std::unique_ptr<CQR_Data_Ref> CQR_Document::NewDataRef(const VString& text, SInt16 number) {
  // Turns source text into a field reference if it is just a field, and into a formula reference
  // otherwise. Null means that the text was empty or did not parse, or that formula numbers have
  // run out.
  if (text.GetLength() == 0) return nullptr;
  TableStructure* table = ReportTableOf(tableNumber);
  // A Pascal string keeps its length in byte 0, so the text starts at source + 1.
  Str255 source = {0};
  text.ToPString(source, 255, kCharSetMacRoman);
  Handle code = language::TokenizeText(table, source + 1, SInt16(source[0]));
  if (code == nullptr) return nullptr;
  // What the tokenizer cannot resolve it keeps as text: a parse error here.
  SInt32 tokens = 0;
  bool unresolved = false;
  language::CodeToken first;
  SInt16 pos = 0;
  for (;;) {
    language::CodeToken tok;
    language::NextToken(code, &tok, &pos);
    const UInt8 kind = language::TokenKind(tok.bytes);
    if (kind == language::kTokEndOfLine) break;
    if (kind == language::kTokUnresolved) unresolved = true;
    // The first token is kept because a text of exactly one token may be a plain field. It is read
    // below only when tokens is 1.
    if (tokens++ == 0) first = tok;
  }
  // The token checks come first, so the validator runs just on code that has tokens, all of them
  // resolved. The handle is still this method's to dispose of.
  if (tokens == 0 || unresolved || language::ValidateTokenizedCode(table, code) != 0) {
    DisposeHandle(code);
    return nullptr;
  }
  if (tokens == 1 && language::TokenKind(first.bytes) == language::kTokField) {
    const SInt16 field = language::TokenWord(first.bytes, 2);
    SInt16 tableOfField = language::TokenWord(first.bytes, 4);
    const SInt16 pathLength = language::TokenWord(first.bytes, 6);
    // A path longer than one step does not fit a field reference, which has room for a single
    // subfield; such a field is handled as a formula. A table number of 0 in the token stands for
    // the report's own table.
    if (pathLength <= 1) {
      DisposeHandle(code);
      if (tableOfField == 0) tableOfField = tableNumber;
      const SInt16 subfield = pathLength == 1 ? language::TokenWord(first.bytes, 8) : 0;
      return std::make_unique<CQR_Data_Field_Ref>(tableOfField, field, subfield);
    }
  }
  // The code handle goes to the formula reference here, and this method no longer disposes of it,
  // not even when it returns null below.
  auto formula = std::make_unique<CQR_Data_Formula_Ref>(code, owner);
  formula->valueType = QRValueTypeUnknown;
  SInt16 given = number;
  // A number of 1 or more is used as given; anything less draws the next one. The check stops at
  // the largest SInt16 so that the counter cannot wrap to negative numbers, which would count as
  // not given.
  if (given < 1) {
    if (formulaCounter == 32767) return nullptr;
    given = ++formulaCounter;
  }
  formula->SetFormulaNumber(given);
  formula->GetValueType();
  return formula;
}

// ---- Sort order and break levels.

SInt16 CQR_Document::GetSortEntry(SInt32 i) const {
  if (i < 0 || i >= SInt32(sortList.size())) return 0;
  return sortList[size_t(i)];
}

// Replaces the sort list and rebuilds the break lines, so that a column that stays in the sort
// keeps its line with its texts and functions, even if its place or its sign changes.
void CQR_Document::SetSortOrder(const std::vector<SInt16>& requested) {
  // Only entries naming a column are kept (a cross table sorts on its first
  // two only), so that every entry has its break level.
  std::vector<SInt16> entries;
  for (SInt16 entry : requested) {
    const SInt16 m = Magnitude(entry);
    if (m < 1 || m > Count()) continue;
    if (reportKind == kQRCrossTable && m > 2) continue;
    entries.push_back(entry);
  }
  if (reportKind != kQRCrossTable && Count() > 0) {
    // The present lines are set aside in each column so that the new list can pick from them in
    // any order.
    for (SInt32 c = 0; c < Count(); ++c) Column(c)->StashBreakLines();
    // old[k] goes with stash position n' - 1 - k, the grand total last; both
    // shrink together as levels are taken.
    std::vector<SInt16> old = sortList;
    const SInt16 m = SInt16(entries.size());
    // Backwards, because the last entry is the innermost break and takes level 0. Going from {1,
    // 2} to {2}, column 2 is found at i = 1, so its stash position is 2 - 1 - 1 = 0. It becomes
    // level 0, and old shrinks to {1}.
    for (SInt32 j = m - 1; j >= 0; --j) {
      // Stays -1 for a column that was not sorted on before, which asks for a new line. A second
      // entry for the same column gets one as well, since the first match was taken out of old.
      SInt32 stashIndex = -1;
      const SInt16 wanted = Magnitude(entries[size_t(j)]);
      for (size_t i = 0; i < old.size(); ++i) {
        if (Magnitude(old[i]) != wanted) continue;
        stashIndex = SInt32(old.size()) - 1 - SInt32(i);
        old.erase(old.begin() + SInt32(i));
        break;
      }
      for (SInt32 c = 0; c < Count(); ++c)
        Column(c)->InsertBreakLine(SInt16(m - 1 - j), stashIndex);
    }
    // After the loop the stash holds the lines of dropped entries and then the grand total, which
    // is why old.size() finds it. In the example above old is {1}, so position 1 is the total; it
    // becomes level 1, and the line of column 1 is thrown away with the stash.
    for (SInt32 c = 0; c < Count(); ++c) {
      CQR_Column* column = Column(c);
      // The old grand total, or a new line for a column that had none.
      column->InsertBreakLine(m, SInt32(old.size()));
      column->breakStash.DeleteAll();
    }
    // One level per entry plus the grand total, which is there even when nothing is sorted.
    breakLevelCount = SInt16(m + 1);
  }
  sortList = entries;
  MarkStructureChanged();
}

void CQR_Document::SetBreakFunctions(SInt32 index, SInt16 level, UInt8 bits) {
  const CQR_Column* column = Column(index);
  CQR_BreakLine* line = column != nullptr ? column->breakLines.At(level) : nullptr;
  if (line == nullptr) return;
  // Bits that stand for no known function are masked off before storing.
  line->aggregates = UInt8(bits & kQRAggregateAll);
  MarkChanged();
}

UInt8 CQR_Document::GetBreakFunctions(SInt32 index, SInt16 level) const {
  const CQR_Column* column = Column(index);
  const CQR_BreakLine* line = column != nullptr ? column->breakLines.At(level) : nullptr;
  return line != nullptr ? line->aggregates : 0;
}

void CQR_Document::SetBreakText(SInt32 index, SInt16 level, const VString& text) {
  const CQR_Column* column = Column(index);
  CQR_BreakLine* line = column != nullptr ? column->breakLines.At(level) : nullptr;
  if (line == nullptr) return;
  line->breakText.AssignString(text);
  MarkChanged();
}

void CQR_Document::GetBreakText(SInt32 index, SInt16 level, VString& out) const {
  out.Clear();
  const CQR_Column* column = Column(index);
  const CQR_BreakLine* line = column != nullptr ? column->breakLines.At(level) : nullptr;
  if (line != nullptr) out.AssignString(line->breakText);
}

// Hiding applies to a line across the whole report, yet it is stored in the columns, so it is
// written to all of them. IsLineHidden can then ask the first column alone.
void CQR_Document::SetLineHidden(SInt16 code, bool flag) {
  for (SInt32 c = 0; c < Count(); ++c) Column(c)->SetLineHidden(code, flag);
}

bool CQR_Document::IsLineHidden(SInt16 code) const {
  const CQR_Column* first = Column(0);
  return first != nullptr && first->IsLineHidden(code);
}

void CQR_Document::SetBreakSpacing(SInt16 code, QRBreakSpacing value) {
  for (SInt32 c = 0; c < Count(); ++c) Column(c)->SetBreakSpacing(code, value);
}

// Read from the first column for the same reason as IsLineHidden, with 0 for a document without
// columns.
QRBreakSpacing CQR_Document::GetBreakSpacing(SInt16 code) const {
  const CQR_Column* first = Column(0);
  return first != nullptr ? first->GetBreakSpacing(code) : 0;
}

void CQR_Document::SetBorders(SInt32 index, SInt16 code, const QRBorderSet& set) {
  if (CQR_Column* column = Column(index)) column->SetBorders(code, set);
}

bool CQR_Document::GetBorders(SInt32 index, SInt16 code, QRBorderSet& out) const {
  const CQR_Column* column = Column(index);
  return column != nullptr && column->GetBorders(code, out);
}

// ---- Styles.

CQR_FontInfo* CQR_Document::StyleOfCode(SInt32 index, SInt16 code) const {
  // Gives the style itself, not a copy, so SetFontInfo can write through it. Header and footer
  // codes give null, as those styles belong to the document and not to a column; callers deal with
  // them first.
  CQR_Column* column = Column(index);
  if (column == nullptr) return nullptr;
  if (code == kQRStyleTitle) return &column->titleStyle;
  if (code == kQRStyleDetail) return &column->dataStyle;
  if (code >= kQRStyleBreakFirst && code < kQRStyleHeader) {
    // Break codes run upward from the first one, by level: with two sort entries, the first code
    // plus 2 is the grand total.
    const SInt16 level = SInt16(code - kQRStyleBreakFirst);
    if (level >= breakLevelCount) return nullptr;
    CQR_BreakLine* line = column->breakLines.At(level);
    return line != nullptr ? &line->cellStyle : nullptr;
  }
  return nullptr;
}

// For the header and footer the index is ignored. On false, out is left as it was.
bool CQR_Document::GetFontInfo(SInt32 index, SInt16 code, CQR_FontInfo& out) const {
  if (code == kQRStyleHeader || code == kQRStyleFooter) {
    out = code == kQRStyleHeader ? headerStyle : footerStyle;
    return true;
  }
  const CQR_FontInfo* style = StyleOfCode(index, code);
  if (style == nullptr) return false;
  out = *style;
  return true;
}

void CQR_Document::SetFontInfo(SInt32 index, SInt16 code, const CQR_FontInfo& style) {
  if (code == kQRStyleHeader || code == kQRStyleFooter) {
    (code == kQRStyleHeader ? headerStyle : footerStyle) = style;
    MarkChanged();
    return;
  }
  CQR_FontInfo* target = StyleOfCode(index, code);
  if (target == nullptr) return;
  *target = style;
  // The column exists here, since StyleOfCode found a style in it. Its values are reset after the
  // new style is in, so that they are worked out with it.
  Column(index)->ResetValues(measure);
  MarkChanged();
}

SInt16 CQR_Document::CellJustification(SInt32 index, SInt16 code) const {
  if (code == kQRStyleHeader) return headerStyle.justification;
  if (code == kQRStyleFooter) return footerStyle.justification;
  const CQR_FontInfo* style = StyleOfCode(index, code);
  if (style == nullptr) return 0;
  // A title's justification is returned as stored, even when it is automatic; only break and
  // detail cells are resolved further.
  if (code == kQRStyleTitle) return style->justification;
  const CQR_Column* column = Column(index);
  if (code >= kQRStyleBreakFirst)
    return column->BreakJustification(SInt16(code - kQRStyleBreakFirst));
  // Just the detail style is left at this point. An automatic setting is resolved from the type of
  // the column's data, and a column without a reference gives 0.
  if (style->justification != kQRJustifyAuto) return style->justification;
  if (column->dataRef == nullptr) return 0;
  return ResolveJustification(kQRJustifyAuto, column->dataRef->GetValueType());
}

void CQR_Document::SetHeaderFooterFont(bool header, const CQR_FontInfo& style) {
  CQR_FontInfo& target = header ? headerStyle : footerStyle;
  // The band keeps its own font name.
  const VStr<63> name(target.fontName);
  target = style;
  target.fontName = name;
}

void CQR_Document::GetHeaderFooterFont(bool header, CQR_FontInfo& out) const {
  // The caller's font name is saved before the copy overwrites it, so out comes back with the
  // band's style but the name it came in with.
  const VStr<63> name(out.fontName);
  out = header ? headerStyle : footerStyle;
  out.fontName = name;
}

// ---- Header and footer.

void CQR_Document::SetHeaderFooterText(bool header, SInt16 part, const VString& text) {
  // Each band has three texts, parts 0 to 2. Any other part is ignored here and reads as empty in
  // GetHeaderFooterText.
  if (part < 0 || part > 2) return;
  (header ? headerTexts : footerTexts)[part].AssignString(text);
}

void CQR_Document::GetHeaderFooterText(bool header, SInt16 part, VString& out) const {
  out.Clear();
  if (part < 0 || part > 2) return;
  out.AssignString((header ? headerTexts : footerTexts)[part]);
}

// The alignment is stored and the old picture dropped in any case. Passing null, a value of
// another kind, a null value or an image without data therefore clears the band's picture.
void CQR_Document::SetHeaderFooterPicture(bool header, SInt32 alignment, const VValue* picture) {
  (header ? headerPictureAlign : footerPictureAlign) = alignment;
  std::unique_ptr<VPicture>& slot = header ? headerPicture : footerPicture;
  slot.reset();
  if (picture == nullptr || picture->GetValueKind() != kValueKindPicture || picture->IsNull())
    return;
  // The cast relies on the kind check above and must stay behind it.
  const auto* image = static_cast<const VImageData*>(picture);
  if (!image->HasData()) return;
  // The picture is built on a clone, so the caller keeps its own value.
  slot = std::make_unique<VPicture>(static_cast<VImageData*>(image->Clone()));
}

// Either output may be null if it is not wanted. The picture stays owned by the document and is
// gone after the next SetHeaderFooterPicture for the same band.
void CQR_Document::GetHeaderFooterPicture(bool header, SInt32* alignment,
                                          VPicture** picture) const {
  if (alignment != nullptr) *alignment = header ? headerPictureAlign : footerPictureAlign;
  if (picture != nullptr) *picture = (header ? headerPicture : footerPicture).get();
}

}  // namespace quickreport
