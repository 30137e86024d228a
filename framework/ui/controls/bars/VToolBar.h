// VToolBar: a row or column of controls built from an 'XBAR' resource,
// docked at a side of its dock view or floating in a window of its own. A
// docked bar may show a grip by which the user drags it; it sizes itself
// for its side, wraps its items into rows when floating, offers a
// contextual menu and writes its side, position and shown state back into
// its resource when its owner asks.
//
// The bar keeps its enabled flag equal to its shown state: every place that
// shows or hides a bar sets both.
//
// While it floats the bar itself (the master bar) stays a hidden, zero-wide
// child of its dock view in the floating list, and a copy of it shows in a
// VToolBarWindow run by the dock view's floater task in a process of its
// own; the window hands the copy's messages to the master bar, relaying
// them through pendingMessage when they arrive in another process.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/views/VView.h"
#include "platform/MacTypes.h"

class VCommand;
class VDockView;
class VDragArea;
class VMessage;
class VPainter;
class VResourceFile;
class VToolBarWindow;

// The bar's messages.
enum : SInt32 {
  kToolBarMsgHide = 31,        // hide a docked bar, or dock a floating one back hidden
  kToolBarMsgDockBack = 32,    // dock a floating bar back, shown
  kToolBarMsgBarsDialog = 33,  // the tool bars dialog (the dock view runs it)
  kToolBarMsgArrangementChanged = -970,
  kToolBarMsgQueryTarget = -2000,
  kToolBarMsgWindowClicked = -993,
  kToolBarMsgCloseBox = -994,
};

// The contextual menus ('XMNU' of the framework's resources) of a docked
// and of a floating bar.
constexpr SInt16 kDockedBarMenuId = 9001;
constexpr SInt16 kFloatingBarMenuId = 9000;
// The look boxes of a bar.
constexpr SInt32 kBoxToolBar = 16;
// Where a bar puts what it keeps out of sight.
constexpr SInt32 kOutOfSight = 1000;
// What `building` holds around and inside the making of the items.
constexpr UInt8 kBuildingBar = 255;
constexpr UInt8 kBuildingItems = 1;

class VToolBar : public VView {
 public:
  // Built from the 'XBAR' id of the file in the dock view; a missing
  // resource leaves an empty bar in no side list. The painter measures.
  VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, SInt16 id);
  // A copy of source in newParent, owned by the process number given until
  // CopyFrom takes the source's.
  VToolBar(VView* newParent, VPainter* painter, const VToolBar& source, SInt32 process);
  ~VToolBar() override;

  // -- VFrame slots replaced, in slot order --
  // A full-length bar at the top or bottom takes the parent's width and
  // h = 0 whatever is asked.
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  // The size the side asks for (the asked one while floating, unless both
  // are 0); the items are arranged when it changes.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // While floating, the floating window's.
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  // The docked (9001) or floating (9000) bar menu; nothing on a docked bar
  // without a grip or a bar not listed. Always handled.
  bool ContextualClick(VClic* clic) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // The master bar answers the message its floating window relayed.
  void Idle(bool eventPending) override;
  // Whether the bar shows its grip when docked.
  bool WantsStillDownTracking() override;
  void BeginDestroy() override;
  // Nothing while building; a hidden bar only answers relayed messages.
  void IdleTree(bool eventPending) override;
  // A contextual click no item took opens the bar menu.
  bool DispatchClick(VClic* clic) override;
  void DispatchMouseWheel(VClic* wheel) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  // The commands of the bar's own menu (31 to 33), which no owner need
  // hold: the parents' when they have them, else the bar's.
  VCommand* FindCommand(SInt32 number) override;
  // -- VView slot replaced --
  // The items are arranged again unless the bar is building.
  void AddChild(VFrame* child) override;

  // -- added, in slot order --
  virtual bool IsMenuToolBar() const;
  virtual void SetSide(UInt8 newSide);
  // Writes the shown state and the docked side and position into the bar's
  // resource of the file (nothing when it is missing).
  virtual void SaveState(VResourceFile* file);
  virtual SInt16 GetResourceId() const;
  virtual void Arrange();

  // -- non-virtual --
  bool HasGrip() const { return hasGrip != 0; }
  UInt8 GetSide() const { return side; }
  UInt8 GetPreviousSide() const { return previousSide; }
  bool IsListed() const { return listed != 0; }
  void SetListed(bool on) { listed = on ? 1 : 0; }
  bool IsFullLength() const { return fullLength != 0; }
  bool IsBuilding() const { return building != 0; }
  SInt32 GetOwnerProcess() const { return ownerProcess; }
  void GetDockedPosition(SInt32* h, SInt32* v) const {
    *h = dockedH;
    *v = dockedV;
  }
  VDragArea* GetGrip() const { return grip; }
  VToolBarWindow* GetFloatingWindow() const { return floatingWindow; }
  VMessage* GetPendingMessage() const { return pendingMessage; }
  SInt8 GetRelayDepth() const { return relayDepth; }
  // The dock view the bar belongs to; null when its parent is none.
  VDockView* GetDockView() const;

  // Sizes (the grip is the first child; hidden items count too).
  SInt32 GetHorizontalWidth();
  SInt32 GetHorizontalHeight();
  SInt32 GetVerticalWidth();
  SInt32 GetVerticalHeight();
  SInt32 HeightForWidth(SInt32 maxWidth);
  // Proposes a packing of the items within limit; answers h.
  SInt32 PackRows(SInt32 limit, SInt32& w, SInt32& h);
  // The row packing whose width-to-height ratio is closest to 1.33.
  void GetFloatingSize(SInt32& w, SInt32& h);
  // Makes the grip on first use and places it for the side.
  void PlaceGrip(VPainter* painter);

  // Floating (VToolBarWindow.cpp): only the dock view calls them.
  void Float(SInt32 h, SInt32 v);
  void CloseFloatingWindow();

  // The running process (0 without an engine) and one yield to the others,
  // through the framework's engine.
  static SInt32 RunningProcess();
  static void YieldOnce();
  // Whether process n still runs, as the host tells (true when it does not
  // know, and for 0, no process).
  static bool IsProcessRunning(SInt32 n);
  // False once the bar is gone: a sender waiting on its relay holds it.
  std::shared_ptr<const bool> GetLiveness() const { return alive; }

  // The relay of a floating window's message from another process: the
  // message and, beside it, the frame that sent it (a VMessage holds 32-bit
  // values only).
  void SetPendingMessage(VMessage* message, VFrame* sender, SInt32 process) {
    pendingMessage = message;
    pendingSender = sender;
    pendingProcess = process;
  }
  void AddRelayDepth(SInt32 delta) { relayDepth = SInt8(relayDepth + delta); }

 protected:
  // The fields of a bar of the id before anything is read: the menu tool
  // bar reads its own format (BuildFromResource after).
  struct Unbuilt {};
  VToolBar(VView* parent, SInt16 id, Unbuilt);
  // Construction from the bar's resource ('XBAR', or 'XMBA' for a menu tool
  // bar): head, title, items, arrangement, shown state, then the bar goes
  // into its side of the dock view. Nothing more when it is missing.
  void BuildFromResource(VDockView* dock, VPainter* painter, VResourceFile* file);
  // After the items, before the arrangement: the menu tool bar makes its
  // menu-bar button here; nothing in the base.
  virtual void ItemsBuilt(const BarResourceHead& head, VResourceFile* file);
  // The grip, then the items of the entries, with building set to
  // kBuildingItems.
  void BuildItems(VPainter* painter, VResourceFile* file, const std::vector<BarItemEntry>& items);
  // The menu tool bar's menu-bar button, which the sizes skip; null here.
  virtual const VFrame* SkippedBySizes() const;
  // The width set directly, without arranging.
  void SetWidthDirectly(SInt32 width) { fWidth = width; }

  VToolBarWindow* floatingWindow = nullptr;
  VDragArea* grip = nullptr;
  SInt32 ownerProcess = 0;
  VMessage* pendingMessage = nullptr;
  VFrame* pendingSender = nullptr;
  // The process of the sender waiting on pendingMessage, which owns it.
  SInt32 pendingProcess = 0;
  SInt8 relayDepth = 0;
  UInt8 hasGrip = 0;
  UInt8 fullLength = 0;
  UInt8 listed = 1;
  UInt8 side = 0;
  UInt8 previousSide = 0;
  SInt32 dockedH = 0, dockedV = 0;
  UInt8 building = 0;
  SInt16 resourceId = 0;
  // The reserved flag (bit 6), kept and copied with the bar.
  UInt8 reservedFlag = 0;
  // Set while the grip is being made (so that its joining the bar does
  // not make another).
  bool makingGrip = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Made on first use by FindCommand.
  std::vector<std::unique_ptr<VCommand>> menuCommands;

  friend class VToolBarWindow;
};

// Whether the floating window relays a message across processes: command
// numbers above 0 except 209, and -1992, -1990, -1989 and -994.
bool IsRelayedToolBarMessage(SInt32 message);
