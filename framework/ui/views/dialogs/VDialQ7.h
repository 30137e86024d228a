// VDialQ7: the framework's form dialog class.
//
// A dialog whose window and objects are a form of the structure file, found
// by name and run by the host's form dialog toolkit. The class owns no window
// code: every action on the form (opening, one event step, variables and
// objects by name, pages, arrays, closing) is one call of the host entry point
// with a negated selector and one HostParamBlock. What the class adds is a
// fixed calling order with virtual hooks, so that a subclass overrides hooks
// only.
//
// Two uses:
// - modal: construct, set window type, bounds and title, Run (answers
//   whether the user accepted), destroy;
// - modeless: construct on the heap, OpenModeless; the host's event loop then
//   feeds the dialog through ModelessEventProc, and the dialog deletes itself
//   when it closes (CloseModeless), unless IsPersistent.
//
// Every live dialog is in OpenDialogList(); a host callback finds its object
// only through that list, so a callback for a dialog being (or already)
// destroyed does nothing. The run loops look the object up again after every
// hook, so a subclass may delete its dialog from inside a hook.
//
// Batches: an operation that changes an open dialog (state 2) first enters
// the host's batch (state 3, selector 226); FlushChanges leaves it (state 2,
// selector 227) and the host redraws what changed once. Run flushes after
// OnLoad and after every step, the object-event procedure after every event.
// Before the form is open (states 0 and 1) setters go straight to the host,
// which keeps them in the dialog's variable table.
//
// How the block's fields carry each selector's arguments is described in
// docs/formats/form-dialog-calls.md.
#pragma once

#include <cstdint>

#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/ui/views/VCommandMgr.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VArrayValue;
class VCommand;
class VDate;
class VFrame;
class VImageData;
class VKeySwitch;
class VPicture;
class VString;
class VValue;

// Messages a dialog sends its owner frame through HandleMessage: before it
// runs and after it ended (the sender is null: a dialog is not a frame; the
// param is the dialog).
enum : SInt32 { kDialogMessageBeforeRun = -998, kDialogMessageAfterRun = -997 };

// The host selectors of the form dialog toolkit that the class calls.
enum : SInt32 {
  kDialogSelEvaluate = 31,
  kDialogSelToolBarInfo = 178,
  kDialogSelNewPrivate = 200,
  kDialogSelOpen = 201,
  kDialogSelDispose = 202,
  kDialogSelStep = 203,
  kDialogSelEnableButton = 204,
  kDialogSelGetPicture = 205,
  kDialogSelGetLong = 207,
  kDialogSelSetLong = 208,
  kDialogSelGetReal = 209,
  kDialogSelSetReal = 210,
  kDialogSelGetText = 211,
  kDialogSelSetText = 212,
  kDialogSelSetPicture = 213,
  kDialogSelGetArrayText = 218,
  kDialogSelGetArrayLong = 219,
  kDialogSelSetObjectHandler = 221,
  kDialogSelObjectRect = 222,
  kDialogSelFillArrayFromResource = 223,
  kDialogSelBeginChanges = 226,
  kDialogSelFlushChanges = 227,
  kDialogSelClearStringArray = 228,
  kDialogSelSetArrayText = 229,
  kDialogSelSetDate = 230,
  kDialogSelShowObject = 232,
  kDialogSelGotoPage = 233,
  kDialogSelCurrentPage = 234,
  kDialogSelDragDetails = 237,
  kDialogSelClearLongArray = 239,
  kDialogSelSetArrayLong = 240,
  kDialogSelArraySize = 242,
  kDialogSelDeleteArrayElements = 243,
  kDialogSelRedrawObject = 244,
  kDialogSelSetEnterable = 251,
  kDialogSelSetUserValue = 258,
  kDialogSelGetUserValue = 259,
  kDialogSelDialogOfWindow = 261,
  kDialogSelWindow = 262,
  kDialogSelSetLongText = 308,
  kDialogSelGetLongText = 309,
  kDialogSelSetObjectFormat = 330,
  kDialogSelClearTextArray = 331,
  kDialogSelSetArrayLongText = 332,
  kDialogSelGetArrayLongText = 333,
  kDialogSelShowObjectByName = 337,
  kDialogSelSetObjectTitle = 340,
  kDialogSelRegisterModeless = 358,
  kDialogSelCloseModeless = 359,
  kDialogSelClose = 363,
  kDialogSelModelessEvent = 385,
  kDialogSelWindowKind = 408,
  kDialogSelTimer = 409,
  kDialogSelReleaseValue = 410,
  kDialogSelFocusObject = 416,
  kDialogSelAcceptCancel = 425,
  kDialogSelNewShared = 449,
  kDialogSelFindInArray = 516,
  kDialogSelSortArrays = 553,
  kDialogSelClearDateArray = 587,
  kDialogSelSetArrayDate = 588,
  kDialogSelClearBooleanArray = 589,
  kDialogSelSetArrayBoolean = 590,
};

// The marker at opening that makes the host read flag 2 ('6565').
constexpr intptr_t kDialogOpenMarker = 0x36353635;
// The dialog kind in the window list, and the code kind of procedures.
constexpr OSType kDialogKindQ7 = 'DLQ7';
constexpr SInt32 kDialogNativeCode = 'MACH';
// The user value tag of SetObjectHandler.
constexpr SInt32 kDialogHandlerUserTag = 6642;
// Longest title the host shows at opening; longest long text handle.
constexpr SInt32 kDialogOpenTitleLimit = 80;
constexpr SInt32 kDialogTextHandleLimit = 32000;
// SortArrays takes at most this many array names.
constexpr SInt32 kDialogSortMaxNames = 20;
constexpr SInt32 kDialogSortEntrySize = 50;

// The QueryLong selector an attached object answers its identifier to.
constexpr SInt32 kDialogAttachedIdQuery = 'ATid';

// Area event codes the area procedure acts on.
enum : SInt16 { kAreaEventStart = 16, kAreaEventStartAlt = 602, kAreaEventEnd = 17 };

// What NewAreaFrame and the area's frame receive.
struct DialogAreaParams {
  HostAreaEvent* event = nullptr;
  intptr_t hostValue = 0;                   // the address of the area's rectangle
  const unsigned char* areaName = nullptr;  // length-prefixed
  void** privateData = nullptr;             // address of the private data word
};

// The component view's event entry (a plug-in area frame). app/ComponentAreaServices.cpp installs
// it (with HandleDialogAreaEvent,
// framework/ui/controls/commands/DialogAreaEvents.h). Empty: area frames receive no events.
struct DialogAreaHooks {
  void (*handleEventRecord)(VObject* frame, DialogAreaParams* params) = nullptr;
};
DialogAreaHooks& CurrentDialogAreaHooks();

class VDialQ7 : public VObject {
 public:
  enum State : UInt8 { kIdle = 0, kInInit = 1, kOpen = 2, kInBatch = 3 };

  // formName: zero-terminated Mac Roman. privateVariables: the dialog gets a
  // variable table of its own (selector 200), else it shares the running
  // process's variables (449).
  VDialQ7(VFrame* owner, const char* formName, bool privateVariables);
  VDialQ7(const VDialQ7&) = delete;
  VDialQ7& operator=(const VDialQ7&) = delete;
  // Disposes the host dialog (selector 202) and the area frames, and leaves
  // OpenDialogList.
  ~VDialQ7() override;

  // ---- Hooks, in slot order.
  virtual void SaveWindowState() {}
  virtual void OnAccepted() {}
  virtual bool OnCancel(const VString& objectName, SInt16 page);
  virtual bool OnValidate(const VString& objectName, SInt16 page);
  virtual VObject* NewAreaFrame(const VString& areaName, DialogAreaParams* params);
  virtual bool OnInit() { return true; }
  virtual bool OnLoad() { return true; }
  virtual void OnClose() {}
  // A boolean query the class itself never asks; subclasses may answer it.
  virtual bool BooleanQuery() { return false; }
  virtual void OnObjectEvent(const VString& objectName, SInt16 page);
  virtual void OnTimer(SInt16 page);
  virtual void OnResized(SInt16 page);
  // Sets inValueChanged, passes to OnObjectEvent, clears it.
  virtual void OnValueChanged(const VString& objectName, SInt16 page);
  virtual void OnNotice14(const VString& objectName, SInt16 page);
  virtual void OnNotice15(const VString& objectName, SInt16 page);
  virtual void DoUndo(SInt16 menuId);
  virtual void DoCut(SInt16 menuId);
  virtual void DoCopy(SInt16 menuId);
  virtual void DoPaste(SInt16 menuId);
  virtual void DoClear(SInt16 menuId);
  virtual void DoSelectAll(SInt16 menuId);
  virtual void OnMenuItem(SInt16 menuId, SInt16 item);
  virtual void OnKey17(const VString& objectName, SInt16 page, const VKeySwitch& key);
  virtual void OnKey28(const VString& objectName, SInt16 page, const VKeySwitch& key);
  // x and y relative to the object's rectangle in the window's local
  // coordinates; the control, command and option keys of the event.
  virtual void OnClick(const VString& objectName, SInt16 page, SInt16 x, SInt16 y, bool control,
                       bool command, bool option);
  virtual void OnPointer25(const VString& objectName, SInt16 page, SInt16 x, SInt16 y, bool control,
                           bool command, bool option);
  virtual void OnDoubleClick(const VString& objectName, SInt16 page, SInt16 x, SInt16 y);
  virtual void OnOutsideCall() {}
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnDrag21(const VString& objectName, SInt16 page, SInt16 a, SInt16 b, SInt32 c,
                        Handle sourceDialog, SInt16 sourcePage, const VString& sourceText,
                        SInt32 d);
  virtual void OnDrag16(const VString& objectName, SInt16 page, SInt16 a, SInt16 b, SInt32 c,
                        Handle sourceDialog, SInt16 sourcePage, const VString& sourceText,
                        SInt32 d);
  virtual void OnSelectionChanged(const VString& objectName, SInt16 page);
  virtual void ShowDialogWindow(bool show);
  virtual bool IsPersistent() { return false; }
  virtual OSType GetDialogType() { return kDialogKindQ7; }
  // The command handler of the dialog's area components: a command number
  // one of them sends up (sender, number, param); answers 0 in the base.
  virtual SInt32 HandleCommand(VFrame* sender, SInt32 command, intptr_t param);

  // ---- Lifetime and window.
  // Only while no window exists; kinds outside 1..7 leave the type alone.
  void SetWindowType(SInt16 kind, bool resizable, bool zoomable, bool closeBox);
  void SetWindowBounds(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void GetWindowBounds(SInt32& left, SInt32& top, SInt32& width, SInt32& height);
  void SetTitle(const VString& title);
  void BringToFront();
  // The modal run; answers whether the dialog was accepted. Every caller
  // passes 0 and 1.
  bool Run(SInt32 windowKind = 0, SInt16 level = 1);
  // Opens without a loop; true when open (the host then feeds the dialog).
  bool OpenModeless(SInt32 reference, bool floating);
  // OnClose, SaveWindowState, selector 359, then deletes the object.
  void CloseModeless();
  void Accept();
  void Cancel();
  // The live dialog of a host dialog, or null.
  static VDialQ7* FromHostDialog(Handle hostDialog);
  // The n-th command of the dialog's command table (1-based), null when out
  // of range.
  VCommand* GetCommand(SInt32 n) const { return fCommands.GetCommand(n); }
  VCommandMgr& GetCommands() { return fCommands; }
  // The first attached object whose QueryLong(kDialogAttachedIdQuery)
  // answers id, or null.
  VObject* FindAttachedObject(SInt32 id);
  // The dialog takes (owns) the object.
  void AttachObject(VObject* object);
  void AddAreaFrame(VObject* frame);
  // Unlists an area frame without deleting it (a component going away).
  void RemoveAreaFrame(VObject* frame);

  // ---- Pages, timer, batches.
  SInt16 GetCurrentPage();
  void GotoPage(SInt32 page);
  void SetTimer(SInt32 ticks, SInt32 start);
  void KillTimer();
  void BeginChanges();
  void FlushChanges();

  // ---- Variables by name (zero-terminated Mac Roman names).
  void SetLong(const char* name, SInt32 value);
  void SetLongValue(const char* name, SInt32 value) { SetLong(name, value); }
  SInt32 GetLong(const char* name);
  SInt32 GetSelectedIndex(const char* name) { return GetLong(name); }
  void SetReal(const char* name, double value);
  double GetReal(const char* name);
  void SetText(const char* name, const VString& text);
  void SetTextP(const char* name, const unsigned char* text);
  void GetText(const char* name, VString& out);
  void SetLongText(const char* name, const VString& text, SInt16 dialect);
  void ClearLongText(const char* name);
  void GetLongText(const char* name, VString& out);
  void SetDate(const char* name, const VDate& date);
  void SetPicture(const char* name, VImageData* image);
  void SetPictureFromShape(const char* name, VPicture* picture);
  void ClearPicture(const char* name);
  // A new picture the caller owns, or null.
  VPicture* GetPicture(const char* name);
  // A new value the caller owns; null on a host error or without a handle.
  VValue* Evaluate(const VString& expression);

  // ---- Arrays (1-based indexes).
  void ClearLongArray(const char* name);
  void SetArrayLong(const char* name, SInt32 index, SInt32 value);
  SInt32 GetArrayLong(const char* name, SInt32 index);
  void ClearStringArray(const char* name);
  void ClearTextArray(const char* name);
  void SetArrayText(const char* name, SInt32 index, const VString& text);
  void SetArrayString(const char* name, SInt32 index, const unsigned char* text);
  void GetArrayText(const char* name, SInt32 index, VString& out);
  void SetArrayLongText(const char* name, SInt32 index, const VString& text, SInt16 dialect);
  void GetArrayLongText(const char* name, SInt32 index, VString& out);
  void SetStringArray(const char* name, const VArrayValue& values);
  void SetLongTextArray(const char* name, const VArrayValue& values);
  void ClearDateArray(const char* name);
  void SetArrayDate(const char* name, SInt32 index, const VDate& date);
  void ClearBooleanArray(const char* name);
  void SetArrayBoolean(const char* name, SInt32 index, bool value);
  void FillArrayFromResource(const char* name, SInt32 kind, SInt32 id);
  // -1 when the variable is not an array.
  SInt32 GetArraySize(const char* name);
  // -1 when absent.
  SInt32 FindInArray(const char* name, const VString& text, SInt32 start);
  void DeleteArrayElements(const char* name, SInt32 first, SInt32 count);
  // Sorts the named arrays together, the first giving the order: names up to
  // a null pointer, the first 20 only.
  void SortArrays(bool flag, const char* name1, ...);

  // ---- Objects.
  void ShowObject(const char* name, bool show);
  void ShowObjectByName(const char* name, bool show);
  void SetEnterable(const char* name, bool enterable);
  void EnableButton(const char* name, bool enable);
  void FocusObject(const char* name);
  void RedrawObject(const char* name);
  // The object's rectangle in the window's local coordinates; false (and
  // *out left alone) when the host knows no such object.
  bool GetObjectRect(const char* name, Rect* out);
  void PlaceFrameAtObject(const char* name, VFrame* frame);
  void SetObjectTitle(const char* name, bool byObjectName, const VString& title);
  void SetObjectFormat(const char* name, const VString& format);
  // A null procedure installs the class's plug-in area procedure.
  void SetObjectHandler(const char* name, HostAreaEventProc procedure, SInt32 userValue);

  // ---- Other.
  void GetToolBarInfo(bool& shown, SInt16& height);

  // ---- Handles.
  // A zero-terminated text handle in the dialect's character set, cut to the
  // string's length (capacity 2 x length + 1, at most 32,000 bytes); null
  // when it cannot be had.
  static Handle NewTextHandle(const VString& text, SInt16 dialect);
  // Only PICT image data with data: with copy a new copy of its handle, else
  // the image gives its handle up. The caller owns it. Null otherwise.
  static Handle GetPictureHandle(VImageData* image, bool copy);

  // ---- The host's callbacks.
  // They match HostObjectEventProc, HostModelessEventProc and
  // HostAreaEventProc.
  static void ObjectEventProc(void* hostDialog, EventRecord* event, const unsigned char* objectName,
                              SInt16 code);
  static Boolean ModelessEventProc(void* hostDialog, EventRecord* event);
  static void AreaEventProc(void** privateData, const unsigned char* areaName, intptr_t hostValue,
                            HostAreaEvent* areaEvent);

  // ---- Fields.
  VFrame* GetOwner() const { return fOwner; }
  const VString& GetFormName() const { return fFormName; }
  Handle GetHostDialog() const { return fHostDialog; }
  const VString& GetTitle() const { return fTitle; }
  SInt16 GetWindowType() const { return fWindowType; }
  WindowRef GetWindow() const { return fWindow; }
  bool HasCloseBox() const { return fCloseBox; }
  UInt8 GetState() const { return fState; }
  bool IsRunning() const { return fRunning; }
  bool IsAccepted() const { return fAccepted; }
  bool IsHidden() const { return fHidden; }
  bool IsInValueChanged() const { return fInValueChanged; }
  SInt32 CountAreaFrames() const { return fAreaFrames.GetCount(); }

 protected:
  // Fills the block with the host dialog and the name (zero-terminated, cut
  // at 255 bytes) and enters a batch first when asked and open.
  void Prepare(HostParamBlock& block, const char* name, bool changes);
  // Calls the host with the negated selector.
  static void Call(SInt32 selector, HostParamBlock& block);

 private:
  // Tells the host the dialog ends accepted or cancelled and stops the run.
  void Finish(bool accepted);
  // Step 4 of the opening, shared by Run and OpenModeless: answers whether
  // the host opened the form (hostDialog then replaced by its answer).
  bool OpenForm(SInt16 windowType, SInt16 level, bool modeless);
  // The owner's message, when there is an owner.
  void NotifyOwner(SInt32 message);
  // The window kind mapping of Run (on: given back to the entries).
  void MapWindowKind(SInt32 windowKind, bool giveBack);
  // Whether the object is still in OpenDialogList; compares the pointer
  // only, so a dialog already destroyed is never touched.
  static bool Listed(VObject* key);
  // The object and page of one object event, and what follows it.
  static void Dispatch(VDialQ7* dialog, const EventRecord* event, const VString& name, SInt16 code,
                       SInt16 page);
  // One closing decision (after a step or a modeless event): asks OnCancel
  // or OnValidate. Answers false when the hook destroyed the dialog.
  bool DecideClose(bool closing, bool cancelled, const VString& name, SInt16 page);
  void SetHandleVariable(SInt32 selector, const char* name, Handle data);

  VFrame* fOwner;
  VStr<255> fFormName;
  Handle fHostDialog = nullptr;
  VStr<255> fTitle;
  SInt16 fWindowType = -1;
  WindowRef fWindow = nullptr;
  SInt32 fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
  bool fCloseBox = true;
  UInt8 fState = kIdle;
  bool fRunning = false;
  bool fAccepted = false;
  bool fHidden = false;
  bool fInValueChanged = false;
  VChainListPtrOf<VObject*> fAreaFrames;
  VCommandMgr fCommands{nullptr, 0};
  VChainListPtrOf<VObject*> fAttachedObjects;
};
