// Cross tables: a quick report of kind 1 prints a grid whose rows are the
// distinct values of its second column's data, whose cross columns are the
// distinct values of its first column's, and whose cells hold statistics of
// its third column's values over the records sharing a row and a cross
// column, with optional row totals, column totals and a grand total. The
// computation (QRComputation.h) collects the records into a CQR_CrossData,
// orders the cross columns, measures automatic widths and hands the header,
// the rows and the totals row to the output.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"

class VValue;

namespace quickreport {

// One cross column: its value (owned), its width and one cell per row.
class CQR_CrossRefDataColumn : public VObject {
 public:
  // Takes value.
  CQR_CrossRefDataColumn(VValue* value, SInt32 rows);
  ~CQR_CrossRefDataColumn() override;

  std::unique_ptr<VValue> value;
  SInt32 width = 0;
  std::vector<QRAccumulator> cells;  // index = row
  QRAccumulator total;
};

// The owning array of cross columns; Compare orders two by their values.
class CQR_CrossRefDataColumnArray : public QROwningArray<CQR_CrossRefDataColumn> {
 public:
  // 1 when a's value is greater than b's, else -1.
  static SInt32 Compare(const CQR_CrossRefDataColumn& a, const CQR_CrossRefDataColumn& b);
  // Orders the columns by Compare, ascending or descending; equal values
  // keep their order of first appearance.
  void Sort(bool ascending);
};

// What one computation of a cross table collects; made empty before the
// sort and deleted at the end of the computation. Invariant: every cross
// column has rowCount cells.
class CQR_CrossData : public VObject {
 public:
  CQR_CrossData() = default;
  ~CQR_CrossData() override;

  // One record: nothing when the column or row value is null; a null cell
  // value still makes the row and the cross column.
  void AddValues(const VValue* columnValue, const VValue* rowValue, const VValue* cellValue);
  // The first whose value compares equal, else a new one at the end.
  SInt32 FindOrAddColumn(const VValue& value);
  SInt32 FindOrAddRow(const VValue& value);
  SInt32 GetColumnCount() const { return columns.Count(); }
  SInt32 GetRowCount() const { return rowCount; }
  // New copies the caller owns; null for a bad index.
  VValue* GetColumnValue(SInt32 index) const;
  VValue* GetRowValue(SInt32 index) const;
  void SetColumnWidth(SInt32 index, SInt32 width);
  // fixedColumnWidth when above 0, else the column's width; 0 for a bad index.
  SInt32 GetColumnWidth(SInt32 index) const;
  // A reset accumulator for a bad row or column.
  void GetCell(QRAccumulator& out, SInt32 row, SInt32 column) const;
  void GetColumnTotal(QRAccumulator& out, SInt32 column) const;

  CGenValueArray rows;
  CQR_CrossRefDataColumnArray columns;
  SInt32 rowCount = 0;
  SInt32 fixedColumnWidth = -1;
  // The first column's sort entry: positive ascending, negative
  // descending, 0 in order of first appearance.
  SInt16 columnOrder = 0;
};

// Step 1 of a cross table (inside Compute, after the sort): walks the count
// records of table and adds each sub-line's three values.
void CollectCrossData(CQR_Document& document, SInt16 table, SInt32 count, bool loadRelated,
                      CQR_CrossData* data);
// Orders the cross columns, measures and writes the header, rows and totals.
void OutputCrossTable(CQR_Document& document, CQR_CrossData* data);

}  // namespace quickreport
