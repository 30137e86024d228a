// Cross tables: the collection into CQR_CrossData, the order of the cross
// columns, the measuring pass and the output of header, rows and totals.
// Column 1 of the document gives the cross columns and the row headings'
// place, column 2 the rows and the cells' place, column 3 the values
// counted and the row totals' place (see QRCrossTable.h).
#include "reports/quickreport/ui/QRCrossTable.h"

#include <algorithm>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/QRComputation.h"
#include "shell/ProcessControl.h"
#include "shell/Progress.h"

namespace quickreport {

// ---- The collected data.

CQR_CrossRefDataColumn::CQR_CrossRefDataColumn(VValue* v, SInt32 rows)
    : value(v), cells(size_t(std::max<SInt32>(rows, 0))) {}

CQR_CrossRefDataColumn::~CQR_CrossRefDataColumn() = default;

// Not a three-way comparison: it gives 1 only when both values exist and CompareTo returns 1, and
// -1 for everything else, equal or missing values included. Callers must therefore test for 1 and
// swap the arguments to ask the opposite question.
SInt32 CQR_CrossRefDataColumnArray::Compare(const CQR_CrossRefDataColumn& a,
                                            const CQR_CrossRefDataColumn& b) {
  if (a.value != nullptr && b.value != nullptr && a.value->CompareTo(*b.value, true) == 1) return 1;
  return -1;
}

// Reorders whole columns, so each one keeps its cells, total and width, and row indexes stay
// valid. Column indexes obtained before the call no longer hold.
void CQR_CrossRefDataColumnArray::Sort(bool ascending) {
  std::vector<std::unique_ptr<CQR_CrossRefDataColumn>> items;
  while (Count() > 0) items.push_back(Take(0));
  // Ascending puts a first when b compares greater, descending when a does: 3, 1, 2 becomes 1, 2,
  // 3 or 3, 2, 1. Equal values give false both ways, and the stable sort then leaves them in their
  // earlier order.
  std::stable_sort(items.begin(), items.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? Compare(*b, *a) == 1 : Compare(*a, *b) == 1;
  });
  for (auto& item : items) Append(std::move(item));
}

CQR_CrossData::~CQR_CrossData() = default;

// Searches linearly and appends on a miss, so columns stand in order of first appearance until
// sorted. A new column starts with rowCount empty cells, which keeps its cell list as long as the
// row list.
SInt32 CQR_CrossData::FindOrAddColumn(const VValue& value) {
  for (SInt32 i = 0; i < columns.Count(); ++i) {
    const VValue* v = columns.At(i)->value.get();
    if (v != nullptr && v->CompareTo(value, true) == 0) return i;
  }
  columns.Append(std::make_unique<CQR_CrossRefDataColumn>(value.Clone(), rowCount));
  return columns.Count() - 1;
}

SInt32 CQR_CrossData::FindOrAddRow(const VValue& value) {
  for (SInt32 i = 0; i < rows.Count(); ++i) {
    const VValue* v = rows.At(i);
    if (v != nullptr && v->CompareTo(value, true) == 0) return i;
  }
  rows.Append(std::unique_ptr<VValue>(value.Clone()));
  ++rowCount;
  // Every existing column must grow with the row list, since AddValues indexes cells by row
  // without a range check.
  for (SInt32 i = 0; i < columns.Count(); ++i) columns.At(i)->cells.emplace_back();
  return rowCount - 1;
}

// Without a column or row value the entry is dropped entirely. Without a cell value the column and
// row are still created, so their headings appear, but nothing is counted. For a first entry A, X,
// 5 column A starts with no cells, row X adds one, and 5 goes into cell 0 and the column total.
void CQR_CrossData::AddValues(const VValue* columnValue, const VValue* rowValue,
                              const VValue* cellValue) {
  if (columnValue == nullptr || rowValue == nullptr) return;
  const SInt32 column = FindOrAddColumn(*columnValue);
  const SInt32 row = FindOrAddRow(*rowValue);
  if (cellValue == nullptr) return;
  // Whatever its kind, the value counts by its real conversion.
  const double real = cellValue->GetReal();
  CQR_CrossRefDataColumn* c = columns.At(column);
  c->cells[size_t(row)].Add(real);
  c->total.Add(real);
}

// Returns a clone the caller must own, or null when the column or its value is absent.
VValue* CQR_CrossData::GetColumnValue(SInt32 index) const {
  const CQR_CrossRefDataColumn* c = columns.At(index);
  return c != nullptr && c->value != nullptr ? c->value->Clone() : nullptr;
}

VValue* CQR_CrossData::GetRowValue(SInt32 index) const {
  const VValue* v = rows.At(index);
  return v != nullptr ? v->Clone() : nullptr;
}

void CQR_CrossData::SetColumnWidth(SInt32 index, SInt32 width) {
  if (CQR_CrossRefDataColumn* c = columns.At(index)) c->width = width;
}

// A positive fixedColumnWidth overrides the stored width on reading only; the stored one stays as
// it was.
SInt32 CQR_CrossData::GetColumnWidth(SInt32 index) const {
  const CQR_CrossRefDataColumn* c = columns.At(index);
  if (c == nullptr) return 0;
  return fixedColumnWidth > 0 ? fixedColumnWidth : c->width;
}

// The result is reset first, so an index outside the table gives an empty accumulator rather than
// what the caller had in it.
void CQR_CrossData::GetCell(QRAccumulator& out, SInt32 row, SInt32 column) const {
  out.Reset();
  const CQR_CrossRefDataColumn* c = columns.At(column);
  if (c != nullptr && row >= 0 && row < SInt32(c->cells.size())) out = c->cells[size_t(row)];
}

void CQR_CrossData::GetColumnTotal(QRAccumulator& out, SInt32 column) const {
  out.Reset();
  if (const CQR_CrossRefDataColumn* c = columns.At(column)) out = c->total;
}

// ---- The computation's side.

namespace {

UInt8 Bits(const CQR_Column* column, SInt16 line) {
  const CQR_BreakLine* l = column != nullptr ? column->breakLines.At(line) : nullptr;
  return l != nullptr ? l->aggregates : 0;
}

// A break text alone counts as content, so a totals line can be switched on without any aggregate
// chosen.
bool HasContent(const CQR_Column* column, SInt16 line) {
  const CQR_BreakLine* l = column != nullptr ? column->breakLines.At(line) : nullptr;
  return l != nullptr && (l->aggregates != 0 || l->breakText.GetLength() > 0);
}

void LineText(const CQR_Column* column, SInt16 line, VText& out) {
  out.Clear();
  if (const CQR_BreakLine* l = column != nullptr ? column->breakLines.At(line) : nullptr)
    out.AssignString(l->breakText);
}

// The row totals: column 3's break line 1 has content.
bool WithRowTotals(const CQR_Document& doc) {
  const CQR_Column* c3 = doc.Column(2);
  return c3 != nullptr && c3->GetBreakLineCount() >= 2 && HasContent(c3, 1);
}

// The totals row: column 2's break line 2 has content.
bool WithTotalsRow(const CQR_Document& doc) {
  const CQR_Column* c2 = doc.Column(1);
  return c2 != nullptr && c2->GetBreakLineCount() >= 3 && HasContent(c2, 2);
}

// Falls back to the undefined type when column 3 has no data reference.
UInt8 CellValueType(const CQR_Document& doc) {
  const CQR_Column* c3 = doc.Column(2);
  return c3 != nullptr && c3->dataRef != nullptr ? c3->dataRef->GetValueType() : kQRValueUndefined;
}

// Takes ownership of the value; null gives an empty array, not an array with a null entry. The
// array is released to the caller, and the callers here pass it straight on to MeasureCell or
// PutCell without keeping a pointer.
CGenValueArray* OneValue(VValue* value) {
  auto values = std::make_unique<CGenValueArray>();
  if (value != nullptr) values->Append(std::unique_ptr<VValue>(value));
  return values.release();
}

CGenValueArray* OneText(const VString& text) {
  auto values = std::make_unique<CGenValueArray>();
  values->Append(std::make_unique<VText>(text));
  return values.release();
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would turn it negative.
SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// Widens an automatic-width column to a measured cell.
void Measure(CQR_Output& output, CGenValueArray* values, CQR_Column* column, SInt32 kind,
             SInt32* widest) {
  // The width only ever grows: starting from 40, cells of 30, 55 and 50 leave 55.
  SInt32 width = 0, height = 0;
  output.MeasureCell(values, column, kind, false, &width, &height);
  if (width > *widest) *widest = width;
}

}  // namespace

// Needs at least three columns in the document. Records and sub-lines count from 1, with the
// document's own fields as loop counters, and both go back to 0 at the end. A stop request leaves
// both loops, but what was gathered so far is kept and still sorted.
void CollectCrossData(CQR_Document& doc, SInt16 table, SInt32 count, bool loadRelated,
                      CQR_CrossData* data) {
  std::vector<UInt8> gave;
  for (doc.currentRecord = 1; doc.currentRecord <= count; ++doc.currentRecord) {
    if (QRComputationStopped(doc)) break;
    shell::UpdateProgress(doc.currentRecord, count, 0);
    shell::YieldIfSliceExpired();
    // The record has to be loaded before its columns are evaluated, and the sub-lines are then
    // evaluated one at a time, each giving one entry.
    QRGotoSelectedRecord(table, doc.currentRecord, loadRelated);
    doc.EvaluateColumns(false);
    const SInt32 subLines = QRSubLineCount(doc);
    for (doc.currentSubLine = 1; doc.currentSubLine <= subLines; ++doc.currentSubLine) {
      if (QRComputationStopped(doc)) break;
      QREvaluateSubLine(doc, doc.currentSubLine, &gave);
      data->AddValues(doc.Column(0)->currentValue.get(), doc.Column(1)->currentValue.get(),
                      doc.Column(2)->currentValue.get());
    }
  }
  doc.currentRecord = 0;
  doc.currentSubLine = 0;
  // Zero keeps the order of first appearance, a positive order sorts ascending, a negative one
  // descending. Rows are not sorted here.
  if (data->columnOrder != 0) data->columns.Sort(data->columnOrder > 0);
}

// Works in widening steps: headings first, then body cells row by row, then the totals row. Cross
// column widths end up in the data, those of columns 1 and 3 in the columns themselves.
// OutputCrossTable reads them, so this must run before it.
void CQR_Document::MeasureCrossTable(CQR_CrossData* data) {
  CQR_Column* c1 = Column(0);
  CQR_Column* c2 = Column(1);
  CQR_Column* c3 = Column(2);
  const bool rowTotals = WithRowTotals(*this);
  const bool totalsRow = WithTotalsRow(*this);
  const UInt8 valueType = CellValueType(*this);
  // Closed on every way out, an unwinding failure included.
  struct ProgressScope {
    ProgressScope() {
      static const unsigned char kNoMessage[] = "";
      shell::BeginProgress(kNoMessage, 15, 192, 255);
    }
    ~ProgressScope() { shell::EndProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
  } progress;
  // Automatic columns start at 4, which is also their minimum because measuring never narrows
  // them.
  SInt32 w1 = c1->autoWidth ? 4 : c1->width;
  SInt32 w3 = c3->autoWidth ? 4 : c3->width;
  SInt32 tallest = 0;
  for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
    SInt32 width = 0, height = 0;
    output->MeasureCell(OneValue(data->GetColumnValue(i)), c2, kQRTitleKindCross, false, &width,
                        &height);
    // An automatic width starts afresh from the heading. With a fixed column 2, a cross column
    // that already has a width keeps it, and only a zero is filled in.
    if (c2->autoWidth)
      data->SetColumnWidth(i, width);
    else if (data->columns.At(i)->width == 0)
      data->SetColumnWidth(i, c2->width);
    tallest = std::max(tallest, height);
  }
  if (rowTotals) {
    VText heading;
    LineText(c3, 0, heading);
    SInt32 width = 0, height = 0;
    output->MeasureCell(OneText(heading), c3, kQRTitleKindCross, false, &width, &height);
    if (c3->autoWidth) w3 = std::max(w3, width);
    tallest = std::max(tallest, height);
  }
  // All three columns share the tallest heading's height, so the title line is even across the
  // page.
  c1->titleHeight = c2->titleHeight = c3->titleHeight = Clamp16(tallest);
  const bool anyAutomatic = c1->autoWidth || c2->autoWidth || c3->autoWidth;
  if (anyAutomatic && output->GetMeasureContext() != nullptr) {
    QRAccumulator grand;
    for (SInt32 r = 0; r < data->GetRowCount(); ++r) {
      // A stop ends only the row pass; widths found so far are still used and the totals row is
      // still measured.
      if (QRComputationStopped(*this)) break;
      shell::UpdateProgress(r + 1, data->GetRowCount(), 0);
      QRAccumulator rowTotal;
      if (c1->autoWidth)
        Measure(*output, OneValue(data->GetRowValue(r)), c1, kQRCellKindCrossBody, &w1);
      if (c2->autoWidth) {
        for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
          QRAccumulator cell;
          data->GetCell(cell, r, i);
          // Gathers the row total while the cells are being fetched anyway. When column 2 is not
          // automatic this loop is skipped and the one below does it, so each cell is merged
          // exactly once.
          if (rowTotals) rowTotal.Merge(cell);
          // Reads the stored width, not GetColumnWidth, so a fixed override is not written back as
          // if it had been measured.
          SInt32 w = data->columns.At(i)->width;
          Measure(*output, MakeAggregateValues(cell, Bits(c2, 1), valueType), c2,
                  kQRCellKindCrossBody, &w);
          data->SetColumnWidth(i, w);
        }
      }
      if (c3->autoWidth && rowTotals) {
        if (!c2->autoWidth)
          for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
            QRAccumulator cell;
            data->GetCell(cell, r, i);
            rowTotal.Merge(cell);
          }
        // The grand total is built only when column 3 is automatic and shown, the same condition
        // under which it is measured below.
        grand.Merge(rowTotal);
        Measure(*output, MakeAggregateValues(rowTotal, Bits(c3, 1), valueType), c3,
                kQRCellKindCrossBody, &w3);
      }
    }
    if (totalsRow) {
      if (c1->autoWidth) {
        VText label;
        LineText(c1, 2, label);
        Measure(*output, OneText(label), c1, kQRCellKindCrossTotals, &w1);
      }
      if (c2->autoWidth)
        for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
          QRAccumulator total;
          data->GetColumnTotal(total, i);
          SInt32 w = data->columns.At(i)->width;
          Measure(*output, MakeAggregateValues(total, Bits(c2, 2), valueType), c2,
                  kQRCellKindCrossTotals, &w);
          data->SetColumnWidth(i, w);
        }
      if (c3->autoWidth && rowTotals)
        Measure(*output, MakeAggregateValues(grand, Bits(c2, 2), valueType), c3,
                kQRCellKindCrossTotals, &w3);
    }
  } else {
    // Unmeasured cross columns take column 2's width, which headings and
    // cells agree with.
    for (SInt32 i = 0; i < data->GetColumnCount(); ++i)
      if (data->columns.At(i)->width == 0) data->SetColumnWidth(i, std::max<SInt32>(c2->width, 0));
  }
  if (c1->autoWidth) c1->width = c1->computedWidth = Clamp16(w1);
  if (c3->autoWidth) c3->width = c3->computedWidth = Clamp16(w3);
}

// Begins a page and prints the heading line, for the first page and each overflow. On failure it
// marks the run as ended early and returns false, and the caller must put out nothing more.
bool CQR_Document::StartCrossPage(SInt32 w1, SInt32 w3, CQR_CrossData* data) {
  if (!output->BeginPage()) {
    runEndedEarly = 1;
    return false;
  }
  CQR_Column* c1 = Column(0);
  CQR_Column* c2 = Column(1);
  CQR_Column* c3 = Column(2);
  output->BeginTitleLine();
  c1->left = 0;
  if (c1->autoWidth) c1->computedWidth = Clamp16(w1);
  output->PutColumnTitle(nullptr, c1, kQRTitleKindList, false, false);
  SInt32 x = w1;
  const SInt32 count = data->GetColumnCount();
  for (SInt32 i = 0; i < count; ++i) {
    const SInt32 w = data->GetColumnWidth(i);
    // One column object stands for all cross columns, so its left edge and width must be set
    // before every title or cell. With w1 50 and widths 30 and 40, the cross columns start at 50
    // and 80 and the row totals at 120.
    if (c2->autoWidth) c2->computedWidth = Clamp16(w);
    c2->left = x;
    std::unique_ptr<VValue> value(data->GetColumnValue(i));
    VText heading;
    if (value != nullptr) value->GetString(heading);
    output->PutColumnTitle(&heading, c2, kQRTitleKindCross, i == 0, i == count - 1);
    x += w;
  }
  if (WithRowTotals(*this)) {
    c3->left = x;
    if (c3->autoWidth) c3->computedWidth = Clamp16(w3);
    VText heading;
    LineText(c3, 0, heading);
    output->PutColumnTitle(&heading, c3, kQRTitleKindCross, true, true);
  }
  output->EndTitleLine();
  return true;
}

// Measures, starts the first page, then writes rows and totals. Rows count from 0 here, unlike the
// records during collection. With no rows the heading and, if wanted, the totals row still appear.
void OutputCrossTable(CQR_Document& doc, CQR_CrossData* data) {
  CQR_Output& output = *doc.output;
  CQR_Column* c1 = doc.Column(0);
  CQR_Column* c2 = doc.Column(1);
  CQR_Column* c3 = doc.Column(2);
  doc.MeasureCrossTable(data);
  const bool rowTotals = WithRowTotals(doc);
  const bool totalsRow = WithTotalsRow(doc);
  const UInt8 valueType = CellValueType(doc);
  QRAccumulator grand;
  const SInt32 w1 = std::max<SInt32>(c1->computedWidth, 0);
  const SInt32 w3 = std::max<SInt32>(c3->computedWidth, 0);
  if (!doc.StartCrossPage(w1, w3, data)) return;
  bool rowsEnded = false;
  for (doc.currentRecord = 0; doc.currentRecord < data->GetRowCount(); ++doc.currentRecord) {
    const SInt32 r = doc.currentRecord;
    QRAccumulator rowTotal;
    output.BeginLine(kQRLineKindDetail);
    c1->left = 0;
    output.PutCell(OneValue(data->GetRowValue(r)), c1, kQRCellKindCrossBody, false);
    SInt32 x = w1;
    for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
      QRAccumulator cell;
      data->GetCell(cell, r, i);
      if (rowTotals) rowTotal.Merge(cell);
      c2->left = x;
      const SInt32 w = data->GetColumnWidth(i);
      if (c2->autoWidth) c2->computedWidth = Clamp16(w);
      output.PutCell(MakeAggregateValues(cell, Bits(c2, 1), valueType), c2, kQRCellKindCrossBody,
                     false);
      x += w;
    }
    if (rowTotals) {
      grand.Merge(rowTotal);
      c3->left = x;
      if (c3->autoWidth) c3->computedWidth = Clamp16(w3);
      output.PutCell(MakeAggregateValues(rowTotal, Bits(c3, 1), valueType), c3,
                     kQRCellKindCrossBody, false);
    }
    // Checked after the cells are put but before the line is ended, so the line's height is known
    // and the pending line can be ended on the new page under a repeated heading. The table's
    // first row is never moved, even if it does not fit.
    if (r >= 1 && output.WouldOverflowPage(output.GetLineHeight() + doc.footerHeight)) {
      output.EndPage();
      if (!doc.StartCrossPage(w1, w3, data)) {
        // No page is available for the pending line, so it is not ended, and the flag keeps the
        // totals row from being started.
        rowsEnded = true;
        break;
      }
    }
    output.EndLine();
  }
  if (!rowsEnded && output.IsPageOpen() && totalsRow) {
    output.BeginLine(kQRLineKindCrossTotals);
    VText label;
    LineText(c1, 2, label);
    c1->left = 0;
    output.PutCell(OneText(label), c1, kQRCellKindCrossTotals, false);
    SInt32 x = w1;
    for (SInt32 i = 0; i < data->GetColumnCount(); ++i) {
      QRAccumulator total;
      data->GetColumnTotal(total, i);
      c2->left = x;
      const SInt32 w = data->GetColumnWidth(i);
      if (c2->autoWidth) c2->computedWidth = Clamp16(w);
      output.PutCell(MakeAggregateValues(total, Bits(c2, 2), valueType), c2, kQRCellKindCrossTotals,
                     false);
      x += w;
    }
    if (rowTotals) {
      c3->left = x;
      if (c3->autoWidth) c3->computedWidth = Clamp16(w3);
      // The grand total sits in column 3's place but uses the aggregates of column 2's totals
      // line, like the rest of this row. It merges the row accumulators, not their finished
      // figures.
      output.PutCell(MakeAggregateValues(grand, Bits(c2, 2), valueType), c3, kQRCellKindCrossTotals,
                     false);
    }
    // As with the rows, the line is ended only once it has a page; if a new one cannot be started
    // it is left out.
    if (output.WouldOverflowPage(output.GetLineHeight() + doc.footerHeight)) {
      output.EndPage();
      if (doc.StartCrossPage(w1, w3, data)) output.EndLine();
    } else {
      output.EndLine();
    }
  }
  doc.currentRecord = 0;
}

}  // namespace quickreport
