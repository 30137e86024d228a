// VPlugIn: a component view, the root of a framework component that lives
// in a host surface it does not own: a named area of a form dialog (the
// dialog makes it through NewAreaFrame) or a plug-in area of a form. The host
// drives it with one call per event (HandleEventRecord) and reads the answer
// from the event record: a reply code in its message, for a few kinds a word
// in its modifiers.
//
// It is a dock view (main view, bars) that adds what a component needs to
// act on its own: a command table, a shortcut list, a focus manager (shared
// and reference counted with nested components), its own painter, a
// deferred-update region handed to the window once a short delay has
// passed, the hover tracking of the frame under the mouse, and the routing
// of frame messages and commands (to the focused frame, the owning dialog or
// DoCommand).
//
// Subclasses override the hooks (OnInit to UpdateEditCommands); the rest is
// the framework's.
#pragma once

#include <cstdint>

#include "framework/core/VByteString.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VUniString.h"
#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

class VClic;
class VCommand;
class VDialQ7;
class VFocusMgr;
class VPainter;
class VResourceFile;
class VShortcut;
class VString;
class VWindow;

// What a host passes at construction and with every event, four
// pointer-wide slots in this order (in memory only). The rectangle is
// window-local; the name is length-prefixed; the host's area slot receives
// the component.
struct AreaSetupRecord {
  EventRecord* event = nullptr;
  Rect* areaRect = nullptr;
  const unsigned char* areaName = nullptr;
  void** areaSlot = nullptr;
};

// The event kinds a host sends a component.
enum : UInt16 {
  kAreaKindIdle = 0,
  kAreaKindMouseDown = 1,
  kAreaKindMouseUp = 2,
  kAreaKindKeyDown = 3,
  kAreaKindKeyUp = 4,
  kAreaKindKeyRepeat = 5,
  kAreaKindUpdate = 6,
  kAreaKindInit = 16,
  kAreaKindClose = 17,
  kAreaKindMouseMoved = 18,
  kAreaKindFocusQuery = 20,
  kAreaKindFocusGiven = 21,
  kAreaKindFocusTaken = 22,
  kAreaKindMovedOrResized = 25,
  kAreaKindUndo = 30,
  kAreaKindCut = 31,
  kAreaKindCopy = 32,
  kAreaKindPaste = 33,
  kAreaKindClear = 34,
  kAreaKindSelectAll = 35,
  kAreaKindRedo = 36,
  kAreaKindFocusSet = 38,
  kAreaKindWheel = 39,
  kAreaKindRefreshEditCommands = 43,
  kAreaKindInputCommitted = 44,
  kAreaKindPageShown = 71,
  kAreaKindHostQuery = 72,
  kAreaKindDragOver = 80,
  kAreaKindIgnored = 81,
  kAreaKindDrop = 82,
  kAreaKindDragFeedback = 83,
};

// The reply codes written to the event's message.
enum : UInt32 {
  kAreaReplyCanFocus = 0x65,
  kAreaReplyRefusesFocus = 103,
  kAreaReplyTabForward = 110,
  kAreaReplyTabBackward = 111,
  kAreaReplyNotHandled = 112,
  kAreaReplyRefusesClose = 122,
  kAreaReplyHandled = 301,
};

// The answers written to the modifiers word of the drag kinds.
enum : UInt16 { kAreaDragAccepted = 0x4F4B, kAreaDragRefused = 0x4E4F };

// A close message the component cannot refuse.
constexpr UInt32 kAreaCloseForced = 130;

// Frame messages the component answers besides the framework's.
enum : SInt32 {
  kPlugInMsgHasFocus = -996,
  kPlugInMsgDoCommand = -994,
  kPlugInMsgIdleTree = -993,
  kPlugInMsgToolBarsDialog = 33,
};

// 'STR#' of the undo and redo names: 1 undo, 2 redo, 3 and 4 their
// disabled wordings.
constexpr SInt16 kPlugInEditNamesList = 9002;

// What replyMode says the component answers 301 after.
enum : SInt32 {
  kReplyMouseAndKeys = 0,
  kReplyAlsoMouseMoves = 1,
  kReplyNone = 2,
  kReplyKeysOnly = 3,
  kReplyMouseOnly = 4,
};

// Frame type of a component view.
constexpr OSType kPlugInFrameType = 0x504C5547;  // 'PLUG'

// Size of a component made without a setup record.
constexpr SInt32 kPlugInStandAloneSize = 200;
// Ticks between a user action and the deferred update.
constexpr SInt32 kPlugInUpdateDelay = 2;

class VPlugIn : public VDockView {
 public:
  // With a dialog the component joins its area-frame list. With a setup
  // record it lives in the framework window over the current port's
  // platform window (made, and then owned, when there is none) and takes
  // the area's number, page, name, position and size; without one it is
  // stand-alone, 200 x 200 at (0, 0), without a window.
  VPlugIn(VDialQ7* ownerDialog, const VString& componentName, AreaSetupRecord* setup);
  // Counts itself out of (or deletes) the focus manager, deletes shortcuts
  // and painter, leaves the window and deletes a window it made once no
  // other frame is in it.
  ~VPlugIn() override;

  // -- loading and tables --
  void LoadCommands(VResourceFile* file, SInt16 id);
  void LoadShortcuts(VResourceFile* file, SInt16 id);
  VCommand* SetCommand(SInt32 number, const VString& name);
  void RemoveCommand(SInt32 number);
  // The first shortcut that matches the key, or null.
  VShortcut* FindShortcutForKey(const VKeySwitch& key);

  // -- VFrame slots replaced, in slot order --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  bool ContainsPoint(const VPoint& point) const override;
  OSType GetFrameType() const override;
  void Draw(VPainter* painter) override;
  void InvalidateFrame(VFrame* frame) override;
  void UpdateNow(SInt32 left, SInt32 top, SInt32 width, SInt32 height) override;
  bool IsInActiveWindow() override;
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  bool CanResignTarget() override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  VFrame* FindClickableFrameAt(const VPoint& local, bool onlyClickable) override;
  VWindow* GetWindow() override;
  void SetActive(bool active) override;
  bool DispatchClick(VClic* clic) override;
  void DispatchMouseWheel(VClic* wheel) override;
  VShortcut* FindShortcut(SInt32 command) override;
  VCommand* FindCommand(SInt32 number) override;
  void GetVisibleRegion(VRegion& out) override;
  VPainter* GetPainter() override;
  void ReleasePainter() override;

  // -- added, in slot order (hooks for subclasses) --
  virtual void OnInit(SInt32 a, SInt32 b);
  virtual void OnSecondHook();
  virtual void OnClose();
  virtual bool CanClose(bool mayRefuse);
  virtual void OnFocusHandedBack();
  virtual void OnBeforeDrop(void* hostDragRecord);
  virtual SInt32 DoCommand(VFrame* sender, SInt32 command, intptr_t param);
  // The host's one entry: the event of setup->event selects the step; the
  // reply goes into its message, a few kinds answer in its modifiers.
  virtual void HandleEventRecord(AreaSetupRecord* setup);
  virtual bool AnswerHostQuery(SInt32 when, SInt32 message);
  virtual bool HandleUnboundShortcut(SInt32 command);
  // Brings the edit commands 1 to 7 to the state of the frame that takes
  // them and, with the target, the host's Edit menu (mode 2 always, else
  // when something changed).
  virtual void UpdateEditCommands(SInt32 mode);

  // -- state --
  const VString& GetComponentName() const { return componentName; }
  const VString& GetAreaName() const { return areaName; }
  bool OwnsWindow() const { return ownsWindow; }
  VFocusMgr* GetFocusManager() const { return focusManager; }
  VCommandMgr& GetCommands() { return commands; }
  VDialQ7* GetOwnerDialog() const { return ownerDialog; }
  VChainListPtrOf<VObject*>& GetShortcuts() { return shortcuts; }
  VFrame* GetHoverFrame() const { return hoverFrame; }
  SInt32 GetLastMouseH() const { return lastMouseH; }
  SInt32 GetLastMouseV() const { return lastMouseV; }
  UInt32 GetUpdateDeadline() const { return updateDeadline; }
  SInt32 GetUpdateDelay() const { return updateDelay; }
  void SetUpdateDelay(SInt32 ticks) { updateDelay = ticks; }
  const VRect& GetHostClip() const { return hostClip; }
  SInt16 GetAreaPage() const { return areaPage; }
  SInt16 GetAreaNumber() const { return areaNumber; }
  const VRegion& GetPendingUpdate() const { return pendingUpdate; }
  const VKeySwitch& GetLastKey() const { return lastKey; }
  bool IsPainterInUse() const { return painterInUse; }
  bool GetAreaFlag() const { return areaFlag; }
  bool IsStandAlone() const { return standAlone; }
  bool IsMouseDown() const { return mouseDown; }
  bool IsKeyHeld() const { return keyHeld; }
  bool IsClosed() const { return closed; }
  bool HasNoOwner() const { return noOwner; }
  void SetNoOwner(bool value) { noOwner = value; }
  bool GetTabMoves() const { return tabMoves; }
  void SetTabMoves(bool value) { tabMoves = value; }
  bool GetDrawsFrameBox() const { return drawsFrameBox; }
  void SetDrawsFrameBox(bool value) { drawsFrameBox = value; }
  SInt32 GetReplyMode() const { return replyMode; }
  void SetReplyMode(SInt32 mode) { replyMode = mode; }
  SInt32 GetNextReplyMode() const { return nextReplyMode; }
  void SetNextReplyMode(SInt32 mode) { nextReplyMode = mode; }

 protected:
  // -- the steps of HandleEventRecord, one per kind --
  void HandleIdleEvent(AreaSetupRecord* setup);
  void HandleMouseDownEvent(AreaSetupRecord* setup);
  void HandleMouseUpEvent(AreaSetupRecord* setup);
  void HandleKeyEvent(AreaSetupRecord* setup);
  void HandleKeyUpEvent(AreaSetupRecord* setup);
  void HandleUpdateEvent(AreaSetupRecord* setup);
  void HandleInitEvent(AreaSetupRecord* setup);
  void HandleCloseEvent(AreaSetupRecord* setup);
  void HandleMouseMovedEvent(AreaSetupRecord* setup);
  void HandleFocusQueryEvent(AreaSetupRecord* setup);
  void HandleFocusGivenEvent(AreaSetupRecord* setup);
  void HandleFocusTakenEvent(AreaSetupRecord* setup);
  void HandleMovedOrResizedEvent(AreaSetupRecord* setup);
  void HandleEditCommandEvent(AreaSetupRecord* setup, SInt32 command);
  void HandleFocusSetEvent(AreaSetupRecord* setup);
  void HandleWheelEvent(AreaSetupRecord* setup);
  void HandleRefreshEditCommandsEvent(AreaSetupRecord* setup);
  void HandleInputCommittedEvent(AreaSetupRecord* setup);
  void HandlePageShownEvent(AreaSetupRecord* setup);
  void HandleHostQueryEvent(AreaSetupRecord* setup);
  void HandleDragOverEvent(AreaSetupRecord* setup);
  void HandleDropEvent(AreaSetupRecord* setup);
  void HandleDragFeedbackEvent(AreaSetupRecord* setup);

  // The steps the kinds share.
  // updateDeadline = now + updateDelay.
  void SetDeadline();
  // The framework tip's tag becomes 1: no tip shows while the user acts.
  void HideTips();
  // The event's where from the window's local coordinates to global ones.
  void MakeWhereGlobal(EventRecord& event);
  // The area's rectangle of the record as the component's (left, top,
  // width, height), with the one-pixel extra of a component drawn on its
  // own; false when the record has no rectangle.
  bool GetAreaBounds(const AreaSetupRecord& setup, SInt32* left, SInt32* top, SInt32* width,
                     SInt32* height) const;
  // The reply 301 of the kinds that answer it, replyMode then nextReplyMode.
  void ReplyHandled(EventRecord& event);

  // -- fields, in their order --
  VStr<40> componentName;
  VMacStr<40> areaName;
  VWindow* window = nullptr;
  bool ownsWindow = false;
  VFocusMgr* focusManager = nullptr;
  VCommandMgr commands{nullptr, 0};
  VDialQ7* ownerDialog = nullptr;
  VPainter* painter = nullptr;
  VChainListPtrOf<VObject*> shortcuts;
  VFrame* hoverFrame = nullptr;
  SInt32 lastMouseH = 0;
  SInt32 lastMouseV = 0;
  UInt32 updateDeadline = 0;
  SInt32 updateDelay = kPlugInUpdateDelay;
  VRect hostClip;
  SInt16 areaPage = -1;
  SInt16 areaNumber = 0;
  VRegion pendingUpdate;
  VKeySwitch lastKey;
  bool painterInUse = false;
  bool areaFlag = false;
  bool standAlone = true;
  bool mouseDown = false;
  bool keyHeld = false;
  bool closed = false;
  bool noOwner = true;
  bool tabMoves = false;
  bool drawsFrameBox = true;
  SInt32 replyMode = kReplyMouseAndKeys;
  SInt32 nextReplyMode = kReplyMouseAndKeys;

 private:
  // An edit command is on its way to the focused frame: the same command
  // climbing back from it is not sent down again.
  bool forwardingEditCommand = false;
};
