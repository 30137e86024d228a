/*
 * Turns clicks, commands and column drags in the quick report's list editor into changes to the
 * document, the selection and the grid. A click passes through HandleClick to HandleClickAt, which
 * moves the selection or opens the cell editor. A command passes through HandleMessage, which may
 * replace its number, to DoCommand and on to a Do method. The grid is derived from the document,
 * so methods call SyncGrid before using its cells and after changing the document. UpdateCommands
 * then shows the selection's state in the window's commands. The dragger at the end resizes
 * columns through the view's own width methods.
 */
#include "reports/quickreport/ui/CQR_BuilderListView.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/PseudoResources.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/FormulaEditor.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/ui/CQRBreakSpacingDialog.h"
#include "reports/quickreport/ui/CQRCellBorderDialog.h"

namespace quickreport {

namespace {

// Standard deviation is tested by itself, outside the range from sum to count. DoCommand asks this
// before it tests the style commands, whose range also ends at kQRCmdStdDeviation.
bool IsAggregateCommand(SInt32 command) {
  return (command >= kQRCmdSum && command <= kQRCmdCount) || command == kQRCmdStdDeviation;
}

// These are the commands HandleMessage offers to the hook and then passes to DoCommand itself.
// Other numbers, apart from kQRCmdStoreEditedText, go on to the base class.
bool IsCellCommand(SInt32 command) {
  return (command >= kQRCmdBold && command <= kQRCmdStdDeviation) ||
         (command >= kQRCmdFont && command <= kQRCmdBackColor) || command == kQRCmdAltBackColor ||
         (command >= kQRCmdSizeFirst && command <= kQRCmdSizeLast) ||
         (command >= kQRCmdInsertColumn && command <= kQRCmdAutoFormat);
}

// The justification a justification command sets.
SInt16 JustificationOf(SInt32 command) {
  switch (command) {
    case kQRCmdJustifyLeft: return kQRJustifyLeft;
    case kQRCmdJustifyCenter: return kQRJustifyCentre;
    case kQRCmdJustifyRight: return kQRJustifyRight;
    default: return kQRJustifyAuto;
  }
}

// The fields ApplyFontToSelection leaves alone.
constexpr SInt16 kKeepSize = 0;
constexpr SInt16 kKeepJustification = -1000;
// DoStyleCommand masks real colours with 0x00FFFFFF, so their top byte is 0 and none can equal
// this mark.
constexpr SInt32 kKeepTextColor = SInt32(0xFF000000);
// Serves both background colours in DoStyleCommand; a masked colour is never negative and so never
// equals it.
constexpr SInt32 kKeepBackColor = -2;
// What command 1005 shows for no second background colour.
constexpr SInt32 kNoAltColorValue = SInt32(0xFF000001);
// The resize keeps the width while the pointer stays this near the edge's
// height, and never goes below the minimum.
constexpr SInt32 kResizeVerticalSlop = 20;
constexpr SInt16 kMinimumColumnWidth = 10;

// The names of the structure's named formats ('STQ7' 0) as they are
// stored: a structure without the resource has none, and nothing is made
// for it (opening a menu writes nothing). Counts and lengths are held to
// the bytes there.
std::vector<std::string> StructureFormatNames() {
  std::vector<std::string> names;
  Handle h = GetPseudoResource(kStylesType, 0, true);
  if (h == nullptr) return names;
  // The data starts with a two-byte big-endian count. A handle too short for it gives no names.
  const SInt64 size = GetHandleSize(h);
  if (size < 2) return names;
  const auto* bytes = reinterpret_cast<const UInt8*>(*h);
  // Only whole entries are counted, so a partial entry at the end is never read. With room for 3
  // entries, a stored count of 10 gives 3 names, and a negative count gives none.
  const SInt64 fit = (size - 2) / kStyleEntryBytes;
  const SInt64 count =
      std::min<SInt64>(std::max<SInt16>(SInt16(platform::ReadBE16(bytes)), 0), fit);
  for (SInt64 i = 0; i < count; ++i) {
    const UInt8* entry = bytes + 2 + i * kStyleEntryBytes;
    // An entry begins with its length byte. The length is held to 31, so a larger stored value
    // can't carry the read further into the bytes that follow.
    const size_t length = std::min<size_t>(entry[0], 31);
    names.emplace_back(reinterpret_cast<const char*>(entry + 1), length);
  }
  return names;
}

}  // namespace

CQR_BuilderListView::CQR_BuilderListView(VView* parent, CQR_BuilderWindowLink* link,
                                         const VRect* rect)
    : CQR_BuilderView(parent, link, rect) {}

CQR_BuilderListView::~CQR_BuilderListView() = default;

// Rebuild is given the selection along with the document, and a true result asks for a redraw. The
// sizes are computed on every call, whatever Rebuild returns. Without a document the grid stays as
// it was.
void CQR_BuilderListView::SyncGrid() {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return;
  if (grid.Rebuild(*document, &selection)) Invalidate(kInvalPending);
  grid.ComputeSizes(*document);
}

// ---- drawing and the mouse

void CQR_BuilderListView::Draw(VPainter* painter) {
  CQR_Document* document = GetDocument();
  if (painter == nullptr || document == nullptr) return;
  SyncGrid();
  grid.DrawGrid(*document, *painter, &ruler, &selection, GetWidth(), GetHeight(), GetScrollH(),
                GetScrollV());
  // A non-zero markerPosition means that a marker is on screen. Since drawing it a second time
  // removes it, a repaint during a drag has to put it back, or the next removal would draw one
  // instead.
  if (markerPosition != 0) DrawDropMarker(markerPosition, painter);
}

bool CQR_BuilderListView::Click(VClic* clic) {
  SInt32 column = -1, row = -1;
  HandleClick(clic, true, &column, &row);
  return true;
}

bool CQR_BuilderListView::ContextualClick(VClic* clic) {
  SInt32 column = -1, row = -1;
  // Selects the clicked cell first, so that the menu's commands act on it. With editing off, a
  // column edge counts as outside and clears the selection.
  HandleClick(clic, false, &column, &row);
  CQR_Document* document = GetDocument();
  if (document == nullptr) return true;
  // HandleClick hands back only the column and row, so the zone the menu needs is found by a
  // second hit test.
  const SInt16 zone = grid.HitTest(clic->GetX(), clic->GetY() - GetRulerHeight(), &column, &row);
  RunContextualMenu(clic, zone, column, row);
  return true;
}

SInt32 CQR_BuilderListView::HandleKey(const VKeySwitch& key) {
  // Keys go to the cell editor's text zone only while the editor is visible; otherwise the view
  // returns 0 and leaves the key alone.
  if (cellEditor != nullptr && cellEditor->GetOwnVisible() && cellEditor->GetZone() != nullptr)
    return cellEditor->GetZone()->HandleKey(key);
  return 0;
}

void CQR_BuilderListView::GetEditorRect(SInt32 column, SInt32 row, VRect* out) {
  VRect cell;
  // Cell rectangles are measured from below the ruler, so the ruler's height is added here, just
  // as it is subtracted before each hit test. With a ruler of 16, a cell at left 100 and top 40
  // puts the editor at 102, 56, with the cell's width and height.
  grid.GetCellRect(column, row, &cell);
  *out = VRect(cell.GetLeft() + 2, cell.GetTop() + GetRulerHeight(), cell.GetWidth(),
               cell.GetHeight());
}

void CQR_BuilderListView::HandleClick(VClic* clic, bool editingAllowed, SInt32* outColumn,
                                      SInt32* outRow) {
  CQR_Document* document = GetDocument();
  *outColumn = *outRow = -1;
  if (document == nullptr || clic == nullptr) return;
  SyncGrid();
  const SInt32 h = clic->GetX(), v = clic->GetY() - GetRulerHeight();
  SInt16 zone = grid.HitTest(h, v, outColumn, outRow);
  // Without editing, an edge counts as outside, so a contextual click never starts a resize.
  if (!editingAllowed && zone != kBLVHitInside) zone = kBLVHitOutside;
  if (editingAllowed && (zone == kBLVHitLeftEdge || zone == kBLVHitRightEdge)) {
    // The edit ends before the drag, because the editor was placed over a cell rectangle that the
    // new width makes out of date.
    EndCellEditing();
    CQR_ColResizeDragger dragger(this, window, clic);
    dragger.TrackDrag();
    // Besides the commands, this brings the content size in line with the grid's new total width.
    UpdateCommands();
    return;
  }
  HandleClickAt(VPoint(clic->GetX(), clic->GetY()), editingAllowed, clic->IsDoubleClick(),
                outColumn, outRow);
}

// Works from a plain point and tries four outcomes in order. A click that is not inside a cell
// clears the selection, a double click on the column references asks for the formula editor, a
// click on the cell already selected alone opens the cell editor, and any other click selects its
// cell. Editing a cell therefore takes one click to select it and another to open it.
void CQR_BuilderListView::HandleClickAt(const VPoint& point, bool editingAllowed, bool doubleClick,
                                        SInt32* outColumn, SInt32* outRow) {
  CQR_Document* document = GetDocument();
  *outColumn = *outRow = -1;
  if (document == nullptr) return;
  SyncGrid();
  SInt32 column = -1, row = -1;
  SInt16 zone = grid.HitTest(point.GetX(), point.GetY() - GetRulerHeight(), &column, &row);
  *outColumn = column;
  *outRow = row;
  if (!editingAllowed && zone != kBLVHitInside) zone = kBLVHitOutside;
  if (zone != kBLVHitInside) {
    EndCellEditing();
    // A column edge without a click to follow resizes nothing.
    if (!selection.IsEmpty()) {
      selection.Clear();
      // The cells hold their own selected flags, so each change to the selection has to be
      // followed by ApplyToCells before the redraw.
      selection.ApplyToCells(grid);
      Invalidate(kInvalPending);
    }
    UpdateCommands();
    return;
  }
  if (editingAllowed && doubleClick && row == kBLVRowReferences) {
    // Goes through HandleMessage rather than straight to DoCommand, so the hook is offered this
    // command too. DoFormulaCommand then acts only if exactly one column from 1 on is selected.
    HandleMessage(this, kQRCmdEditFormula, 0);
    return;
  }
  // Column 0 holds the line headers and row 0 the column references. Neither opens the editor,
  // which is why both indexes must be at least 1 below.
  CQR_BLVCell* cell = grid.Cell(column, row);
  if (editingAllowed && cellEditor != nullptr && cell != nullptr &&
      selection.IsSingleCell(column, row) && column >= 1 && row >= 1) {
    if (row == kBLVRowDetail) {
      // The formats of pictures, dates and times come from the format menu.
      CQR_Data_Ref* ref = document->GetColumnDataRef(column - 1);
      // A detail cell with no data reference, or with another kind of value, stays selected and
      // opens no editor. The document's columns start at 0 where the grid's data columns start at
      // 1, hence column - 1 here and in the other calls on the document.
      if (ref == nullptr || !ref->IsTextOrNumber()) return;
    }
    VRect rect;
    GetEditorRect(column, row, &rect);
    PlaceCellEditor(rect);
    VText text;
    cell->GetText(*document, column, row, text);
    cellEditor->SetText(text, true);
    cellEditor->SelectAll();
    CQR_FontInfo font;
    if (cell->GetFont(*document, column, row, font)) {
      cellEditor->SetFont(font.fontNumber);
      cellEditor->SetSize(font.fontSize);
      // The same editor serves one cell after another, so the style is reset before this cell's
      // bits are added. Otherwise bold from an earlier cell would stay on.
      cellEditor->SetPlain();
      if (font.style & 1) cellEditor->SetBold(true);
      if (font.style & 2) cellEditor->SetItalic(true);
      if (font.style & 4) cellEditor->SetUnderline(true);
    }
    // Filling the editor is no edit of the cell.
    pendingMessage = 0;
    cellEditor->SetVisible(true);
    cellEditor->RequestTarget();
    // Remembered so that StoreEditedText can tell whether the view still shows the document in
    // which this edit began.
    editedDocument = document;
    return;
  }
  // StoreEditedText writes to the first cell of the selection, so the edit must end before the
  // selection moves. Text stored afterwards would land in the newly clicked cell.
  EndCellEditing();
  selection.SetCell(column, row);
  selection.ApplyToCells(grid);
  Invalidate(kInvalPending);
  UpdateCommands();
}

// Writes the editor's text into the cell being edited and leaves the editor open. HandleMessage
// calls it for kQRCmdStoreEditedText.
void CQR_BuilderListView::StoreEditedText() {
  CQR_Document* document = GetDocument();
  if (cellEditor == nullptr || !cellEditor->GetOwnVisible()) return;
  if (document == nullptr || document != editedDocument) {
    // The document the edit began in was replaced or closed: nothing of
    // the edit goes anywhere.
    EndCellEditing();
    return;
  }
  SInt32 column = -1, row = -1;
  selection.GetFirst(&column, &row);
  CQR_BLVCell* cell = grid.Cell(column, row);
  if (cell == nullptr) return;
  VText text;
  cellEditor->GetText(text, true);
  cell->SetText(*document, column, row, text);
  // The new text can change the cell's size, so the grid is brought up to date before the editor's
  // rectangle is taken from it.
  SyncGrid();
  VRect rect;
  GetEditorRect(column, row, &rect);
  // The editor is placed again only when the cell's width or height differs from its own.
  if (rect.GetWidth() != cellEditor->GetWidth() || rect.GetHeight() != cellEditor->GetHeight())
    PlaceCellEditor(rect);
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::EndCellEditing() { CQR_BuilderView::EndCellEditing(); }

SInt32 CQR_BuilderListView::GetHelpId(const VPoint& point) {
  SyncGrid();
  SInt32 column = -1, row = -1;
  const SInt16 zone = grid.HitTest(point.GetX(), point.GetY() - GetRulerHeight(), &column, &row);
  // Edges are tested first, so their help also appears beside a selected cell. The editable cell's
  // help needs that cell to be the whole selection.
  if (zone == kBLVHitLeftEdge || zone == kBLVHitRightEdge) return kQRHelpColumnEdge;
  if (zone == kBLVHitInside && selection.IsSingleCell(column, row)) return kQRHelpEditableCell;
  return 0;
}

// ---- drops

SInt32 CQR_BuilderListView::DropPositionAt(const VPoint& point) {
  SyncGrid();
  // Only the horizontal place matters. The scroll offset turns the view coordinate into one
  // measured from the grid's left side.
  return grid.GetDropPosition(point.GetX() + GetScrollH());
}

// A positive position is a vertical line after that many columns; zero or a negative one is a
// frame around column -position. DrawDragFeedback calls this without a painter, both to show a
// marker and to remove it.
void CQR_BuilderListView::DrawDropMarker(SInt32 position, VPainter* drawing) {
  // A painter passed in stays with the caller. One taken here has to be released at the end.
  VPainter* painter = drawing != nullptr ? drawing : GetPainter();
  if (painter == nullptr) return;
  const SInt32 count = grid.GetColumnCount();
  const SInt32 top = GetScrollV(), height = GetHeight();
  painter->SetLineColor(10);
  painter->SetLinePattern(6);
  painter->SetLineWidth(3);
  // Drawn twice, the marker is gone.
  const SInt16 mode = painter->SetDrawingMode(2);
  if (position > 0) {
    // The widths of the columns before the line add up to its place. With widths 40 and 60,
    // position 2 gives 100 and the line is drawn at 99.
    SInt32 s = 0;
    if (position >= 1 && position <= count)
      for (SInt32 c = 0; c < position; ++c) s += grid.Column(c)->width;
    painter->DrawLine(s - 1, top, s - 1, top + height);
  } else {
    const SInt32 p = -position;
    // Position -1 frames column 1, whose left side is the width of column 0. An index outside the
    // grid leaves the left side and width at 0.
    SInt32 left = 0, width = 0;
    if (p >= 0 && p < count) {
      for (SInt32 c = 0; c < p; ++c) left += grid.Column(c)->width;
      width = grid.Column(p)->width;
    }
    painter->FrameRectCoords(left, top, width, height);
  }
  painter->SetDrawingMode(mode);
  painter->SetLineWidth(1);
  if (drawing == nullptr) ReleasePainter();
}

void CQR_BuilderListView::DrawDragFeedback(VDragger* /*dragger*/, const VPoint& point, SInt32 phase,
                                           VPainter* /*painter*/, void* /*data*/) {
  // Phase 1 takes the marker away and forgets it, so that Draw doesn't bring it back.
  if (phase == 1) {
    if (markerPosition != 0) DrawDropMarker(markerPosition);
    markerPosition = 0;
    return;
  }
  const SInt32 position = DropPositionAt(point);
  // In phase 2 a marker that is already at this position is left alone. Any other phase, a new
  // position or a missing marker leads to a redraw.
  if (position != shownDragPosition || phase != 2 || markerPosition == 0) {
    // The old marker must be drawn again at its own position before the new one appears. Moving
    // from 2 to 3 draws 2, which removes it, then draws 3 and stores 3 in markerPosition.
    if (markerPosition != 0) DrawDropMarker(markerPosition);
    DrawDropMarker(position);
    markerPosition = position;
  }
  shownDragPosition = position;
  acceptedDropPosition = position;
}

bool CQR_BuilderListView::CanAcceptDrag(VDragger* drag, void* /*data*/) {
  if (drag != nullptr) {
    SInt32 h = 0, v = 0, oh = 0, ov = 0;
    // The mouse position comes in screen coordinates, so the view's origin is subtracted before
    // the drop position is looked up. The drag is accepted whether or not there is a dragger to
    // ask.
    drag->GetMousePosition(&h, &v);
    GetScreenOrigin(&oh, &ov);
    acceptedDropPosition = DropPositionAt(VPoint(h - oh, v - ov - GetRulerHeight()));
  }
  return true;
}

void CQR_BuilderListView::ReceiveDrop(VDragger*, const VPoint&, void*) {}

// ---- widths

SInt16 CQR_BuilderListView::GetColumnWidth(SInt32 column) {
  SyncGrid();
  const CQR_BLVColumn* c = grid.Column(column);
  // A column the grid doesn't have gives a width of 0.
  return c != nullptr ? c->width : 0;
}

// Runs at each step of a resize drag. It changes the grid's column and its cells directly instead
// of rebuilding the grid, and asks for an immediate redraw so that the edge follows the pointer.
void CQR_BuilderListView::SetColumnWidth(SInt32 column, SInt16 width) {
  CQR_Document* document = GetDocument();
  CQR_BLVColumn* c = grid.Column(column);
  if (document == nullptr || c == nullptr) return;
  c->width = width;
  for (auto& cell : c->cells) cell->width = width;
  // Column 0 has no counterpart in the document, so its width is changed in the grid only.
  if (column >= 1) document->SetColumnWidth(column - 1, width);
  Invalidate(kInvalNow);
}

SInt32 CQR_BuilderListView::GetResizeColumn(const VPoint& point) {
  SyncGrid();
  SInt32 column = -1, row = -1;
  const SInt16 zone = grid.HitTest(point.GetX(), point.GetY() - GetRulerHeight(), &column, &row);
  // A left edge resizes the column before it: the left edge of column 3 gives 2. At column 0 the
  // result is -1, which the dragger takes as nothing to resize.
  if (zone == kBLVHitLeftEdge) return column - 1;
  if (zone == kBLVHitRightEdge) return column;
  return -1;
}

// Inner vertical borders are never offered. Horizontal ones need a range that ends below row 1 and
// starts above the grid's last row: with 5 rows, a range starting at row 4 fails because 4 + 1 is
// not less than 5.
void CQR_BuilderListView::GetInnerBorderOptions(bool* vertical, bool* horizontal) {
  *vertical = false;
  *horizontal = selection.lastRow > 1 && selection.firstRow + 1 < grid.GetRowCount();
}

bool CQR_BuilderListView::OneColumnSelected() const {
  // A first column of 0 stands for whole rows and so doesn't count as one column. The rows are not
  // looked at, so a single data cell is enough.
  return !selection.IsEmpty() && selection.firstColumn >= 1 &&
         selection.firstColumn == selection.lastColumn;
}

// ---- messages and commands

SInt32 CQR_BuilderListView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // The size command carries its size as text and is turned into one of the numbered size
  // commands. The text 12 becomes kQRCmdSizeFirst + 12, 100 or more becomes kQRCmdSizeLast, and
  // text without a leading number reads as 0 and ends the message.
  if (message == kQRCmdSize) {
    VStr<255> text;
    GetCommandText(kQRCmdSize, text);
    std::string digits(size_t(text.GetLength()) + 1, '\0');
    text.ToCString(digits.data(), SInt32(digits.size()), kCharSetMacRoman);
    const long size = std::strtol(digits.c_str(), nullptr, 10);
    if (size < 1) return 1;
    message = size >= 100 ? kQRCmdSizeLast : kQRCmdSizeFirst + SInt32(size);
  }
  if (message == kQRCmdHideLines) {
    // DoHide reads the wanted state from kQRCmdHide for lines and columns alike, so the value of
    // kQRCmdHideLines is copied there first.
    VCommand* hide = window != nullptr ? window->FindWindowCommand(kQRCmdHide) : nullptr;
    if (hide != nullptr) hide->SetLongValue(nullptr, GetCommandLong(kQRCmdHideLines), 0);
  }
  // With whole rows selected, hiding means their lines. This has to come after the copy above,
  // which would otherwise overwrite the value that kQRCmdHide itself arrived with.
  if (message == kQRCmdHide && selection.firstColumn == 0) message = kQRCmdHideLines;
  if (message >= kQRCmdFormatFirst && message <= kQRCmdFormatLast) {
    // The numbered format commands are those RunContextualMenu adds for its menu. The chosen one's
    // value moves to kQRCmdSetFormat, whose text DoSetFormat reads. If either command is missing,
    // the message ends here as handled.
    VCommand* item = window != nullptr ? window->FindWindowCommand(message) : nullptr;
    VCommand* format = window != nullptr ? window->FindWindowCommand(kQRCmdSetFormat) : nullptr;
    if (item == nullptr || format == nullptr) return 1;
    VStr<255> value;
    item->GetValueText(value);
    format->SetStringValue(nullptr, value, 0);
    message = kQRCmdSetFormat;
  }
  if (IsCellCommand(message)) {
    // When OfferToHook returns true the command is not run here. The message counts as handled
    // either way.
    if (!OfferToHook(message)) DoCommand(message, param);
    return 1;
  }
  if (message == kQRCmdStoreEditedText) {
    StoreEditedText();
    return 1;
  }
  return CQR_BuilderView::HandleMessage(sender, message, param);
}

// Each command fills in only the arguments it concerns and leaves the rest at their keep values,
// so the single call at the end serves them all.
void CQR_BuilderListView::DoStyleCommand(SInt32 command) {
  CQR_Document* document = GetDocument();
  VStr<63> noName;
  SInt16 size = kKeepSize, justification = kKeepJustification;
  UInt8 set = 0, clear = 0;
  SInt32 textColor = kKeepTextColor, backColor = kKeepBackColor, altColor = kKeepBackColor;
  if (command >= kQRCmdBold && command <= kQRCmdUnderline) {
    // The distance from kQRCmdBold picks the style bit: 0 gives 1 and 2 gives 4, the bits that
    // UpdateCommands reads back. The command's own value then decides whether the bit is set or
    // cleared.
    const UInt8 bit = UInt8(1u << (command - kQRCmdBold));
    (GetCommandLong(command) != 0 ? set : clear) = bit;
  } else if (command == kQRCmdPlain) {
    clear = 0xFF;
  } else if ((command >= kQRCmdJustifyLeft && command <= kQRCmdJustifyRight) ||
             command == kQRCmdJustifyDefault) {
    justification = JustificationOf(command);
  } else if (command == kQRCmdFont) {
    GetCommandText(kQRCmdFont, noName);
    // The other commands pass an empty name to leave the font alone, so an empty name here has
    // nothing to apply.
    if (noName.GetLength() == 0) return;
  } else if (command >= kQRCmdSizeFirst && command <= kQRCmdSizeLast) {
    // The command number carries the size, so kQRCmdSizeFirst + 12 gives 12. The first number
    // would give 0, the same as kKeepSize, and is dropped.
    size = SInt16(command - kQRCmdSizeFirst);
    if (size < 1) return;
  } else if (command == kQRCmdTextColor) {
    textColor = GetCommandLong(command) & 0x00FFFFFF;
  } else if (command == kQRCmdBackColor) {
    backColor = GetCommandLong(command) & 0x00FFFFFF;
  } else if (command == kQRCmdAltBackColor) {
    const SInt32 value = GetCommandLong(command);
    // Both values for no second colour are caught before the mask. Masking -1 would otherwise give
    // 0x00FFFFFF, an ordinary colour.
    altColor = value == -1 || value == kNoAltColorValue ? kQRNoAltColor : (value & 0x00FFFFFF);
  } else {
    return;
  }
  // The grid is brought up to date and redrawn only if the call returns true.
  if (grid.ApplyFontToSelection(*document, noName, size, set, clear, justification, textColor,
                                backColor, altColor)) {
    SyncGrid();
    Invalidate(kInvalPending);
  }
}

void CQR_BuilderListView::DoAggregateCommand(SInt32 command) {
  const UInt8 bit = AggregateBitOfCommand(command);
  // A command value other than 0 passes the bit as the one to add, and 0 passes it as the one to
  // remove. DoCommand has already made sure that something is selected.
  if (GetCommandLong(command) != 0)
    grid.ApplyAggregatesToSelection(*GetDocument(), bit, 0);
  else
    grid.ApplyAggregatesToSelection(*GetDocument(), 0, bit);
  SyncGrid();
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoFormulaCommand(SInt32 command) {
  CQR_Document* document = GetDocument();
  // Appending a column needs no selection, while inserting one or editing a formula needs exactly
  // one selected column.
  if (command != kQRCmdAppendColumn && !OneColumnSelected()) return;
  // An empty tokenized formula: a header of 24 zero bytes.
  Handle tokens = NewHandleClear(24);
  // If the handle can't be allocated the editor is not opened, and the result is the same as a
  // cancel.
  const bool accepted =
      tokens != nullptr &&
      language::EditFormulaTokens(tokens, document->tableNumber, 3, GetFormulaEditorFlag());
  if (tokens != nullptr) DisposeHandle(tokens);
  // The editor of this program never accepts, so there is no text to set.
  ProcessOKValue() = accepted ? 1 : 0;
  SetOKVariable();
}

void CQR_BuilderListView::DoDeleteColumns() {
  CQR_Document* document = GetDocument();
  if (!OneColumnSelected()) return;
  EndCellEditing();
  // Goes from the last column down, so a deletion doesn't shift the indexes still to be visited.
  // Column 0, the line headers, is never reached.
  for (SInt32 c = grid.GetColumnCount() - 1; c >= 1; --c) {
    const CQR_BLVCell* reference = grid.Cell(c, kBLVRowReferences);
    // The flag in the references row decides, so a column goes only when the selection takes in
    // its reference cell.
    if (reference != nullptr && reference->selected) document->DeleteColumn(c - 1);
  }
  // Cleared before the grid is rebuilt, because the old range would now point at a different
  // column or past the end.
  selection.Clear();
  SyncGrid();
  selection.ApplyToCells(grid);
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoMoveColumn(bool right) {
  CQR_Document* document = GetDocument();
  if (!OneColumnSelected()) return;
  const SInt32 c = selection.firstColumn;
  // Column 1 can't move left, as only the headers lie before it, and the last column can't move
  // right. In a grid of 4 columns, column 3 stops here because 3 is not less than 4 - 1.
  if (right ? c >= grid.GetColumnCount() - 1 : c < 2) return;
  EndCellEditing();
  document->MoveColumn(c - 1, right);
  SyncGrid();
  const SInt32 moved = right ? c + 1 : c - 1;
  // The selection follows the column to its new place. Setting it on the references row selects
  // the whole column.
  selection.SetCell(moved, kBLVRowReferences);
  selection.ApplyToCells(grid);
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoHide(SInt32 command) {
  CQR_Document* document = GetDocument();
  if (selection.IsEmpty()) return;
  const bool hidden = GetCommandLong(kQRCmdHide) != 0;
  if (command == kQRCmdHideLines) {
    // Row 0 is no line of the report, so a range that starts there begins at 1. BLVRowLineCode
    // turns the grid row into the code by which the document knows the line.
    for (SInt32 r = std::max<SInt32>(1, selection.firstRow);
         r <= selection.lastRow && r < grid.GetRowCount(); ++r)
      document->SetLineHidden(BLVRowLineCode(*document, r), hidden);
  } else {
    for (SInt32 c = std::max<SInt32>(1, selection.firstColumn);
         c <= selection.lastColumn && c < grid.GetColumnCount(); ++c)
      document->SetColumnHidden(c - 1, hidden);
  }
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoAutoWidth(SInt32 command) {
  CQR_Document* document = GetDocument();
  if (selection.IsEmpty() || selection.lastColumn < 1) return;
  const bool automatic = GetCommandLong(command) != 0;
  for (SInt32 c = std::max<SInt32>(1, selection.firstColumn);
       c <= selection.lastColumn && c < grid.GetColumnCount(); ++c) {
    if (automatic) {
      // A width of -1 hands the column back to automatic sizing.
      document->SetColumnWidth(c - 1, -1);
    } else {
      // Fixes the column at the size of its stored width with the sign dropped, so -80 becomes 80.
      // A stored width of 0 gives way to the width the grid now shows.
      SInt16 width = SInt16(std::abs(document->GetColumnWidth(c - 1)));
      if (width <= 0) width = grid.Column(c)->width;
      document->SetColumnWidth(c - 1, width);
    }
  }
  SyncGrid();
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoSetFormat(SInt32 command) {
  CQR_Document* document = GetDocument();
  if (selection.IsEmpty()) return;
  VStr<255> format;
  GetCommandText(command, format);
  // The format belongs to the column as a whole, so the selected rows play no part.
  for (SInt32 c = std::max<SInt32>(1, selection.firstColumn);
       c <= selection.lastColumn && c < grid.GetColumnCount(); ++c)
    document->SetColumnFormat(c - 1, format);
  SyncGrid();
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoBorders() {
  CQR_Document* document = GetDocument();
  if (selection.IsEmpty()) return;
  // The range is held to the cells that have borders in the document, leaving out the line headers
  // and column references and anything past the grid's end.
  const SInt32 firstColumn = std::max<SInt32>(1, selection.firstColumn);
  const SInt32 firstRow = std::max<SInt32>(1, selection.firstRow);
  const SInt32 lastColumn = std::min(selection.lastColumn, grid.GetColumnCount() - 1);
  const SInt32 lastRow = std::min(selection.lastRow, grid.GetRowCount() - 1);
  QRBorderSet merged;
  // The first cell's borders are the starting point, and those of the other cells are merged in to
  // give the dialog one set for the whole range. If the first cell has none to give, no dialog
  // opens.
  if (!document->GetBorders(firstColumn - 1, BLVRowLineCode(*document, firstRow), merged)) return;
  for (SInt32 c = firstColumn; c <= lastColumn; ++c)
    for (SInt32 r = firstRow; r <= lastRow; ++r) {
      QRBorderSet other;
      if (document->GetBorders(c - 1, BLVRowLineCode(*document, r), other))
        MergeBorderSets(merged, other);
    }
  CQRCellBorderDialog dialog(this, merged);
  const bool accepted = dialog.Run();
  // The OK variable is set for a cancel as well, so this comes before the early return.
  ProcessOKValue() = accepted ? 1 : 0;
  SetOKVariable();
  if (!accepted) return;
  const QRBorderSet chosen = dialog.resultBorders;
  for (SInt32 c = firstColumn; c <= lastColumn; ++c)
    for (SInt32 r = firstRow; r <= lastRow; ++r) {
      const SInt16 code = BLVRowLineCode(*document, r);
      QRBorderSet cellBorders;
      if (!document->GetBorders(c - 1, code, cellBorders)) continue;
      // A border the dialog left mixed keeps each cell's own.
      for (int i = 0; i < kQRBorderCount; ++i)
        if (chosen.borders[i].kind != kQRBorderMixed) cellBorders.borders[i] = chosen.borders[i];
      document->SetBorders(c - 1, code, cellBorders);
    }
  SyncGrid();
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoBreakProperties() {
  CQR_Document* document = GetDocument();
  // Works only on whole rows, from the first break row on.
  if (selection.firstColumn != 0 || selection.firstRow < kBLVRowFirstBreak) return;
  // The break's index is the grid row less 2, so row 3 edits break 1.
  EditBreakSpacing(*document, SInt16(selection.firstRow - 2), this);
  SetOKVariable();
  SyncGrid();
  Invalidate(kInvalPending);
}

void CQR_BuilderListView::DoAutoFormat() {
  // The automatic formatting is the application's form "NQR_Formatting",
  // whose own method formats the report through the report commands; its
  // dialog runs through the Responder like every other.
  class AutoFormatDialog : public VDialQ7 {
   public:
    AutoFormatDialog(VFrame* owner, SInt32 area)
        : VDialQ7(owner, "NQR_Formatting", true), area_(area) {}
    bool OnLoad() override {
      // Gives the form its report area's reference on loading. The reference is 0 when the view
      // has no window.
      SetLong("nqr_area", area_);
      return true;
    }

   private:
    SInt32 area_;
  };
  AutoFormatDialog dialog(this, window != nullptr ? window->GetAreaReference() : 0);
  dialog.SetWindowType(5, false, false, false);
  ProcessOKValue() = dialog.Run() ? 1 : 0;
  SetOKVariable();
  Invalidate(kInvalPending);
}

bool CQR_BuilderListView::DoCommand(SInt32 command, intptr_t param) {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return false;
  // The Do methods take their column and row limits from the grid, so it must match the document
  // before any of them runs.
  SyncGrid();
  bool done = true;
  // Comes first because the style range below includes kQRCmdStdDeviation, which would otherwise
  // end up in DoStyleCommand and be ignored there.
  if (IsAggregateCommand(command)) {
    if (selection.IsEmpty()) return false;
    DoAggregateCommand(command);
  } else if ((command >= kQRCmdBold && command <= kQRCmdStdDeviation) || command == kQRCmdFont ||
             command == kQRCmdTextColor || command == kQRCmdBackColor ||
             command == kQRCmdAltBackColor ||
             (command >= kQRCmdSizeFirst && command <= kQRCmdSizeLast)) {
    if (selection.IsEmpty()) return false;
    DoStyleCommand(command);
  } else {
    switch (command) {
      case kQRCmdInsertColumn:
      case kQRCmdEditFormula:
      case kQRCmdAppendColumn: DoFormulaCommand(command); break;
      case kQRCmdDeleteColumns: DoDeleteColumns(); break;
      case kQRCmdHide:
      case kQRCmdHideLines: DoHide(command); break;
      case kQRCmdRepeatValues: {
        if (selection.IsEmpty() || selection.lastColumn < 1) return false;
        const bool repeat = GetCommandLong(command) != 0;
        // For whole rows the selection's first column is 0 and ApplyToCells has widened its last,
        // so this loop covers every data column.
        for (SInt32 c = std::max<SInt32>(1, selection.firstColumn);
             c <= selection.lastColumn && c < grid.GetColumnCount(); ++c)
          document->SetRepeatValues(c - 1, repeat);
        break;
      }
      case kQRCmdAutoWidth:
      case kQRCmdAutoWidth2: DoAutoWidth(command); break;
      case kQRCmdSetFormat: DoSetFormat(command); break;
      case kQRCmdBorders: DoBorders(); break;
      case kQRCmdBreakProperties: DoBreakProperties(); break;
      case kQRCmdAutoFormat: DoAutoFormat(); break;
      case kQRCmdMoveLeft: DoMoveColumn(false); break;
      case kQRCmdMoveRight: DoMoveColumn(true); break;
      default: done = false; break;
    }
  }
  // Only a number that no branch knows goes to the base class. Those handled here share the single
  // UpdateCommands call below.
  if (!done) return CQR_BuilderView::DoCommand(command, param);
  UpdateCommands();
  return true;
}

// Sets each command's state, mark and value from the selection, then adjusts the content size and
// the open cell editor. Methods that change the selection or a width call it last, so that it sees
// the final state.
void CQR_BuilderListView::UpdateCommands() {
  CQR_Document* document = GetDocument();
  if (window == nullptr || document == nullptr) return;
  SyncGrid();
  // The base class runs first, so the states set below replace its own wherever both set the same
  // command.
  CQR_BuilderView::UpdateCommands();
  // Column 0 is the line headers, so a report column exists only when the count is above 1.
  const bool hasData = grid.GetColumnCount() > 1;
  const bool any = !selection.IsEmpty();
  SetCommandState(kQRCmdAutoFormat, hasData);
  for (SInt32 c = 100; c <= 103; ++c) SetCommandState(c, true);
  static constexpr SInt32 kStyleCommands[] = {
      kQRCmdBold,          kQRCmdItalic,       kQRCmdUnderline, kQRCmdJustifyLeft,
      kQRCmdJustifyCenter, kQRCmdJustifyRight, kQRCmdPlain,     kQRCmdJustifyDefault,
      kQRCmdFont,          kQRCmdSize,         kQRCmdTextColor, kQRCmdBackColor,
      kQRCmdAltBackColor,  kQRCmdBorders};
  for (SInt32 c : kStyleCommands) SetCommandState(c, any);
  // Every size mark is cleared first, since at most one is set below and the mark of the earlier
  // selection would otherwise remain.
  for (SInt32 c = kQRCmdSizeFirst; c <= kQRCmdSizeLast; ++c) SetCommandMark(c, false);

  CQR_FontInfo merged;
  if (any && hasData && grid.GetSelectionFont(*document, &merged)) {
    VCommand* font = window->FindWindowCommand(kQRCmdFont);
    if (font != nullptr) font->SetStringValue(nullptr, merged.fontName, 1);
    VCommand* size = window->FindWindowCommand(kQRCmdSize);
    if (size != nullptr) {
      VStr<15> text;
      // A merged size below 1 leaves the text empty, and no size is marked either.
      if (merged.fontSize >= 1) {
        const std::string digits = std::to_string(merged.fontSize);
        text.FromCString(digits.c_str(), kCharSetMacRoman);
      }
      size->SetStringValue(nullptr, text, 1);
    }
    // Sizes from 1 to 99 have a numbered command to mark. A size of 120 shows in the size
    // command's text only.
    if (merged.fontSize >= 1 && merged.fontSize <= 99)
      SetCommandMark(kQRCmdSizeFirst + merged.fontSize, true);
    SetCommandMark(kQRCmdPlain, merged.style == 0);
    SetCommandMark(kQRCmdBold, (merged.style & 1) != 0);
    SetCommandMark(kQRCmdItalic, (merged.style & 2) != 0);
    SetCommandMark(kQRCmdUnderline, (merged.style & 4) != 0);
    if (VCommand* c = window->FindWindowCommand(kQRCmdTextColor))
      c->SetLongValue(nullptr, merged.textColor, 1);
    SetCommandMark(kQRCmdJustifyLeft, merged.justification == kQRJustifyLeft);
    SetCommandMark(kQRCmdJustifyCenter, merged.justification == kQRJustifyCentre);
    SetCommandMark(kQRCmdJustifyRight, merged.justification == kQRJustifyRight);
    SetCommandMark(kQRCmdJustifyDefault, merged.justification == kQRJustifyAuto);
    if (VCommand* c = window->FindWindowCommand(kQRCmdBackColor))
      c->SetLongValue(nullptr, merged.backColor, 1);
    // No second colour is shown as kNoAltColorValue, which DoStyleCommand turns back into
    // kQRNoAltColor when the command comes in.
    if (VCommand* c = window->FindWindowCommand(kQRCmdAltBackColor))
      c->SetLongValue(nullptr,
                      merged.altBackColor == kQRNoAltColor ? kNoAltColorValue : merged.altBackColor,
                      1);
  }
  UInt8 aggregates = 0;
  // The aggregate commands are enabled only when the grid reports aggregates for this selection. A
  // false result also keeps every mark off.
  const bool breakCell = any && hasData && grid.GetSelectionAggregates(*document, &aggregates);
  static constexpr SInt32 kAggregateCommands[] = {kQRCmdSum,     kQRCmdAverage, kQRCmdMinimum,
                                                  kQRCmdMaximum, kQRCmdCount,   kQRCmdStdDeviation};
  for (SInt32 c : kAggregateCommands)
    SetCommandEnabledAndMark(c, breakCell,
                             breakCell && (aggregates & AggregateBitOfCommand(c)) != 0);

  const SInt16 rulerHeight = GetRulerHeight();
  // The ruler lies above the grid, so its height is part of the content: a grid 300 high with a
  // ruler of 16 gives 316. The size is set only when it differs.
  if (GetContentWidth() != grid.GetTotalWidth() ||
      GetContentHeight() != grid.GetTotalHeight() + rulerHeight)
    SetContentSize(grid.GetTotalWidth(), grid.GetTotalHeight() + rulerHeight, true, 0);

  // The column flags and the hidden mark, over what is selected.
  bool allRepeat = any, allAuto = any, allHidden = any;
  // The all flags start true and fall at the first column or cell that disagrees. These two record
  // that something was looked at, so that a range without data columns or cells shows no mark.
  bool anyColumn = false, anyCell = false;
  if (any) {
    for (SInt32 c = std::max<SInt32>(1, selection.firstColumn);
         c <= selection.lastColumn && c < grid.GetColumnCount(); ++c) {
      anyColumn = true;
      allRepeat = allRepeat && document->GetRepeatValues(c - 1);
      allAuto = allAuto && document->IsAutoWidth(c - 1);
      for (SInt32 r = std::max<SInt32>(1, selection.firstRow);
           r <= selection.lastRow && r < grid.GetRowCount(); ++r) {
        anyCell = true;
        // A cell counts as hidden when either its column or its line is, so the mark needs one of
        // the two for every selected cell.
        allHidden = allHidden && (document->IsColumnHidden(c - 1) ||
                                  document->IsLineHidden(BLVRowLineCode(*document, r)));
      }
    }
  }
  SetCommandEnabledAndMark(kQRCmdRepeatValues, any && selection.lastColumn > 0,
                           anyColumn && allRepeat);
  SetCommandEnabledAndMark(kQRCmdAutoWidth, any && selection.lastColumn > 0, anyColumn && allAuto);
  // Hiding applies to whole rows or whole columns, so a range of ordinary cells leaves the command
  // disabled.
  SetCommandEnabledAndMark(
      kQRCmdHide, hasData && any && (selection.firstColumn == 0 || selection.firstRow == 0),
      anyCell && allHidden);
  const bool one = OneColumnSelected();
  SetCommandState(kQRCmdInsertColumn, one);
  SetCommandState(kQRCmdDeleteColumns, one);
  SetCommandState(kQRCmdEditFormula, one);
  SetCommandState(kQRCmdSetFormat, true);
  SetCommandState(kQRCmdHideLines, true);
  SetCommandState(kQRCmdAppendColumn, true);
  SetCommandState(kQRCmdAutoWidth2, true);
  // Enabled for whole rows from the first break row on, as long as the range stops short of the
  // grid's last row.
  SetCommandState(kQRCmdBreakProperties, any && selection.firstColumn == 0 &&
                                             selection.firstRow >= kBLVRowFirstBreak &&
                                             selection.lastRow < grid.GetRowCount() - 1);
  // Matches the limits in DoMoveColumn: column 1 has only the headers to its left, and the last
  // column has nothing to its right.
  SetCommandState(kQRCmdMoveLeft, one && selection.firstColumn >= 2);
  SetCommandState(kQRCmdMoveRight, one && selection.firstColumn < grid.GetColumnCount() - 1);

  // Column widths, row heights or the selection's rectangle may have changed since the editor was
  // placed, so it is put back over its cell.
  if (cellEditor != nullptr && cellEditor->GetOwnVisible()) {
    SInt32 column = -1, row = -1;
    selection.GetFirst(&column, &row);
    VRect rect;
    GetEditorRect(column, row, &rect);
    PlaceCellEditor(rect);
  }
}

// ---- the contextual menu

std::vector<SInt32> CQR_BuilderListView::ContextualMenuCommands(SInt32 zone, SInt32 column,
                                                                SInt32 row) {
  // The place clicked picks the items: outside the cells, a data cell, a line header, the corner,
  // or a column reference. The style items are added at the end, where there is a column for them
  // to act on.
  std::vector<SInt32> items;
  const bool hasData = grid.GetColumnCount() > 1;
  const bool inside = zone == kBLVHitInside && column >= 0 && row >= 0;
  bool styleItems = false;
  if (!inside) {
    items = {kQRCmdAppendColumn};
  } else if (column >= 1 && row >= 1) {
    items = {-kQRCmdSum,     -kQRCmdAverage, -kQRCmdMaximum,
             -kQRCmdMinimum, -kQRCmdCount,   -kQRCmdStdDeviation};
    styleItems = true;
  } else if (column == 0 && row >= 1) {
    items = {kQRCmdAppendColumn};
    if (hasData) {
      items.push_back(-kQRCmdHideLines);
      // Only a line whose code is positive gets the break properties.
      if (BLVRowLineCode(*GetDocument(), row) > 0) items.push_back(kQRCmdBreakProperties);
    }
    styleItems = hasData;
  } else if (column == 0) {
    items = {kQRCmdAppendColumn};
    styleItems = hasData;
  } else {
    items = {kQRCmdInsertColumn,  kQRCmdEditFormula, kQRCmdDeleteColumns, -kQRCmdHide, 0,
             -kQRCmdRepeatValues, -kQRCmdAutoWidth};
    styleItems = true;
  }
  if (styleItems) {
    items.push_back(0);
    for (SInt32 c :
         {kQRCmdFont, kQRCmdSize, kQRCmdTextMenu2, kQRCmdTextMenu1, kQRCmdTextColor, kQRCmdBorders})
      items.push_back(c);
  }
  return items;
}

void CQR_BuilderListView::RunContextualMenu(VClic* clic, SInt32 zone, SInt32 column, SInt32 row) {
  if (window == nullptr || !window->GetContextualMenusShown()) return;
  // A column edge is for resizing, so no menu opens there.
  if (zone == kBLVHitLeftEdge || zone == kBLVHitRightEdge) return;
  CQR_Document* document = GetDocument();
  if (document == nullptr) return;
  if (column == 0 && row >= 1) {
    // The line's item and 2602 show whether the line is hidden.
    const bool hidden = document->IsLineHidden(BLVRowLineCode(*document, row));
    SetCommandMark(kQRCmdHideLines, hidden);
    SetCommandMark(kQRCmdHide, hidden);
  }
  // The window's text menu 14906 with the items of the place clicked: a
  // negative number is a markable item, 0 a line. Items show their
  // command's name and state; the window leaves out what it lacks. The
  // painter lends the menu its look and is given back before it shows.
  VResourceFile* file = window->GetMenuFile();
  VPainter* painter = GetPainter();
  // The menu is released after it has been shown. Its items are created with the menu as their
  // parent and are not kept here.
  auto* menu = new VTextMenu(this, painter, 0, file, kQRMenuContextual);
  for (SInt32 item : ContextualMenuCommands(zone, column, row)) {
    if (item == 0) {
      new VMenuItemLine(menu, 0);
      continue;
    }
    // The sign only tells whether the item can be marked, so it is taken off before the command is
    // looked up. The default case below reads it again from item.
    const SInt32 number = item < 0 ? -item : item;
    VCommand* command = window->FindWindowCommand(number);
    if (command == nullptr) continue;
    VStr<255> name;
    command->GetName(name);
    Str255 text;
    name.ToPString(text, 255, kCharSetMacRoman);
    switch (number) {
      case kQRCmdFont: new VMenuItemSubFont(menu, number, file, text, 0, 1); break;
      case kQRCmdSize:
        new VMenuItemSubText(menu, painter, number, file, text, 0, kQRMenuSizes);
        break;
      case kQRCmdTextMenu1:
        new VMenuItemSubText(menu, painter, number, file, text, 0, kQRMenuText1);
        break;
      case kQRCmdTextMenu2:
        new VMenuItemSubText(menu, painter, number, file, text, 0, kQRMenuText2);
        break;
      case kQRCmdTextColor: new VMenuItemSubColor(menu, number, file, text, 0); break;
      default: new VMenuItemText(menu, number, file, text, 0, item < 0, 0); break;
    }
  }
  // A data or reference cell: the formats its column's values take.
  SInt32 formatCommands = 0;
  if (zone == kBLVHitInside && column >= 1 && row >= 0) {
    // The choices depend on the kind of value in the clicked column. If that kind has none, no
    // format submenu is added.
    const std::vector<QRFormatChoice> formats =
        GetFormatChoices(document->GetColumnValueType(column - 1), StructureFormatNames());
    if (!formats.empty()) {
      Str255 title;
      title[0] = 0;
      auto* item = new VMenuItemSubText(menu, painter, kQRCmdSize, file, title, 0, kQRMenuFormats);
      VMenu* sub = item->CreateSubMenu(painter);
      for (const QRFormatChoice& choice : formats) {
        // Only commands actually added are counted, so their numbers run on without gaps from
        // kQRCmdFormatFirst. The loop at the end can then remove exactly those.
        const SInt32 number = kQRCmdFormatFirst + formatCommands;
        if (number > kQRCmdFormatLast) break;
        VCommand* command = window->AddWindowCommand(number, choice.text);
        if (command == nullptr) continue;
        // The command holds the value to be applied, while the menu item shows the text.
        // HandleMessage later reads the value from the command.
        command->SetStringValue(nullptr, choice.value, 0);
        ++formatCommands;
        if (sub != nullptr) {
          Str255 text;
          choice.text.ToPString(text, 255, kCharSetMacRoman);
          new VMenuItemText(sub, number, file, text, 0, false, 0);
        }
      }
    }
  }
  if (painter != nullptr) ReleasePainter();
  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);
  // The scroll offset is taken off the click and the view's origin added to reach the screen. With
  // an origin of 200, a click at 350 and a scroll of 100, the menu opens at 450.
  menu->PopUpAt(h + clic->GetX() - GetScrollH(), v + clic->GetY() - GetScrollV(), false);
  menu->Release();
  // The format commands lived for this menu only.
  for (SInt32 i = 0; i < formatCommands; ++i) window->RemoveWindowCommand(kQRCmdFormatFirst + i);
}

// Picks a string list by the kind of value and turns its items into pairs of shown text and stored
// value. A kind that isn't listed gets no choices at all.
std::vector<QRFormatChoice> GetFormatChoices(UInt8 valueType,
                                             const std::vector<std::string>& customNames) {
  // The format list of a kind of value, and whether an item stands for its
  // number (one character of that code) or for its text.
  SInt16 list = 0;
  SInt32 most = 32767;
  bool numbered = true;
  switch (valueType) {
    case 0:
    case 2:
    case 18:
    case 21:
    case 24:
      list = 156;
      numbered = false;
      break;
    case 1:
    case 8:
    case 9:
    case 14:
    case 15:
    case 16:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
      list = 74;
      numbered = false;
      break;
    case 3:
    case 10:
    case 19:
      list = 75;
      // Only the first six items of this list are offered, even if it holds more.
      most = 6;
      break;
    case 4:
    case 17: list = 73; break;
    case 11: list = 148; break;
    default: return {};
  }
  std::vector<QRFormatChoice> out;
  // The structure's own formats come before the list's items, and only where formats are stored as
  // text. A format named Price is both shown and stored as |Price.
  if (!numbered)
    for (const std::string& name : customNames) {
      QRFormatChoice choice;
      const std::string text = "|" + name;
      choice.text.FromCString(text.c_str(), kCharSetMacRoman);
      choice.value.AssignString(choice.text);
      out.push_back(choice);
    }
  const SInt16 count = StringListCount(list);
  for (SInt16 i = 1; i <= count && i <= most; ++i) {
    Str255 item;
    GetIndString(item, list, i);
    if (item[0] == 0) break;  // a list ends at its first empty item
    QRFormatChoice choice;
    choice.text.FromPStringInCharSet(item, kCharSetMacRoman);
    // In a numbered list the third item is stored as the single character with code 3. In the
    // others the shown text is itself the value.
    if (numbered)
      choice.value.FromUniChar(UniChar(i));
    else
      choice.value.AssignString(choice.text);
    out.push_back(choice);
  }
  return out;
}

// ---- CQR_ColResizeDragger

CQR_ColResizeDragger::CQR_ColResizeDragger(CQR_BuilderView* view, CQR_BuilderWindowLink* link,
                                           const VClic* click)
    : VDragger(view, click), window(link) {
  // A list view is kept in listView and a view of another kind in crossView, so that one dragger
  // can serve both.
  listView = dynamic_cast<CQR_BuilderListView*>(view);
  if (listView == nullptr) crossView = view;
  if (click != nullptr) anchor.Set(click->GetX(), click->GetY());
  currentPoint = anchor;
}

void CQR_ColResizeDragger::BeginAt(const VPoint& anchorPoint) {
  anchor = anchorPoint;
  currentPoint = anchorPoint;
  CQR_BuilderView* view = View();
  if (view == nullptr) return;
  // Outside any edge the column is -1, and TrackTo then does nothing for the whole drag.
  column = view->GetResizeColumn(anchor);
  startingWidth = currentWidth = column >= 0 ? view->GetColumnWidth(column) : 0;
}

void CQR_ColResizeDragger::TrackTo(const VPoint& point) {
  currentPoint = point;
  CQR_BuilderView* view = View();
  if (view == nullptr || column < 0) return;
  const SInt32 dv = currentPoint.GetY() - anchor.GetY();
  // The width is worked out from the start of the drag each time, not from the last step, so
  // earlier limits don't add up. From 80, with the anchor at 200, a pointer at 230 gives 110. Once
  // the pointer is 20 or more above or below the anchor, the width returns to 80.
  SInt32 width = startingWidth;
  if (dv > -kResizeVerticalSlop && dv < kResizeVerticalSlop)
    width = startingWidth + currentPoint.GetX() - anchor.GetX();
  // The upper limit lets the width fit the SInt16 it is cast to below.
  width = std::clamp<SInt32>(width, kMinimumColumnWidth, 32767);
  // SetColumnWidth writes to the document and redraws at once, so it is called only when the width
  // really changes.
  if (width != currentWidth) {
    currentWidth = SInt16(width);
    view->SetColumnWidth(column, currentWidth);
  }
}

// Starts from the point of the click, which the constructor stored as the anchor.
void CQR_ColResizeDragger::BeginFeedback(VPainter*, DragDropInfo*) { BeginAt(anchor); }

void CQR_ColResizeDragger::MoveFeedback(VPainter*, VFrame*, VFrame*, SInt32, SInt32,
                                        DragDropInfo*) {
  CQR_BuilderView* view = View();
  if (view == nullptr) return;
  SInt32 h = 0, v = 0, oh = 0, ov = 0;
  GetMousePosition(&h, &v);
  view->GetScreenOrigin(&oh, &ov);
  // The mouse is in screen coordinates. Taking off the view's origin and adding the scroll gives
  // content coordinates.
  TrackTo(VPoint(h - oh + view->GetScrollH(), v - ov + view->GetScrollV()));
}

// Nothing is left to do at the end, because TrackTo has already stored each new width through the
// view.
void CQR_ColResizeDragger::EndDrag(VPainter*, VFrame*, DragDropInfo*) {}

// No outline is drawn, since the column itself is redrawn at its new width during the drag.
void CQR_ColResizeDragger::DrawFeedback(VPainter*, bool) {}

void CQR_ColResizeDragger::AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) {
  CQR_BuilderView* view = View();
  if (view == nullptr) return;
  // The offsets before the scroll are kept to measure how far the view really moved, which the
  // requested distance need not tell.
  const SInt32 h = view->GetScrollH(), v = view->GetScrollV();
  VDragger::AutoScroll(painter, dh, dv);
  // With the pointer still, scrolling puts another part of the content under it. If the scroll
  // goes from 0 to 15, a point at 230 becomes 245 and the column grows by 15.
  currentPoint.Set(currentPoint.GetX() + view->GetScrollH() - h,
                   currentPoint.GetY() + view->GetScrollV() - v);
  TrackTo(currentPoint);
}

}  // namespace quickreport
