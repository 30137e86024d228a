// The views of the quick report editor: what the list editor and the
// cross-table editor share. A builder view shows the document of the
// editor window that owns it, keeps the selection, the in-place cell
// editor, the ruler, a deferred message and the positions of a drag moving
// over it, and does the commands that concern the whole document (new,
// open, save, the output kind, headers and footers, the output's settings,
// preview, run).
//
// Commands are numbers travelling as frame messages: menu items, tool bar
// buttons and shortcuts send them up the view tree; the window first
// offers each one to the report's callback method, then the current view
// does it. The command objects (enabled flag, mark as their long value,
// texts) live in the window's command table: a command the window does not
// have is neither shown nor done.
#pragma once

#include <cstdint>

#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VScrolledView.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQRCellBorderDialog.h"
#include "reports/quickreport/ui/CQR_BLVSelection.h"
#include "reports/quickreport/ui/CRulerView.h"

class VClic;
class VCommand;
class VKeySwitch;
class VResourceFile;

namespace quickreport {

class CQR_BuilderView;

// The editor's command numbers.
enum : SInt32 {
  kQRCmdBold = 500,
  kQRCmdItalic = 501,
  kQRCmdUnderline = 502,
  kQRCmdJustifyLeft = 503,
  kQRCmdJustifyCenter = 504,
  kQRCmdJustifyRight = 505,
  kQRCmdSum = 506,
  kQRCmdAverage = 507,
  kQRCmdMinimum = 508,
  kQRCmdMaximum = 509,
  kQRCmdCount = 510,
  kQRCmdPlain = 511,
  kQRCmdJustifyDefault = 512,
  kQRCmdStdDeviation = 513,
  kQRCmdFont = 1000,
  kQRCmdSize = 1001,
  kQRCmdTextColor = 1002,
  kQRCmdBackColor = 1003,
  kQRCmdSortOrder = 1004,
  kQRCmdAltBackColor = 1005,
  kQRCmdTextMenu1 = 1006,
  kQRCmdTextMenu2 = 1007,
  kQRCmdNew = 2000,
  kQRCmdOpen = 2001,
  kQRCmdSave = 2002,
  kQRCmdSaveAs = 2003,
  kQRCmdRevert = 2004,
  kQRCmdHeadersFooters = 2005,
  kQRCmdOutputSettings = 2006,
  kQRCmdPreview = 2007,
  kQRCmdRun = 2008,
  kQRCmdToolBarFirst = 2050,  // 2050 .. 2054: a tool bar shown or hidden
  kQRCmdToolBarLast = 2054,
  kQRCmdSizeFirst = 2300,  // 2300 + the size
  kQRCmdSizeLast = 2399,
  kQRCmdOutputPrinter = 2500,
  kQRCmdOutputFile = 2501,
  kQRCmdOutputGraph = 2502,
  kQRCmdOutputSpreadsheet = 2503,
  kQRCmdOutputHTML = 2504,
  kQRCmdInsertColumn = 2600,
  kQRCmdDeleteColumns = 2601,
  kQRCmdHide = 2602,
  kQRCmdEditFormula = 2603,
  kQRCmdRepeatValues = 2604,
  kQRCmdAutoWidth = 2605,
  kQRCmdSetFormat = 2606,
  kQRCmdHideLines = 2607,
  kQRCmdAppendColumn = 2608,
  kQRCmdBorders = 2609,
  kQRCmdBreakProperties = 2610,
  kQRCmdAutoFormat = 2611,
  kQRCmdEditorChanged = 3000,
  kQRCmdStoreEditedText = 3001,
  kQRCmdMoveLeft = 3002,
  kQRCmdMoveRight = 3003,
  kQRCmdAutoWidth2 = 3006,
  kQRCmdFormatFirst = 3008,  // 3008 .. 4008: the format menu's items
  kQRCmdFormatLast = 4008,
};

// The aggregate bit of an aggregate command (506 to 510, 513); 0 for the
// other commands.
constexpr UInt8 AggregateBitOfCommand(SInt32 command) {
  switch (command) {
    case kQRCmdSum: return 1;
    case kQRCmdAverage: return 2;
    case kQRCmdMinimum: return 4;
    case kQRCmdMaximum: return 8;
    case kQRCmdCount: return 16;
    case kQRCmdStdDeviation: return 32;
    default: return 0;
  }
}

// The menus of the editor's resources: the contextual menu, the size,
// the two text menus and the format menu.
enum : SInt16 {
  kQRMenuContextual = 14906,
  kQRMenuSizes = 14907,
  kQRMenuText1 = 14908,
  kQRMenuText2 = 14909,
  kQRMenuFormats = 14910,
};

// Help-tip identifiers a builder view answers.
enum : SInt32 {
  kQRHelpColumnEdge = 9008,
  kQRHelpEditableCell = 1,
};

// What a builder view asks of the editor window that owns it
// (CQR_BuilderPlugin, CQR_BuilderPlugin.h, implements it; tests use a
// window of their own). The document is the window's.
class CQR_BuilderWindowLink {
 public:
  virtual ~CQR_BuilderWindowLink() = default;
  virtual CQR_Document* GetDocument() = 0;
  // Offers the command to the report's callback method: true when the
  // method handled it (the view then does nothing more).
  virtual bool RunCallbackHook(SInt32 command) = 0;
  // Whether the window has a dock (tool bars, a cell editor): a window made
  // without a setup record has none.
  virtual bool HasDock() const = 0;
  // Whether tool bar index (0 .. 4, commands 2050 .. 2054) is shown.
  virtual bool IsToolBarShown(SInt32 index) const = 0;
  // Whether the report commands left the command enabled.
  virtual bool IsCommandEnabled(SInt32 command) const = 0;
  // Whether the editor shows contextual menus.
  virtual bool GetContextualMenusShown() const = 0;
  // The command object of the window's table; null when it has none.
  virtual VCommand* FindWindowCommand(SInt32 command) = 0;
  // A command added to the window's table with a name (the format menu's
  // items); null when refused.
  virtual VCommand* AddWindowCommand(SInt32 command, const VString& name) = 0;
  virtual void RemoveWindowCommand(SInt32 command) = 0;
  // The file the editor's menus are read from; null for the application's.
  virtual VResourceFile* GetMenuFile() = 0;
  // The reference methods name the editor area by (the report commands').
  virtual SInt32 GetAreaReference() const = 0;
  // The current view changed the document's output kind or its file:
  // the window updates its tool bar marks and title.
  virtual void DocumentCommandsChanged() {}
};

// The in-place editor of a cell: the styled text editor placed over the
// cell being edited, made hidden with the change message 3000. It has no
// contextual menu, and leaves the style commands alone (the report's font
// commands keep their states while a cell is edited).
class CQR_CellEditor : public VTeTextEditor {
 public:
  explicit CQR_CellEditor(CQR_BuilderView* view);
  // The keyboard target goes to the text zone.
  void BecomeTarget() override;
  bool ContextualClick(VClic* clic) override;
  void UpdateStyleCommands() override;
  // Whether the text zone holds the keyboard target.
  bool IsZoneTarget() const;
};

class CQR_BuilderView : public VScrolledView, public CQR_BorderDialogOwner {
 public:
  // A view in parent (the window's scroller) over window's document; the
  // cell editor is made only when the window has a dock.
  CQR_BuilderView(VView* parent, CQR_BuilderWindowLink* window, const VRect* rect = nullptr);
  ~CQR_BuilderView() override;

  // -- VFrame slots --
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // A pending message is handled now, as sent by the view to itself.
  void Idle(bool eventPending) override;
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;
  SInt32 GetHelpId(const VPoint& point) override;
  // The window's command table first, so that menus and controls in the
  // view find the editor's commands.
  VCommand* FindCommand(SInt32 number) override;
  // -- VScrolledView: a scroll ends cell editing --
  void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) override;

  // -- new --
  // The accepted drop position when not 0, else the shown one; the
  // accepted one is forgotten.
  SInt32 GetDropPosition();
  // The document commands (2000 .. 2008, 2500 .. 2504); true when handled.
  virtual bool DoCommand(SInt32 command, intptr_t param);
  virtual void UpdateCommands();
  virtual SInt16 GetColumnWidth(SInt32 column) = 0;
  virtual void SetColumnWidth(SInt32 column, SInt16 width) = 0;
  virtual SInt32 GetFormulaEditorFlag() const { return 0; }
  // The column a resize drag from the point (content coordinates) changes:
  // the column whose edge lies there (the one before a left edge); -1
  // when the point is on no column edge.
  virtual SInt32 GetResizeColumn(const VPoint& point) = 0;
  // CQR_BorderDialogOwner: both false for a view that does not say.
  void GetInnerBorderOptions(bool* vertical, bool* horizontal) override;
  // Takes the keyboard target from the editor's zone and hides it; the
  // text typed is already in the document.
  virtual void EndCellEditing();
  // Moves and sizes the cell editor to the rectangle (content
  // coordinates), scrolling so that it shows and clipping it to what
  // shows.
  void PlaceCellEditor(const VRect& rect);

  CQR_BuilderWindowLink* GetWindowLink() const { return window; }
  CQR_Document* GetDocument() const { return window ? window->GetDocument() : nullptr; }
  CQR_BLVSelection& GetSelection() { return selection; }
  CQR_CellEditor* GetCellEditor() const { return cellEditor; }
  CRulerView& GetRuler() { return ruler; }
  // The ruler's height in the view's painter (0 without a window).
  SInt16 GetRulerHeight();
  SInt32 GetPendingMessage() const { return pendingMessage; }
  SInt32 GetShownDragPosition() const { return shownDragPosition; }
  SInt32 GetMarkerPosition() const { return markerPosition; }
  // The document the in-place edit started over; null when none is open.
  const CQR_Document* GetEditedDocument() const { return editedDocument; }

  // The command's state in the window's table (nothing without it).
  void SetCommandState(SInt32 command, bool enabled);
  void SetCommandMark(SInt32 command, bool marked);
  void SetCommandEnabledAndMark(SInt32 command, bool enabled, bool marked);
  // The command's long value (0 without it) and value text.
  SInt32 GetCommandLong(SInt32 command);
  void GetCommandText(SInt32 command, VString& out);
  // Whether the window has the command and it is enabled.
  bool IsCommandAvailable(SInt32 command);

 protected:
  // Offers the command to the callback hook first; true when it took it.
  bool OfferToHook(SInt32 command);
  // The output kind commands (2500 .. 2504).
  void SetOutputKind(SInt32 command);

  CQR_BuilderWindowLink* window = nullptr;
  SInt32 shownDragPosition = 0;
  SInt32 markerPosition = 0;
  SInt32 acceptedDropPosition = 0;
  CQR_BLVSelection selection;
  CQR_CellEditor* cellEditor = nullptr;
  SInt32 pendingMessage = 0;
  CRulerView ruler;
  // The document an open edit belongs to: a replaced document ends the
  // edit without storing into the old one.
  const CQR_Document* editedDocument = nullptr;
};

}  // namespace quickreport
