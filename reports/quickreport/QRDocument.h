// The quick report document: an owning array of columns with a sort list,
// page settings, a page header and footer and the output the report goes
// to. Every column has a title cell, detail cells and one break line per
// break level: one for each sort entry (the innermost first) and a last one
// for the grand total. The document is changed only through its operations
// (QRDocumentOps.cpp), which keep the sort list and every column's break
// lines in step and tell the owner once per change.
//
// Nothing here measures text: what needs a measure (automatic widths, line
// heights) asks the QRTextMeasure the caller gives (the screen models of
// reports/quickreport/ui make one over the report's measuring painter);
// without one, a width stays to be computed and a height counts 0 per line.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QRDataRefs.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/QROutput.h"

class VValue;
class VPicture;
class VFile;
class VStream;

namespace forms {
class CIFF_File;
struct IFFGroupContext;
}  // namespace forms

namespace quickreport {

class CQR_Document;
struct QROldColumnRecord;
struct QROldBreakRecord;
class CQR_CrossData;

// Line codes of the hidden, border and spacing operations.
enum QRLineCode : SInt16 {
  kQRLineTitle = -1,
  kQRLineDetail = -2,
  kQRLineGrandTotal = -3,
  // 1 to n: break line 1 to n, 1-based.
};

// Cell-kind codes of the style operations.
enum QRStyleCode : SInt16 {
  kQRStyleTitle = 0,
  kQRStyleDetail = 1,
  kQRStyleBreakFirst = 2,  // 2 + e: break line e (0-based)
  kQRStyleHeader = 1000,
  kQRStyleFooter = 1001,
};

// Aggregates of a break line.
enum QRAggregateBits : UInt8 {
  kQRAggregateSum = 1,
  kQRAggregateAverage = 2,
  kQRAggregateMinimum = 4,
  kQRAggregateMaximum = 8,
  kQRAggregateCount = 16,
  kQRAggregateDeviation = 32,
  kQRAggregateAll = 63,
};

// Space after a break line: 0 none, 1 to 29999 extra points, negative its
// magnitude as a percentage, 30000 and above a page break.
using QRBreakSpacing = SInt16;
constexpr QRBreakSpacing kQRSpacingPageBreakFirst = 30000;
constexpr QRBreakSpacing kQRSpacingPageBreak = 32000;  // what the editor stores

// Report kinds.
enum : SInt32 { kQRListReport = 0, kQRCrossTable = 1 };

// The break levels and columns a cross table is made with.
constexpr SInt16 kQRCrossLevels = 3;

// Running statistics of one column at one break level (and, in cross
// tables, of one cell, cross column, row or the whole table). Reset, no
// number has been added: the minimum is 1.6e308 and the maximum not a number.
struct QRAccumulator {
  SInt32 count = 0;
  double minimum = 1.6e308;
  double maximum = std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  double sumOfSquares = 0;

  void Reset() { *this = QRAccumulator(); }
  // A value that is not a number only counts, so averages divide by the
  // records added.
  void Add(double value);
  // Adds other's records: sums add, the extremes widen, the counts add.
  void Merge(const QRAccumulator& other);
};

// What measures text for the document; reports/quickreport/ui makes one over
// the report's measuring painter.
class QRTextMeasure {
 public:
  virtual ~QRTextMeasure() = default;
  // The widest paragraph of text set in style (paragraphs end with code 13).
  virtual SInt32 TextWidth(const CQR_FontInfo& style, const VString& text) const = 0;
  virtual SInt16 LineHeight(const CQR_FontInfo& style) const = 0;
  // Aggregate icon 0's size; 0 when it is missing.
  virtual SInt16 AggregateIconWidth() const = 0;
  virtual SInt16 AggregateIconHeight() const = 0;
};

// Who shows the document: told once per change, and which editor to show
// when the kind is set.
class QRDocumentOwner {
 public:
  virtual ~QRDocumentOwner() = default;
  virtual void DocumentChanged(const CQR_Document& document) = 0;
  virtual void ShowEditorForKind(SInt32 kind) = 0;
  // Whether the editor's command of that number is enabled; a report is
  // computed only into an output whose kind's command is. An owner without
  // commands enables every one.
  virtual bool IsCommandEnabled(SInt32 /*command*/) const { return true; }
};

class CQR_BreakLine : public VObject {
 public:
  CQR_BreakLine() = default;
  CQR_BreakLine(const VString& text, const CQR_FontInfo& style);
  // Copies what is stored; the accumulator starts reset.
  CQR_BreakLine(const CQR_BreakLine& other);
  CQR_BreakLine& operator=(const CQR_BreakLine&) = delete;
  ~CQR_BreakLine() override;

  // The height of the break cell in points (0 per line without a measure).
  SInt16 GetHeight(const QRTextMeasure* measure) const;

  // ---- The document file (QRDocumentFile.cpp, QROldDocument.cpp).
  // An older file's break record: text, style (default colours) and the
  // aggregate byte's low 5 bits; not hidden.
  explicit CQR_BreakLine(const QROldBreakRecord& record);
  // The 'Brek' group just entered: 'Font', 'Info' (text, aggregates, then
  // when present hidden and spacing), 'Brdr'. The first IFF error.
  SInt32 ReadFromIFF(forms::CIFF_File& reader);
  SInt32 WriteToIFF(forms::CIFF_File& writer) const;

  VStr<63> breakText;
  CQR_FontInfo cellStyle;
  UInt8 aggregates = 0;
  UInt8 hidden = 0;
  QRAccumulator accumulator;
  QRBreakSpacing spacing = 0;
  QRBorderSet borders;
};

// Owning arrays: removing an element or destroying the array deletes it.
template <typename T>
class QROwningArray {
 public:
  SInt32 Count() const { return SInt32(items_.size()); }
  bool Valid(SInt32 index) const { return index >= 0 && index < Count(); }
  T* At(SInt32 index) const { return Valid(index) ? items_[size_t(index)].get() : nullptr; }
  // Clamped to 0 .. Count(); the array takes item.
  void Insert(std::unique_ptr<T> item, SInt32 position);
  void Append(std::unique_ptr<T> item) { items_.push_back(std::move(item)); }
  void Delete(SInt32 index);
  std::unique_ptr<T> Take(SInt32 index);
  void Swap(SInt32 a, SInt32 b);
  void DeleteAll() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

template <typename T>
void QROwningArray<T>::Insert(std::unique_ptr<T> item, SInt32 position) {
  if (position < 0) position = 0;
  if (position > Count()) position = Count();
  items_.insert(items_.begin() + position, std::move(item));
}

template <typename T>
void QROwningArray<T>::Delete(SInt32 index) {
  if (Valid(index)) items_.erase(items_.begin() + index);
}

template <typename T>
std::unique_ptr<T> QROwningArray<T>::Take(SInt32 index) {
  if (!Valid(index)) return nullptr;
  std::unique_ptr<T> item = std::move(items_[size_t(index)]);
  items_.erase(items_.begin() + index);
  return item;
}

template <typename T>
void QROwningArray<T>::Swap(SInt32 a, SInt32 b) {
  if (Valid(a) && Valid(b)) std::swap(items_[size_t(a)], items_[size_t(b)]);
}

using CQR_ArrayBreakLines = QROwningArray<CQR_BreakLine>;

// The values of one report cell handed to an output.
class CGenValueArray : public QROwningArray<VValue> {};

class CQR_Column : public VObject {
 public:
  explicit CQR_Column(CQR_Document* owner);
  // Copies a model's styles, title height, format, hidden flags and as many
  // break lines (hidden flag, spacing and style per level) as it has.
  CQR_Column(CQR_Document* owner, const CQR_Column* model);
  CQR_Column(const CQR_Column&) = delete;
  CQR_Column& operator=(const CQR_Column&) = delete;
  ~CQR_Column() override;

  SInt16 GetBreakLineCount() const { return SInt16(breakLines.Count()); }
  // Nothing outside 0 .. count; a stash index in range takes that stashed
  // line out of the stash, else a new empty line.
  void InsertBreakLine(SInt16 position, SInt32 stashIndex);
  void StashBreakLines();
  // The break line of a line code (-3 the last, 1 .. count), else null.
  CQR_BreakLine* BreakLineOfCode(SInt16 code) const;

  bool IsLineHidden(SInt16 code) const;
  void SetLineHidden(SInt16 code, bool flag);
  // Levels 1 .. count - 1 only: the grand total has no spacing.
  QRBreakSpacing GetBreakSpacing(SInt16 level) const;
  void SetBreakSpacing(SInt16 level, QRBreakSpacing value);
  bool GetBorders(SInt16 code, QRBorderSet& out) const;
  void SetBorders(SInt16 code, const QRBorderSet& set);

  // Accepted only when it suits the reference's type: a picture, date or
  // time column takes one character naming an entry of its format list.
  void SetFormat(const VString& text);
  // The format of a line; a numbered one is resolved into its list's text,
  // or given as its number.
  void GetFormat(VString& out, SInt16 code, bool resolve) const;
  // The width the editor and outputs use; without a measure it stays -1.
  void ComputeWidth(const QRTextMeasure* measure);
  void ComputeTextWidth(const QRTextMeasure* measure);
  // The reference changed (or its format, title, style): the width is
  // computed again and the run-time values dropped.
  void ResetValues(const QRTextMeasure* measure);
  // The justification of break line index (0-based) once automatic is
  // resolved: left for a text, none without a reference, else by the
  // reference's type; 0 for no such line. The screen models apply the
  // line's style themselves.
  SInt16 BreakJustification(SInt16 index) const;
  // Adds the current value to the accumulator of break line level.
  void AccumulateValue(SInt16 level, bool subLine);
  // The current value (the column takes it).
  void SetCurrentValue(VValue* value);

  // ---- The document file (QRDocumentFile.cpp, QROldDocument.cpp).
  // The 'Col ' group just entered, its 'Brek' groups going to the reader's
  // GetForm (the document appends them to its last column). The first IFF
  // error; a data reference chunk that fails its checks is -7.
  SInt32 ReadFromIFF(forms::CIFF_File& reader);
  SInt32 WriteToIFF(forms::CIFF_File& writer) const;
  // A new break line read from the 'Brek' group just entered, appended.
  SInt32 AddBreakLineFromIFF(forms::CIFF_File& reader);
  // An older file's column: its record, breakCount break records and, for
  // a formula column, its code (taken over, already validated). 0, or -1
  // when the column cannot be made: a formula column without code, or a
  // field outside the structure (it could not be stored again).
  SInt32 InitFromOldRecord(const QROldColumnRecord& record, const QROldBreakRecord* breaks,
                           SInt16 breakCount, Handle code);

  QRBorderSet titleBorders;
  QRBorderSet detailBorders;
  VStr<63> title;
  std::unique_ptr<CQR_Data_Ref> dataRef;
  CQR_FontInfo titleStyle;
  CQR_FontInfo dataStyle;
  SInt32 left = 0;
  SInt16 titleHeight = 0;
  SInt16 width = 0;
  SInt16 computedWidth = -1;
  VStr<63> format;
  std::unique_ptr<VValue> currentValue;
  std::unique_ptr<VValue> previousValue;
  std::vector<SInt32> subValues;
  UInt8 autoWidth = 1;
  UInt8 reservedFlag = 0;
  UInt8 repeatValues = 1;
  UInt8 hidden = 0;
  UInt8 changed = 0;
  UInt8 titleHidden = 0;
  UInt8 detailHidden = 0;
  UInt8 isSortColumn = 0;
  CQR_ArrayBreakLines breakLines;
  CQR_ArrayBreakLines breakStash;
  CQR_Document* document = nullptr;  // not owned
};

// The format lists of the value types that take numbered formats: 73
// dates, 75 pictures, 148 times; 0 for any other type.
SInt16 FormatListOfType(UInt8 valueType);
// The number of strings of a 'STR#' list; 0 when it is missing.
SInt16 StringListCount(SInt16 listId);

using CQR_ArrayColumns = QROwningArray<CQR_Column>;

class CQR_Document : public CQR_ArrayColumns {
 public:
  // A list report on the table, without columns.
  CQR_Document(QRDocumentOwner* owner, SInt16 table);
  CQR_Document(const CQR_Document&) = delete;
  CQR_Document& operator=(const CQR_Document&) = delete;
  ~CQR_Document();

  void Reset();
  void SetReportKind(SInt32 kind);
  void SetTable(SInt16 table);
  void SetMeasure(const QRTextMeasure* m) { measure = m; }
  void SetOutput(std::unique_ptr<CQR_Output> out) { output = std::move(out); }

  // ---- Change notices.
  void MarkChanged();
  void MarkStructureChanged();

  // ---- Columns.
  CQR_Column* Column(SInt32 index) const { return At(index); }
  void InsertColumn(SInt32 position, const VString& referenceText);
  void DeleteColumn(SInt32 index);
  void MoveColumn(SInt32 index, bool towardEnd);
  void SetColumnTitle(SInt32 index, const VString& text);
  void GetColumnTitle(SInt32 index, VString& out) const;
  void SetColumnWidth(SInt32 index, SInt16 value);
  SInt16 GetColumnWidth(SInt32 index) const;
  bool IsAutoWidth(SInt32 index) const;
  void SetColumnFormat(SInt32 index, const VString& text);
  void GetColumnFormat(SInt32 index, VString& out, bool resolve) const;
  void SetColumnHidden(SInt32 index, bool flag);
  bool IsColumnHidden(SInt32 index) const;
  void SetRepeatValues(SInt32 index, bool flag);
  bool GetRepeatValues(SInt32 index) const;
  CQR_Data_Ref* GetColumnDataRef(SInt32 index) const;
  void GetColumnSourceText(SInt32 index, VString& out, bool alternate) const;
  UInt8 GetColumnValueType(SInt32 index) const;
  VValue* GetPreviousValue(SInt32 index) const;
  // A new reference from the text, then the column reset.
  void SetColumnSource(SInt32 index, const VString& text);
  SInt16 GetDetailLineHeight(SInt32 index) const;
  SInt16 GetTitleTextHeight(SInt32 index) const;
  SInt16 GetBreakLineHeight(SInt32 index, SInt16 level) const;

  // ---- Data references: one field name makes a field reference, any
  // other expression a formula "C" and its number; null when the text does
  // not parse.
  std::unique_ptr<CQR_Data_Ref> NewDataRef(const VString& text, SInt16 number);
  std::unique_ptr<CQR_Data_Ref> NewDataRefFromString(const VString& text, SInt16 number) {
    return NewDataRef(text, number);
  }

  // ---- Sort order and break levels.
  SInt16 GetSortEntry(SInt32 i) const;
  SInt32 GetSortCount() const { return SInt32(sortList.size()); }
  void SetSortOrder(const std::vector<SInt16>& entries);
  void SetBreakFunctions(SInt32 index, SInt16 level, UInt8 bits);
  UInt8 GetBreakFunctions(SInt32 index, SInt16 level) const;
  void SetBreakText(SInt32 index, SInt16 level, const VString& text);
  void GetBreakText(SInt32 index, SInt16 level, VString& out) const;
  void SetLineHidden(SInt16 code, bool flag);
  bool IsLineHidden(SInt16 code) const;
  void SetBreakSpacing(SInt16 code, QRBreakSpacing value);
  QRBreakSpacing GetBreakSpacing(SInt16 code) const;
  void SetBorders(SInt32 index, SInt16 code, const QRBorderSet& set);
  bool GetBorders(SInt32 index, SInt16 code, QRBorderSet& out) const;

  // ---- Styles by cell kind.
  bool GetFontInfo(SInt32 index, SInt16 code, CQR_FontInfo& out) const;
  void SetFontInfo(SInt32 index, SInt16 code, const CQR_FontInfo& style);
  // The justification of a cell kind once automatic is resolved (the title
  // keeps its own); 0 for no such cell.
  SInt16 CellJustification(SInt32 index, SInt16 code) const;
  void SetHeaderFooterFont(bool header, const CQR_FontInfo& style);
  void GetHeaderFooterFont(bool header, CQR_FontInfo& out) const;

  // ---- Header and footer (parts 0 left, 1 centre, 2 right).
  void SetHeaderFooterText(bool header, SInt16 part, const VString& text);
  void GetHeaderFooterText(bool header, SInt16 part, VString& out) const;
  // A picture value gives the band a picture of its own; anything else
  // removes it.
  void SetHeaderFooterPicture(bool header, SInt32 alignment, const VValue* picture);
  void GetHeaderFooterPicture(bool header, SInt32* alignment, VPicture** picture) const;

  // ---- The document file (QRDocumentFile.cpp, QROldDocument.cpp,
  // QRDocumentSaving.cpp). The stream forms, docs/formats/quick-report-document.md.

  // Opens the stream for writing, writes the prefix and FORM 'REPT', and
  // closes it: 0, -3 when it cannot be opened, or the first IFF error.
  SInt32 Save(VStream& stream);
  // Opens the stream for reading and loads the current form or an older
  // one: 0, -3 for an unreadable stream or a missing older record, or the
  // reading's IFF result (-1 a table outside the structure, -7 a break
  // group without a column or a bad reference, -9 an unreadable output).
  // A failure leaves what was read; the caller decides (LoadFile resets).
  SInt32 Load(VStream& stream);
  // Writes documentFile, asking for one when there is none (the daemon's
  // Responder cancels: nothing happens). The file is written beside the old
  // one and replaces it in one step, so a failed save leaves the old file
  // whole; modified is 0 after a save that succeeded.
  void SaveFile();
  // Loads the file of path (a bare name in the database's folder, a colon
  // path as it stands), or asks for one when path is empty. A missing file
  // or a cancelled dialog leaves the document unchanged; a file that fails
  // to load leaves it reset.
  void LoadFile(const VString& path);
  // Forgets documentFile and saves, asking for a file; the old file comes
  // back when none was chosen.
  void SaveAs();
  // Loads documentFile again when the document has one.
  void Revert();
  // One FORM group by its subtype ('REPT', 'Col ', 'Brek', 'Head', 'Futr';
  // any other is skipped with 0); context is the level whose chunk header
  // was just read. A final -1 comes back as 0.
  SInt32 ReadGroup(forms::CIFF_File& reader, forms::IFFGroupContext* context);
  SInt32 ReadHeaderFooter(forms::CIFF_File& reader, bool header);
  SInt32 WriteHeaderFooter(forms::CIFF_File& writer, bool header) const;

  // Where SaveFile writes and Revert reads; null until chosen.
  std::unique_ptr<VFile> documentFile;

  // ---- The computation (reports/quickreport/ui/QRComputation.cpp and
  // QRCrossTable.cpp: it measures through the output).
  // Computes the report over the current selection of its table into its
  // output. OK becomes 1 when it could be computed (also when cancelled or
  // empty), 0 when CanCompute refused or it is computing already. The
  // table's selection, the process's relation-table set and its progress
  // indicator are as they were on every way out, a forced end included.
  void Compute();
  // Computes once into a preview of the printer output (with the print
  // settings of the current output) in place of the output, which is the
  // document's again afterwards (QRPrinterOutput.cpp).
  void ComputeToPreview();
  bool CanCompute();
  // The table walked: the report's, or the one the columns' tables reach
  // it through; -1 after the conflicting-paths alert.
  SInt16 FindMasterTable();
  void SortRecords(SInt16 table, CQR_CrossData* crossData);
  void MeasureColumns(SInt16 table, bool loadRelated);
  void EvaluateColumns(bool firstRecord);
  // True when some level was output.
  bool OutputBreakLines(bool atEnd, bool measureOnly);
  bool IsBreakLevelPrintable(SInt16 level);
  bool StartPage();
  void MeasureCrossTable(CQR_CrossData* crossData);
  bool StartCrossPage(SInt32 width1, SInt32 width3, CQR_CrossData* crossData);
  // Set during a computation once it stops before its end (a cancel, the
  // abort flag, a page refused): the output then keeps its old document.
  UInt8 runEndedEarly = 0;

  std::unique_ptr<CQR_Output> output;
  SInt32 structureChangeCount = 0;
  SInt32 contentChangeCount = 0;
  SInt32 currentRecord = 0;
  SInt32 currentSubLine = 0;
  SInt16 tableNumber = 0;
  SInt32 selectionCount = 0;
  SInt16 marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  SInt16 headerHeight = 25;
  SInt16 footerHeight = 25;
  SInt16 breakLevelCount = 1;
  SInt16 formulaCounter = 0;
  SInt16 rulerUnit = 0;
  SInt32 reportKind = kQRListReport;
  CQR_FontInfo headerStyle;
  CQR_FontInfo footerStyle;
  std::vector<SInt16> sortList;
  UInt8 withFrame = 1;
  UInt8 modified = 0;
  UInt8 loading = 0;
  UInt8 showPrintDialog = 1;
  UInt8 computing = 0;
  VText headerTexts[3];
  VText footerTexts[3];
  std::unique_ptr<VPicture> headerPicture;
  std::unique_ptr<VPicture> footerPicture;
  SInt32 headerPictureAlign = 1;
  SInt32 footerPictureAlign = 1;
  QRDocumentOwner* owner = nullptr;        // not owned
  const QRTextMeasure* measure = nullptr;  // not owned; null measures nothing

 private:
  // The styled cell of a style code, or null.
  CQR_FontInfo* StyleOfCode(SInt32 index, SInt16 code) const;

  // ---- The document file.
  SInt32 ReadReport(forms::CIFF_File& reader);
  SInt32 ReadReportInfo(forms::CIFF_File& reader);
  SInt32 ReadOldDocument(VStream& stream, SInt16 version);
  // Load's last steps: formula numbers, title heights, break levels.
  void FinishLoading();
};

}  // namespace quickreport
