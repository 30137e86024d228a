// VDockView: a view that holds one main view and keeps the space around it
// for tool bars (docked at a side or floating) and a status bar along the
// bottom. A component view is one: every component gets its bars here.
//
// The side lists do not own their bars: bars, the status bar and the main
// view are children of the dock view and go with it like any child. The
// lists stay empty until the tool bars exist; the layout, the placing of the
// main view and the drawing already follow them, so a dock view without bars
// gives its main view the whole rectangle.
//
// Layout runs at once from ResizeTo; otherwise it is marked (layoutNeeded)
// and run by the next IdleTree, and while the dock view is hidden it waits
// (layoutWhenShown) until it is shown.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/views/VView.h"
#include "platform/MacTypes.h"

class VClic;
class VFloaterTask;
class VMenuToolBar;
class VStatusBar;
class VToolBar;
class VPainter;
class VResourceFile;

// The side code of a bar.
enum ToolBarSide : SInt32 {
  kToolBarFloating = 0,
  kToolBarLeft = 1,
  kToolBarTop = 2,
  kToolBarRight = 3,
  kToolBarBottom = 4,
};

// The look box kinds the dock view draws.
enum : SInt32 {
  kDockBoxBackground = 0,
  kDockBoxSeparator = 1,
  kDockBoxMainView = 4,
  kDockBoxFace = 17,
};

// The position InsertToolBar takes for none.
constexpr SInt32 kNoBarPosition = -10000;

// The margin bottom and right bars keep from a size box.
constexpr SInt32 kDockSizeBoxMargin = 17;

class VDockView : public VView {
 public:
  // The five empty lists, every other field 0.
  explicit VDockView(VView* parent);
  // Empties the lists without deleting their elements: they go with the
  // children.
  ~VDockView() override;

  // -- VFrame slots replaced --
  // The view's resize without redraw, then Layout, then Invalidate(redraw).
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // When the flag changes, the frame's SetVisible; then a layout asked for
  // while hidden runs.
  void SetVisible(bool visible) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  void Idle(bool eventPending) override;
  // The view's idle pass, then the layout marked due.
  void IdleTree(bool eventPending) override;

  // -- added --
  // A tool bar asks for an item kind it does not know; null here.
  virtual VFrame* NewToolBarItem(VView* bar, VPainter* painter, VResourceFile* file, OSType kind,
                                 SInt16 itemId);
  virtual VFloaterTask* GetFloaterTask() const { return floaterTask; }

  // Builds the menu tool bar, the status bar and the tool bars the 'XDOK'
  // id of the file names, then lays them out; a missing 'XDOK' builds
  // nothing and runs no layout. The painter measures.
  void BuildFromResource(VPainter* painter, VResourceFile* file, SInt16 id);
  // The first bar of that frame id, searching the top, bottom, left, right
  // and floating lists in that order; null when none.
  VToolBar* FindToolBar(SInt32 id) const;
  // Puts the bar into the side (0 floats it at the screen point (h, v));
  // h = v = -10000 appends it at (0, 0), otherwise it goes before the first
  // bar further from the window edge.
  void InsertToolBar(VToolBar* bar, UInt8 side, SInt32 h, SInt32 v, bool relayoutNow);
  // Takes the bar out of its side's list (a floating bar's window closes).
  void RemoveToolBar(VToolBar* bar, bool relayoutNow);
  // The drag of a bar by its grip, from the click in the bar's coordinates:
  // to another side, to another place of its side, or out to float.
  void DragToolBar(VToolBar* bar, VClic* click);
  // Stops the floater task and hands the messages still queued on it, all
  // but -994, to the parent; then deletes it.
  void DropFloaterTask();
  // The floater task, made and started by the first bar that floats.
  VFloaterTask* StartFloaterTask();
  // The status bar made for this dock view replaces (and deletes) the one
  // there is, then the dock view is laid out.
  void InstallStatusBar(VStatusBar* bar);
  VStatusBar* GetStatusBar() const { return statusBar; }
  // The side list of a side code (0: the floating bars).
  const VChainListPtrOf<VObject*>& GetBars(UInt8 side) const;
  // Each bar and the status bar write their state into the file.
  void SaveBars(VResourceFile* file);

  // Deletes the main view there is (BeginDestroy first); view, already a
  // child, becomes the main view and is placed.
  void SetMainView(VView* view);
  VView* GetMainView() const { return mainView; }
  VMenuToolBar* GetMenuToolBar() const { return menuToolBar; }
  // Places the bars and the status bar, then the main view, and invalidates
  // (mode 1); hidden, it only marks layoutWhenShown.
  void Layout();
  // The main view in the space between the bands (the whole rectangle when
  // there are no bars).
  void PlaceMainView();
  // The bars of the five lists (visible or not), plus one for a status bar.
  SInt32 CountBars() const;
  // Marks a layout due at the next idle pass.
  void SetLayoutNeeded() { layoutNeeded = 1; }
  bool IsLayoutNeeded() const { return layoutNeeded != 0; }
  bool IsLayoutWhenShown() const { return layoutWhenShown != 0; }

  SInt32 GetStatusHeight() const { return statusHeight; }
  SInt32 GetTopBand() const { return topBand; }
  SInt32 GetBottomBand() const { return bottomBand; }
  SInt32 GetLeftBand() const { return leftBand; }
  SInt32 GetRightBand() const { return rightBand; }
  bool HasStatusBar() const { return statusBar != nullptr; }

 protected:
  VChainListPtrOf<VObject*>& BarsOf(UInt8 side);
  // The bar of a side list's node while it is still a child (null once it
  // was deleted).
  VToolBar* LiveBar(const VChainNode<VObject*>* node) const;
  // The tool bars dialog (command 33); answers 1.
  SInt32 RunToolBarsDialog();

  VFloaterTask* floaterTask = nullptr;
  VChainListPtrOf<VObject*> topBars;
  VChainListPtrOf<VObject*> bottomBars;
  VChainListPtrOf<VObject*> leftBars;
  VChainListPtrOf<VObject*> rightBars;
  VChainListPtrOf<VObject*> floatingBars;
  SInt32 statusHeight = 0;
  SInt32 topBand = 0;
  SInt32 bottomBand = 0;
  SInt32 leftBand = 0;
  SInt32 rightBand = 0;
  VMenuToolBar* menuToolBar = nullptr;
  VStatusBar* statusBar = nullptr;
  VView* mainView = nullptr;
  UInt8 layoutNeeded = 0;
  UInt8 layoutWhenShown = 0;
};
