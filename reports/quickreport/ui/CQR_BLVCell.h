// The cells of the quick report's list editor grid. The grid shows a list
// report as one grid column per report column plus a column of line
// headers on the left, and one grid row per kind of report line:
//
//   row 0          column references (each column's data source)
//   row 1          column titles
//   row 2          the detail line (each column's display format)
//   rows 3 .. n+1  break levels 0 .. n-2, the innermost first
//   row n + 2      the grand total
//
// where n is the document's breakLevelCount (sort entries + 1), so a grid
// has n + 3 rows and C + 1 columns for C document columns; grid column c
// (1 .. C) shows document column c - 1. Every cell measures itself from
// the document, draws itself at a place the grid gives, and reads and
// writes its text and font in the document; the grid (CQR_BLVColumnArray.h)
// owns the cells and lays them out.
#pragma once

#include <memory>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/QRFontInfo.h"

class VPainter;
class VString;

namespace quickreport {

// The grid's fixed rows.
enum : SInt32 {
  kBLVRowReferences = 0,
  kBLVRowTitles = 1,
  kBLVRowDetail = 2,
  kBLVRowFirstBreak = 3,
};

// The application's string lists the grid reads: the aggregate names
// (item i + 1 names aggregate bit i) and the line headers' labels (1 the
// titles, 2 the detail, 4 the grand total, 5 a break level with "%1" for
// the source of the column it breaks on).
constexpr SInt16 kQRAggregateNamesList = 135;
constexpr SInt16 kQRRowLabelsList = 137;

// The QRLineCode of a grid row (0 for the references): 1 titles -1, 2 the
// detail -2, a break row r its level r - 2, or -3 once r - 2 is beyond the
// sort entries (the grand total).
SInt16 BLVRowLineCode(const CQR_Document& document, SInt32 row);
// The QRStyleCode of a grid row: the titles 0, the detail 1, a break row
// r the style 2 + (r - 3); -1 for the references.
SInt16 BLVRowStyleCode(SInt32 row);
// The break level of a break row (row - 3); -1 for the other rows.
SInt16 BLVRowLevel(SInt32 row);
// The label of a line header: empty for row 0, else an item of 'STR#'
// 137, a break level's with "%1" replaced by the source of its column.
void GetBLVRowLabel(const CQR_Document& document, SInt32 row, VString& out);

// One grid cell. Measure sets width and height in pixels from the
// document; the grid then gives every cell its row's height and its
// column's width. selected is set by the selection alone.
class CQR_BLVCell : public VObject {
 public:
  ~CQR_BLVCell() override;

  virtual void Measure(CQR_Document& document, SInt32 row, SInt32 column) = 0;
  // The cell with its top-left corner at (left, top) of the painter.
  virtual void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                    SInt32 column, SInt32 row) = 0;
  // The cell's editable text, and an edited text stored in the document.
  virtual void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) = 0;
  virtual void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) = 0;
  // The style of the cell's text: false and nothing for the cells that
  // have none (line headers, references).
  virtual bool GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
                       CQR_FontInfo& out) const;
  virtual void SetFont(CQR_Document& document, SInt32 column, SInt32 row,
                       const CQR_FontInfo& style);

  SInt16 height = 0;
  SInt16 width = 0;
  UInt8 selected = 0;
};

// Grid column 0: the row's label in a look box, in the system font 6.
class CQR_BLVCellLineHeader : public CQR_BLVCell {
 public:
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
};

// Row 0: the column's data source in a look box, in the system font 6.
class CQR_BLVCellColReference : public CQR_BLVCell {
 public:
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
};

// The cells of the data columns' styled rows share their drawing: the
// style applied, the background (two bands with a second colour), the
// hidden overlay, the text in the class's text rectangle, the hilite.
class CQR_BLVStyledCell : public CQR_BLVCell {
 public:
  void Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top, SInt32 column,
            SInt32 row) override;
  bool GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
               CQR_FontInfo& out) const override;
  void SetFont(CQR_Document& document, SInt32 column, SInt32 row,
               const CQR_FontInfo& style) override;

 protected:
  // The text and where it goes: (left + dx, top + 2, width - 4, height - dh).
  virtual void DrawContent(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                           SInt32 column, SInt32 row, SInt16 justification);
  virtual SInt32 TextInsetLeft() const { return 2; }
  virtual SInt32 TextInsetHeight() const { return 2; }
};

// Row 1: the column title in the title style.
class CQR_BLVCellColTitle : public CQR_BLVStyledCell {
 public:
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;
};

// Row 2: the column's display format, resolved, in the detail style.
class CQR_BLVCellData : public CQR_BLVStyledCell {
 public:
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;

 protected:
  SInt32 TextInsetLeft() const override { return 4; }
  SInt32 TextInsetHeight() const override { return 3; }
};

// Rows 3 and up: the break text of the level, or the list of its
// aggregates (icon and name a line) when the text is empty.
class CQR_BLVCellBreak : public CQR_BLVStyledCell {
 public:
  void Measure(CQR_Document& document, SInt32 row, SInt32 column) override;
  void GetText(const CQR_Document& document, SInt32 column, SInt32 row, VString& out) override;
  void SetText(CQR_Document& document, SInt32 column, SInt32 row, const VString& text) override;

 protected:
  void DrawContent(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                   SInt32 column, SInt32 row, SInt16 justification) override;
};

// The cell a grid place takes when the grid is built.
std::unique_ptr<CQR_BLVCell> NewBLVCell(SInt32 column, SInt32 row);

// Hatches the cell when its column or its line is hidden: pattern 12 in
// grey C0C0C0, then a diagonal cross hatch in grey 808080, both or'ed over
// what the cell shows; the drawing mode is copy again afterwards.
void DrawHiddenOverlay(const CQR_BLVCell& cell, const CQR_Document& document, VPainter& painter,
                       SInt32 left, SInt32 top, SInt32 column, SInt32 row);

// What the editors' cells share. A cell's background in its style: with an
// alternate colour two bands splitting the inner rows (the upper half in
// the first colour), else one colour, else nothing.
void DrawCellBackground(VPainter& painter, const CQR_FontInfo& style, SInt32 left, SInt32 top,
                        SInt32 width, SInt32 height);
// A break cell's aggregates, one line each in the order of their bits:
// the icon at the left, the name beside it in the given alignment.
void DrawAggregateList(VPainter& painter, UInt8 bits, UInt8 align, SInt32 left, SInt32 top,
                       SInt32 width, SInt32 height);
// Item index of the application's 'STR#' list (empty when it is missing).
VStr<255> QRListString(SInt16 list, SInt16 index);

}  // namespace quickreport
