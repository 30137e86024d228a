// The graph output (kind 2502): a quick report drawn as a chart in a graph
// window instead of a listing. While the report is computed it collects
// three arrays of the language: the category labels, the series names and
// the values, row by row. A list report gives one category per group of its
// innermost break level (labelled by the group's last detail line) and one
// series per aggregated column (eight at most); a cross table one category
// per row and one series per cross column, its totals left out. At
// EndDocument the arrays go to the graph window (OpenGraphWindowKind1 for
// lists, OpenGraphWindowKind100 for cross tables), which draws them through
// the chart module.
//
// A run that makes no chart is a failure: the graph window answers no
// chart while the chart module is not installed (or draws none), and the
// output then sets OK to 0 and logs it, so no report claims a chart it did
// not draw.
#pragma once

#include "framework/core/VUniString.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QROutput.h"

namespace quickreport {

// The alerts of a report the graph output refuses ('STR#' 138).
inline constexpr SInt16 kQRGraphMessages = 138;
enum : SInt16 {
  kQRGraphNoLabelColumn = 9,
  kQRGraphNoDataColumn = 10,
  kQRGraphNoSortEntry = 11,
  kQRGraphNoBreakLevel = 12,
};
// The most columns charted, and the longest category label.
inline constexpr SInt32 kQRGraphMaxDataColumns = 8;
inline constexpr SInt32 kQRGraphLabelLength = 80;

class CQR_Graph_Output : public CQR_Output {
 public:
  explicit CQR_Graph_Output(CQR_Document* document) : CQR_Output(document) {}
  ~CQR_Graph_Output() override;

  // A list report is refused (the alert of its message shown and logged,
  // OK 0, false) without a break level (12), an aggregated column (10), a
  // sort entry (11) or a column to label the categories with (9): an
  // alpha, text, date or time column without aggregates. A cross table is
  // never refused.
  bool BeginDocument() override;
  // Hands the arrays to the graph window; no chart made: OK 0, logged. The
  // arrays are disposed either way.
  void EndDocument() override;
  void BeginTitleLine() override {}
  void PutColumnTitle(VString* title, CQR_Column* column, SInt32 kind, bool first,
                      bool last) override;
  void EndTitleLine() override {}
  void BeginLine(SInt32) override {}
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override;
  void EndLine() override {}
  SInt32 GetKind() const override { return kQROutputGraph; }

  SInt32 dataColumnCount = 0;
  SInt32 dataColumns[kQRGraphMaxDataColumns] = {0};  // 0-based, in column order
  SInt32 labelColumn = -1;
  LangValue namesArray;   // text array: series names, a cross table's cross columns
  LangValue labelsArray;  // text array: categories, a cross table's rows
  LangValue valuesArray;  // real array, row by row
  VStr<80> currentLabel;

 private:
  bool IsCross() const;
  SInt32 IndexOf(const CQR_Column* column) const;
  bool IsDataColumn(SInt32 index) const;
  void Refuse(SInt16 message);
  void DisposeArrays();
  bool running_ = false;
};

}  // namespace quickreport
