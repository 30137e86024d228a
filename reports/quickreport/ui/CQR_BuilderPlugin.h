// The quick report editor window: the component view a form's report area
// and the report commands work with. It owns the report document, the list
// and cross-table editors with their scrollers, the dock with five tool
// bars and a status bar, the command table with an enabled flag per command
// (the report commands switch commands off one by one), and the hook that
// lets a method of the database take over any command.
//
// A window made without a setup record has no dock: no scrollers, no tool
// bars, no cell editor, and commands 2050 to 2054 (the tool bars) refused.
// That is the window the report command and offscreen report areas make to
// compute a stored report without showing it.
//
// Commands arrive as frame messages 1 to 3006 from menus, tool bar buttons
// and shortcuts: a command switched off is dropped here, whoever sent it;
// the tool bar commands are the window's; every other one goes to the view
// that fits the document's kind, which offers it to the callback hook
// before doing it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "framework/core/VUniString.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQR_BuilderView.h"
#include "reports/quickreport/ui/QRUiState.h"

class VDialQ7;
class VStatusBar;
class VToolBar;
class VViewScroller;

namespace quickreport {

class CQR_BuilderListView;
class CQR_BuilderXView;

// The window's application resources: 'XCOM', 'XKEY' and 'XDOK' 14900; the
// five tool bars (their 'XBAR' ids are their frame ids); 'STR#' 14903, whose
// first item is the second background colour's value.
enum : SInt16 {
  kQRBuilderCommandsId = 14900,
  kQRBuilderShortcutsId = 14900,
  kQRBuilderDockId = 14900,
  kQRToolBarMain = 14905,
  kQRToolBarStyles = 14901,
  kQRToolBarFormats = 14902,
  kQRToolBarAggregates = 14903,
  kQRToolBarColumns = 14904,
  kQRBuilderValuesList = 14903,
};

// The drag flavour the window accepts.
constexpr const char* kQRDragFlavor = "__Quick_Report__";

// The tool bar frame ids in shown-flag order: flag i is toggled by command
// 2050 + i. The close message of the first reports 14900.
constexpr std::array<SInt16, 5> kQRToolBarIds = {
    kQRToolBarMain, kQRToolBarStyles, kQRToolBarFormats, kQRToolBarAggregates, kQRToolBarColumns};
constexpr SInt16 kQRToolBarMainCloseId = 14900;

// The command numbers the enabled table covers: 0 to 3006.
constexpr SInt32 kQRCommandTableSize = 3007;
// The longest callback method name a window keeps.
constexpr SInt32 kQRWindowCallbackNameLength = 63;
// The callback name that hands commands to the form's area event instead of
// a method.
constexpr UniChar kQRCallbackToForm = u'_';
// The program-wide pending area action set with it.
constexpr SInt32 kQRPendingAreaActionCommand = 18;

// SetQuickReportElementShown's elements: 1 the status bar, 2 to 6 the tool
// bars in shown-flag order, 7 the contextual menus.
enum : SInt32 {
  kQRElementStatusBar = 1,
  kQRElementFirstToolBar = 2,
  kQRElementLastToolBar = 6,
  kQRElementContextualMenus = 7,
};

class CQR_BuilderPlugin : public VPlugIn,
                          public CQR_ReportArea,
                          public CQR_BuilderWindowLink,
                          public QRDocumentOwner {
 public:
  // Takes (and resets) what the creator announced in the package for the
  // next editor: a table (> 0), a document handle to load and an owning
  // dialog. Without a setup record the window has no dock.
  CQR_BuilderPlugin(const VString& componentName, AreaSetupRecord* setup);
  // Leaves the package's open editors (and its current one), deletes the
  // document, and in a window without dock the two views.
  ~CQR_BuilderPlugin() override;

  // The window of an area the package lists; null for anything else.
  static CQR_BuilderPlugin* FromArea(const CQR_ReportArea* area);

  // -- VFrame slots --
  // The document is loading (no grid drawing) while the dock shows or hides
  // itself; shown, only the view of the document's kind and the bars whose
  // flags are set stay visible.
  void SetVisible(bool visible) override;
  // 3008 .. 4008: the format's text into 2606, then 2606; 1 .. 3006: a
  // command switched off answers 0, 2050 .. 2054 are the window's (after the
  // hook), the others the current view's; -994: a tool bar closed.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Passed to the view (or its scroller's view) under the point, in its
  // coordinates.
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override;
  bool CanAcceptDrag(VDragger* drag, void* data) override;
  // Nothing: a drop is the database method's.
  void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data) override;
  VDragDropProperties* GetDragDropProperties() override;

  // -- new --
  using VPlugIn::DoCommand;
  // Numbers outside 1 to 9999 are not handled; 2050 .. 2054 toggle their
  // tool bar; the rest goes to the current view.
  virtual bool DoCommand(SInt32 command);
  // The component's command enabling, and for 0 .. 3006 the window's flag.
  virtual void SetCommandEnabled(SInt32 command, bool enabled, bool redraw);
  // The flag of 0 .. 3006; false outside.
  bool IsCommandEnabled(SInt32 command) const override;
  // Offers the command to the database's callback method (the window's, or
  // the package's when the window has none): true when it was taken (the
  // caller then does nothing more). A name that names no method is logged
  // and the command runs as without a hook.
  bool RunCallbackHook(SInt32 command) override;
  // Commands 2050 .. 2054 marked with the five shown flags.
  void UpdateToolBarMarks();
  // Elements 1 to 6 shown or hidden (the dock lays itself out again), 7 the
  // contextual menus; nothing without a dock.
  void SetQuickReportElementShown(SInt32 element, bool shown);
  // Elements 1 to 6: whether visible; 7 the contextual menus; -1 else.
  SInt32 GetQuickReportElementShown(SInt32 element) const;
  // The scroller of the kind's view replaces the other one (position, size,
  // main view), the cross view ends any editing; nothing without a dock.
  void ShowQuickReportEditorForKind(SInt32 kind);
  // The window's callback method name (cut to 63 characters).
  void SetCallbackMethodName(const VString& name);
  const VString& GetCallbackMethodName() const { return callbackMethodName; }

  // The view that fits the document's kind.
  CQR_BuilderView* GetCurrentView() const;
  CQR_BuilderListView* GetListView() const { return listView; }
  CQR_BuilderXView* GetCrossView() const { return crossView; }
  VViewScroller* GetListScroller() const { return listScroller; }
  VViewScroller* GetCrossScroller() const { return crossScroller; }
  VToolBar* GetToolBar(SInt32 index) const;
  VDialQ7* GetOwningDialog() const { return owningDialog; }
  bool HasNoDock() const { return noDock != 0; }
  bool IsToolBarFlagSet(SInt32 index) const;
  bool IsStatusBarFlagSet() const { return statusBarShown != 0; }
  // The number methods name the area by: given by the report commands'
  // area registry (0 until it registers the window); the callback method
  // receives it.
  void SetAreaReference(SInt32 reference) { areaReference = reference; }
  // Replaces the document (the report commands' load and new): an open
  // in-place edit ends without storing into the old one.
  void ReplaceDocument(std::unique_ptr<CQR_Document> document);

  // -- CQR_BuilderWindowLink --
  CQR_Document* GetDocument() override { return document.get(); }
  bool HasDock() const override { return noDock == 0; }
  bool IsToolBarShown(SInt32 index) const override;
  bool GetContextualMenusShown() const override { return contextualMenusOn != 0; }
  VCommand* FindWindowCommand(SInt32 command) override;
  VCommand* AddWindowCommand(SInt32 command, const VString& name) override;
  void RemoveWindowCommand(SInt32 command) override;
  VResourceFile* GetMenuFile() override;
  SInt32 GetAreaReference() const override;
  void DocumentCommandsChanged() override;

  // -- QRDocumentOwner --
  void DocumentChanged(const CQR_Document& document) override;
  void ShowEditorForKind(SInt32 kind) override;

 private:
  void BuildWithoutDock();
  void BuildWithDock();
  // Shows or hides the tool bar of flag index and lays the dock out again.
  void ApplyToolBarFlag(SInt32 index);
  // The tool bar flag a close message's identifier clears; -1 for none.
  static SInt32 ToolBarIndexOfCloseId(intptr_t id);
  // The view under a point of the window (a view or its scroller); null
  // elsewhere. The point comes back in the view's coordinates.
  CQR_BuilderView* ViewUnder(const VPoint& point, VPoint* viewPoint);

  std::unique_ptr<CQR_Document> document;
  VDialQ7* owningDialog = nullptr;
  CQR_BuilderListView* listView = nullptr;
  CQR_BuilderXView* crossView = nullptr;
  VViewScroller* listScroller = nullptr;
  VViewScroller* crossScroller = nullptr;
  VDragDropProperties dragProperties;
  std::array<VToolBar*, 5> toolBars{};
  UInt8 noDock = 0;
  std::array<UInt8, 5> toolBarShown{1, 1, 1, 1, 1};
  UInt8 statusBarShown = 1;
  UInt8 contextualMenusOn = 1;
  VStr<kQRWindowCallbackNameLength> callbackMethodName;
  std::array<UInt8, kQRCommandTableSize> commandEnabled{};
  // The value object commands 1 to 6 share.
  VObject* sharedEditValue = nullptr;
  SInt32 areaReference = 0;
};

}  // namespace quickreport
