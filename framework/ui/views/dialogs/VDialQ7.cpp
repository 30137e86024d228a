/*
 * Drives a form dialog of the host by parameter blocks: a method fills a HostParamBlock, sends it
 * with a selector through Call and reads the answer and the error from the same block. A modal
 * dialog lives inside Run, which steps the host in a loop; a modeless one is registered by
 * OpenModeless and then lives on the host's calls until CloseModeless deletes it. Callbacks find
 * their object through the user value kept in the host dialog, and Dispatch turns event codes into
 * the virtual hooks. Changing calls open a batch by way of fState, and FlushChanges ends it. Since
 * a hook may destroy the dialog, the list of open dialogs is asked before members are touched
 * again.
 */
#include "framework/ui/views/dialogs/VDialQ7.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "framework/core/DateRecord.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VDate.h"
#include "framework/core/VEmpty.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VValue.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VEngine.h"
#include "framework/system/VImageData.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VPicture.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The longest text one length byte can announce.
constexpr SInt32 kTextLimit = 255;
// Applied when an element is read back with GetArrayText; writing an element allows kTextLimit
// characters.
constexpr SInt32 kArrayElementLimit = 80;
constexpr SInt32 kDragNameLimit = 82;
constexpr SInt32 kDragTextLimit = 248;
constexpr SInt32 kRectNameLimit = 39;
// A sort line names its array in a Str31 at +8, after the unused byte 7.
constexpr SInt32 kSortNameLimit = 31;
constexpr SInt32 kSortNameOffset = 8;
constexpr SInt16 kEditMenuId = 262;
// With 20 entries of 50 bytes this gives 402 + 1000 = 1402, the size that SortArrays checks when
// compiling. An entry's name ends at 8 + 1 + 31 = 40, inside its 50 bytes.
constexpr SInt32 kSortBlockSize = 402 + kDialogSortMaxNames * kDialogSortEntrySize;

// The text of a string as Mac Roman bytes, at most limit of them.
SInt32 MacBytes(const VString& text, UInt8* out, SInt32 limit) {
  // Zeroed first, so the scan below finds an end even where the conversion writes nothing. No
  // terminator is copied to out; the caller uses the returned length.
  char buffer[256] = {};
  text.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  SInt32 n = 0;
  while (n < limit && n < 255 && buffer[n] != 0) ++n;
  std::memcpy(out, buffer, size_t(n));
  return n;
}

// A length-prefixed string of at most limit characters into area.
void PutPString(unsigned char* area, const VString& text, SInt32 limit) {
  area[0] = UInt8(MacBytes(text, area + 1, limit));
}

// As PutPString, for text that already has a length byte. A null text gives length 0, and bytes of
// the area past the new length stay as they were.
void PutPStringBytes(unsigned char* area, const unsigned char* text, SInt32 limit) {
  const SInt32 n = text ? (text[0] < limit ? text[0] : limit) : 0;
  area[0] = UInt8(n);
  if (n > 0) std::memcpy(area + 1, text + 1, size_t(n));
}

// A length-prefixed answer of at most limit characters (the length byte is
// not trusted past the limit).
void GetPString(const unsigned char* area, SInt32 limit, VString& out) {
  const SInt32 n = area[0] < limit ? area[0] : limit;
  out.FromBlock(area + 1, 0, n, kCharSetMacRoman, nullptr);
}

// The zero-terminated name in the block's name area, cut at 255 bytes.
void PutName(HostParamBlock& block, const char* name, SInt32 limit = kTextLimit) {
  // The clearing supplies the zero that ends the name and removes what a longer earlier name left.
  // A null name therefore gives an empty one.
  std::memset(block.name, 0, sizeof block.name);
  if (!name) return;
  SInt32 n = 0;
  while (n < limit && name[n] != 0) ++n;
  std::memcpy(block.name, name, size_t(n));
}

// Writes from byte 0 without a length byte, unlike PutPString: the name area holds a
// zero-terminated name on the way to the host.
void PutNameString(HostParamBlock& block, const VString& name, SInt32 limit) {
  std::memset(block.name, 0, sizeof block.name);
  MacBytes(name, block.name, limit);
}

// The bytes of a handle, read up to its size only.
void HandleBytesToString(Handle h, VString& out) {
  // Set before the early returns, so a null or empty handle gives an empty string and not a null
  // one.
  out.SetEmpty(false);
  out.SetNull(false);
  if (!h || !*h) return;
  const Size size = GetHandleSize(h);
  if (size <= 0) return;
  // The handle is locked because FromBlock reads through its master pointer and may allocate,
  // which can move unlocked blocks. The saved state is put back instead of a plain unlock, so a
  // handle the caller had locked stays locked.
  const SInt8 state = HGetState(h);
  HLock(h);
  out.FromBlock(*h, 0, SInt32(size), kCharSetMacRoman, nullptr);
  HSetState(h, state);
}

// Hands a handle to the host: it keeps it when it answers without error.
void GiveOrDispose(const HostParamBlock& block, Handle h) {
  if (block.error != 0 && h) DisposeHandle(h);
}

// The parameter block carries addresses as void*, and a function pointer does not convert to that
// by itself.
template <typename Proc>
void* ProcAddress(Proc proc) {
  return reinterpret_cast<void*>(proc);
}

// The application's resource file current for the length of a scope.
class StAppResFile {
 public:
  // The current file is saved before any switch, so the destructor can put it back whether or not
  // a switch took place. With no engine, no application file or a reference of 0 or less, the
  // current file stays current.
  StAppResFile() : fSaved(CurResFile()) {
    VEngine* engine = Framework().engine;
    VMacResFile* app = engine ? engine->GetApplicationResFile() : nullptr;
    if (app && app->GetReference() > 0) UseResFile(app->GetReference());
  }
  ~StAppResFile() { UseResFile(fSaved); }
  // A copy would restore the file a second time, at the end of its own life.
  StAppResFile(const StAppResFile&) = delete;
  StAppResFile& operator=(const StAppResFile&) = delete;

 private:
  SInt16 fSaved;
};

}  // namespace

// One set shared by all dialogs, created at the first call. The reference can be written through,
// which is how handlers get installed; AreaEventProc reads it at each area event.
DialogAreaHooks& CurrentDialogAreaHooks() {
  static DialogAreaHooks hooks;
  return hooks;
}

// ---- Lifetime.

VDialQ7::VDialQ7(VFrame* owner, const char* formName, bool privateVariables)
    : fOwner(owner), fFormName(formName ? formName : "") {
  HostParamBlock block;
  Call(privateVariables ? kDialogSelNewPrivate : kDialogSelNewShared, block);
  if (block.error == 0) fHostDialog = static_cast<Handle>(block.longAddresses[0]);
  // The host dialog remembers this object as its user value. FromHostDialog reads it back, and
  // without it the callbacks would find no dialog and do nothing.
  if (fHostDialog) {
    HostParamBlock user;
    user.longAddresses[0] = fHostDialog;
    user.longAddresses[1] = this;
    Call(kDialogSelSetUserValue, user);
  }
  // Being in this list is what Listed and FromHostDialog take as proof of life. The object enters
  // it even when the host gave no dialog.
  if (VChainListOf<VObject*>* list = OpenDialogList()) list->AddTail(this);
}

// The host dialog is disposed of while the object is still listed. Leaving the list is what makes
// a Listed check fail in a method further up the stack that called the hook which destroyed the
// dialog.
VDialQ7::~VDialQ7() {
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  Call(kDialogSelDispose, block);
  fHostDialog = nullptr;
  fAreaFrames.RemoveAll(false);
  if (VChainListOf<VObject*>* list = OpenDialogList()) list->Remove(this, true);
  fAttachedObjects.RemoveAll(false);
}

// Arguments, answer and error share the block, so an argument slot may be overwritten: FindInArray
// sends the start in longs[1] and gets the found index there.
void VDialQ7::Call(SInt32 selector, HostParamBlock& block) { CallHost(selector, &block); }

// Common start of calls that name a variable or object. With changes true a batch is opened first
// if the form is open; reading calls pass false and leave the batch state alone.
void VDialQ7::Prepare(HostParamBlock& block, const char* name, bool changes) {
  if (changes) BeginChanges();
  block.longAddresses[0] = fHostDialog;
  PutName(block, name);
}

// The key is only looked up, not followed, so it may point to an object that is already gone. With
// no list the answer is false, and callers stop as if the dialog had been destroyed.
bool VDialQ7::Listed(VObject* key) {
  VChainListOf<VObject*>* list = OpenDialogList();
  return list && key && list->Find(key) != 0;
}

// The user value is searched in the open list before it is cast and used. A host dialog made by
// other code, or one whose object is gone, gives null.
VDialQ7* VDialQ7::FromHostDialog(Handle hostDialog) {
  if (!hostDialog) return nullptr;
  HostParamBlock block;
  block.longAddresses[0] = hostDialog;
  Call(kDialogSelGetUserValue, block);
  if (block.error != 0) return nullptr;
  VObject* stored = static_cast<VObject*>(block.longAddresses[1]);
  VChainListOf<VObject*>* list = OpenDialogList();
  if (!list || !stored || list->Find(stored) == 0) return nullptr;
  return static_cast<VDialQ7*>(stored);
}

// Objects are asked in the order they were attached and the first whose identifier matches wins.
// An object that answers the query with a non-zero result is passed over. Positions in the list
// start at 1.
VObject* VDialQ7::FindAttachedObject(SInt32 id) {
  for (SInt32 i = 1; i <= fAttachedObjects.GetCount(); ++i) {
    VObject* object = fAttachedObjects.GetAt(i);
    SInt32 answer = 0;
    if (object && object->QueryLong(kDialogAttachedIdQuery, &answer) == 0 && answer == id)
      return object;
  }
  return nullptr;
}

// Unlike AddAreaFrame this does not look for duplicates: an object attached twice is listed twice.
void VDialQ7::AttachObject(VObject* object) {
  if (object) fAttachedObjects.AddTail(object);
}

// A frame already present is not added again, so a NewAreaFrame that registers its own frame does
// no harm when AreaEventProc adds it afterwards.
void VDialQ7::AddAreaFrame(VObject* frame) {
  if (frame && fAreaFrames.Find(frame) == 0) fAreaFrames.AddTail(frame);
}

void VDialQ7::RemoveAreaFrame(VObject* frame) {
  if (frame) fAreaFrames.Remove(frame, true);
}

SInt32 VDialQ7::HandleCommand(VFrame*, SInt32, intptr_t) { return 0; }

// ---- Hooks with a behaviour of their own.

bool VDialQ7::OnCancel(const VString&, SInt16) { return true; }
// Here and in OnCancel, true lets the dialog close; an override returns false to keep it open. See
// DecideClose.
bool VDialQ7::OnValidate(const VString&, SInt16) { return true; }
// Null means the area gets no frame: AreaEventProc then stores nothing and leaves the event alone.
VObject* VDialQ7::NewAreaFrame(const VString&, DialogAreaParams*) { return nullptr; }
void VDialQ7::OnObjectEvent(const VString&, SInt16) {}
void VDialQ7::OnTimer(SInt16) {}
void VDialQ7::OnResized(SInt16) {}

void VDialQ7::OnValueChanged(const VString& objectName, SInt16 page) {
  // Looked up after every hook: a hook may destroy the dialog.
  VObject* const self = this;
  // Set for the length of the hook, so code reached from OnObjectEvent can tell that a changed
  // value brought it there. It is cleared only while the dialog is still listed, as the write
  // would otherwise go to freed memory.
  fInValueChanged = true;
  OnObjectEvent(objectName, page);
  if (Listed(self)) fInValueChanged = false;
}

void VDialQ7::OnNotice14(const VString&, SInt16) {}
void VDialQ7::OnNotice15(const VString&, SInt16) {}
void VDialQ7::DoUndo(SInt16) {}
void VDialQ7::DoCut(SInt16) {}
void VDialQ7::DoCopy(SInt16) {}
void VDialQ7::DoPaste(SInt16) {}
void VDialQ7::DoClear(SInt16) {}
void VDialQ7::DoSelectAll(SInt16) {}
void VDialQ7::OnMenuItem(SInt16, SInt16) {}
void VDialQ7::OnKey17(const VString&, SInt16, const VKeySwitch&) {}
void VDialQ7::OnKey28(const VString&, SInt16, const VKeySwitch&) {}
// The two coordinates count from the top-left corner of the object, not of the window; the flags
// are the control, command and option keys, in that order. Dispatch works them out.
void VDialQ7::OnClick(const VString&, SInt16, SInt16, SInt16, bool, bool, bool) {}
void VDialQ7::OnPointer25(const VString&, SInt16, SInt16, SInt16, bool, bool, bool) {}
void VDialQ7::OnDoubleClick(const VString&, SInt16, SInt16, SInt16) {}
void VDialQ7::OnDrag21(const VString&, SInt16, SInt16, SInt16, SInt32, Handle, SInt16,
                       const VString&, SInt32) {}
void VDialQ7::OnDrag16(const VString&, SInt16, SInt16, SInt16, SInt32, Handle, SInt16,
                       const VString&, SInt32) {}
void VDialQ7::OnSelectionChanged(const VString&, SInt16) {}

// Without a window only fHidden changes. BringToFront reads it and leaves a hidden dialog where it
// is.
void VDialQ7::ShowDialogWindow(bool show) {
  if (fWindow) {
    if (show)
      ShowWindow(fWindow);
    else
      HideWindow(fWindow);
  }
  fHidden = !show;
}

// ---- Window.

void VDialQ7::SetWindowType(SInt16 kind, bool resizable, bool zoomable, bool closeBox) {
  // The type is handed to the host when the form opens, so it can no longer change once a window
  // exists.
  if (fWindow) return;
  fCloseBox = closeBox;
  switch (kind) {
    case 1: fWindowType = 1; break;
    case 2: fWindowType = 5; break;
    case 3: fWindowType = 2; break;
    case 4: fWindowType = 3; break;
    // The two flags select one of four numbers: both set give 8, resizable alone 0, zoomable alone
    // 12, neither 4.
    case 5: fWindowType = resizable ? (zoomable ? 8 : 0) : (zoomable ? 12 : 4); break;
    case 6:
    case 7: {
      SInt32 version = 0;
      // A failed query counts as version 0 and so takes the older numbers below.
      if (Gestalt('sysv', &version) != noErr) version = 0;
      // The system version is binary-coded decimal, so 0x750 is 7.5. The two ranges weigh the
      // flags differently: resizable and zoomable together give 1984 + 2 + 4 = 1990 from 7.5 on,
      // and 720 + 4 + 8 = 732 before it.
      if (version >= 0x750)
        fWindowType = SInt16(1984 + (resizable ? 2 : 0) + (zoomable ? 4 : 0));
      else
        fWindowType = SInt16(720 + (resizable ? 4 : 0) + (zoomable ? 8 : 0));
      break;
    }
    // An unknown kind keeps the earlier type, though the close box has been taken over by then. A
    // type still at -1 makes Run and OpenModeless choose a default.
    default: break;
  }
}

// An existing window is moved and sized directly and the four fields are left alone;
// GetWindowBounds refreshes them from the window. Without a window the values wait in the fields
// for OpenForm.
void VDialQ7::SetWindowBounds(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  if (fWindow) {
    MoveWindow(fWindow, SInt16(left), SInt16(top), false);
    SizeWindow(fWindow, SInt16(width), SInt16(height), true);
    return;
  }
  fLeft = left;
  fTop = top;
  fWidth = width;
  fHeight = height;
}

void VDialQ7::GetWindowBounds(SInt32& left, SInt32& top, SInt32& width, SInt32& height) {
  if (fWindow) {
    Rect content{};
    // The leading :: is needed because the method of the same name would hide the toolbox
    // function. If the call fails, the last known position is answered.
    if (::GetWindowBounds(fWindow, kWindowContentRgn, &content) == noErr) {
      fLeft = content.left;
      fTop = content.top;
    }
    // The size comes from the port's bounds, as a difference of edges, so the port's origin does
    // not matter.
    Rect port{};
    GetPortBounds(GetWindowPort(fWindow), &port);
    fWidth = port.right - port.left;
    fHeight = port.bottom - port.top;
  }
  left = fLeft;
  top = fTop;
  width = fWidth;
  height = fHeight;
}

// The title is kept for OpenForm, which sends it with the form; an open window is also retitled at
// once. Clearing the null state turns a null title into an ordinary string.
void VDialQ7::SetTitle(const VString& title) {
  fTitle.AssignString(title);
  fTitle.SetNull(false);
  if (fWindow) {
    Str255 text{};
    PutPString(text, fTitle, kTextLimit);
    SetWTitle(fWindow, text);
  }
}

void VDialQ7::BringToFront() {
  if ((fState == kOpen || fState == kInBatch) && !fHidden && fWindow) SelectWindow(fWindow);
}

// The dialog's address travels as the message parameter, so the owner can tell which dialog is
// speaking. Without an owner nothing happens.
void VDialQ7::NotifyOwner(SInt32 message) {
  if (fOwner) fOwner->HandleMessage(nullptr, message, reinterpret_cast<intptr_t>(this));
}

// Run calls this in pairs for a non-zero kind: with giveBack false before the form opens and with
// true once the dialog is over.
void VDialQ7::MapWindowKind(SInt32 windowKind, bool giveBack) {
  HostParamBlock block;
  block.longs[0] = windowKind;
  block.longs[1] = SInt32(kDialogKindQ7);
  block.byte8 = giveBack ? 1 : 0;
  Call(kDialogSelWindowKind, block);
}

bool VDialQ7::OpenForm(SInt16 windowType, SInt16 level, bool modeless) {
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  fFormName.ToCString(reinterpret_cast<char*>(block.text), 256, kCharSetMacRoman);
  // Ends the form name even when the conversion filled the whole area.
  block.text[255] = 0;
  PutPString(block.name, fTitle, kDialogOpenTitleLimit);
  block.longAddresses[3] = fHostDialog;
  // The stored position and size become edges: left 100 with width 300 gives right 400. The host
  // gets the address of this local, so it must live until the call returns.
  Rect bounds{};
  bounds.top = SInt16(fTop);
  bounds.left = SInt16(fLeft);
  bounds.bottom = SInt16(fTop + fHeight);
  bounds.right = SInt16(fLeft + fWidth);
  block.longAddresses[1] = &bounds;
  block.longs[2] = windowType;
  block.shortArgument = level;
  block.byte8 = fCloseBox ? 1 : 0;
  block.pointer = kDialogOpenMarker;
  block.byte9 = 1;
  if (modeless) block.handleOrPtr = nullptr;
  Call(kDialogSelOpen, block);
  // The host answers in the slot that carried the old handle, and its answer replaces fHostDialog.
  // On failure the old handle and the old state are kept.
  Handle opened = static_cast<Handle>(block.longAddresses[0]);
  if (!opened || block.error != 0) return false;
  fHostDialog = opened;
  // From here on a changing call opens a batch; in the earlier states BeginChanges does nothing.
  fState = kOpen;
  HostParamBlock window;
  window.longAddresses[0] = fHostDialog;
  Call(kDialogSelWindow, window);
  // A failed window query does not fail the opening: fWindow is then null, which is why its users
  // test it.
  fWindow = window.error == 0 ? static_cast<WindowRef>(window.longAddresses[1]) : nullptr;
  return true;
}

// False means one thing only: the hook destroyed the dialog and the caller must not touch it.
// Whether the dialog closes is told by fRunning. A cancel that OnCancel refuses returns true with
// fRunning still true, and the loop goes on.
bool VDialQ7::DecideClose(bool closing, bool cancelled, const VString& name, SInt16 page) {
  // Looked up after every hook: a hook may destroy the dialog.
  VObject* const self = this;
  // After Accept or Cancel fRunning is already false, so neither hook is asked about a decision
  // already made.
  if (!fRunning || !closing) return true;
  if (cancelled) {
    fAccepted = false;
    const bool close = OnCancel(name, page);
    if (!Listed(self)) return false;
    fRunning = !close;
  } else {
    fAccepted = true;
    const bool close = OnValidate(name, page);
    if (!Listed(self)) return false;
    fRunning = !close;
  }
  return true;
}

// Runs the dialog to its end and tells whether it was accepted. The order is OnInit, opening the
// form, OnLoad, showing the window, the step loop, OnAccepted if accepted, then OnClose. A false
// result also covers a refused OnInit or OnLoad, a form that did not open and a dialog destroyed
// by a hook.
bool VDialQ7::Run(SInt32 windowKind, SInt16 level) {
  // Looked up after every hook: a hook may destroy the dialog.
  VObject* const self = this;
  NotifyOwner(kDialogMessageBeforeRun);
  fAccepted = false;
  fState = kInInit;
  fRunning = OnInit();
  if (!Listed(self)) return false;
  fState = kIdle;
  bool opened = false;
  if (fRunning) {
    if (windowKind != 0) MapWindowKind(windowKind, false);
    // With no type set the modal default is 5. A level outside 0 to 2 becomes 1, so a level of 7
    // opens the form with 1.
    const SInt16 type = fWindowType == -1 ? 5 : fWindowType;
    opened = OpenForm(type, (level >= 0 && level <= 2) ? level : 1, false);
    if (opened) {
      fRunning = OnLoad();
      if (!Listed(self)) return false;
      // Sends what OnLoad changed before the window is shown.
      FlushChanges();
      if (fRunning) {
        if (fWindow) {
          ShowWindow(fWindow);
          SelectWindow(fWindow);
        }
        while (fRunning) {
          HostParamBlock step;
          // One step lets the host handle events; it reports them through ObjectEventProc during
          // the call, so the hooks can run before Call returns. That is why the dialog is looked
          // up right after it.
          step.longAddresses[0] = fHostDialog;
          step.longAddresses[1] = ProcAddress(&VDialQ7::ObjectEventProc);
          step.longs[2] = kDialogNativeCode;
          Call(kDialogSelStep, step);
          if (!Listed(self)) return false;
          if (step.error != 0) {
            // A host that cannot step the dialog would repeat the failure
            // for ever: the dialog ends as cancelled.
            fAccepted = false;
            fRunning = false;
            break;
          }
          // In this answer byte8 tells of a cancel and byte9 of closing; ModelessEventProc reads
          // its answer the other way round.
          const bool cancelled = step.byte8 != 0;
          const bool closing = step.byte9 != 0;
          VStr<255> name;
          GetPString(step.name, 255, name);
          const SInt16 page = GetCurrentPage();
          // A step that names no object, or one whose name starts with '+', brings no object
          // event. The first character is number 1.
          if (name.GetLength() > 0 && name.GetUniChar(1) != '+') {
            OnObjectEvent(name, page);
            if (!Listed(self)) return false;
          }
          if (!DecideClose(closing, cancelled, name, page)) return false;
          FlushChanges();
        }
        if (fAccepted) {
          OnAccepted();
          if (!Listed(self)) return false;
        }
      }
    }
    if (windowKind != 0) MapWindowKind(windowKind, true);
  }
  // Reached also when OnInit refused or the form did not open, so OnClose must not count on a
  // window or on OnLoad having run.
  OnClose();
  if (!Listed(self)) return false;
  fWindow = nullptr;
  // Closes only a form that was really opened. fWindow is cleared before this, as the window goes
  // with the form.
  if (opened) {
    HostParamBlock close;
    close.longAddresses[0] = fHostDialog;
    Call(kDialogSelClose, close);
  }
  NotifyOwner(kDialogMessageAfterRun);
  return fAccepted;
}

// True means the host now calls ModelessEventProc for the dialog and the object must stay alive.
// After false the object, unless a hook destroyed it, still belongs to the caller.
bool VDialQ7::OpenModeless(SInt32 reference, bool floating) {
  // Looked up after every hook: a hook may destroy the dialog.
  VObject* const self = this;
  fState = kInInit;
  fRunning = OnInit();
  if (!Listed(self)) return false;
  fState = kIdle;
  if (!fRunning) return false;
  // With no type set, a floating dialog gets 722 and another one 0.
  const SInt16 type = fWindowType == -1 ? (floating ? 722 : 0) : fWindowType;
  const bool persistent = IsPersistent();
  // Being persistent outweighs floating: a dialog that is both gets level 3, not 2.
  const SInt16 level = persistent ? 3 : (floating ? 2 : 0);
  if (!OpenForm(type, level, true)) return false;
  fRunning = OnLoad();
  if (!Listed(self)) return false;
  FlushChanges();
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  if (fRunning) {
    if (fWindow) {
      ShowWindow(fWindow);
      SelectWindow(fWindow);
    }
    block.longAddresses[1] = ProcAddress(&VDialQ7::ModelessEventProc);
    block.longs[2] = SInt32(GetDialogType());
    block.longs[3] = reference;
    Call(kDialogSelRegisterModeless, block);
    return true;
  }
  // OnLoad refused: the form is closed without being shown or registered, and the object is not
  // deleted here.
  Call(kDialogSelCloseModeless, block);
  fWindow = nullptr;
  return false;
}

// The object must come from new, since it deletes itself at the end; a caller must not use it
// after this returns.
void VDialQ7::CloseModeless() {
  // Looked up after every hook: a hook may destroy the dialog.
  VObject* const self = this;
  OnClose();
  if (!Listed(self)) return;
  // Comes before the host closes the form, while fWindow can still be asked for its place.
  SaveWindowState();
  if (!Listed(self)) return;
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  Call(kDialogSelCloseModeless, block);
  fWindow = nullptr;
  delete this;
}

void VDialQ7::Accept() { Finish(true); }

void VDialQ7::Cancel() { Finish(false); }

// Ends the dialog without asking OnCancel or OnValidate. The two fields are set after the host
// call; a false fRunning ends the loop of Run at its next test.
void VDialQ7::Finish(bool accepted) {
  HostParamBlock block;
  block.handleOrPtr = fHostDialog;
  // The host reads value1 non-zero as accepted.
  block.longs[0] = accepted ? 1 : 0;
  block.longs[1] = 0;
  Call(kDialogSelAcceptCancel, block);
  fRunning = false;
  fAccepted = accepted;
}

// ---- Pages, timer, batches.

SInt16 VDialQ7::GetCurrentPage() {
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  Call(kDialogSelCurrentPage, block);
  // The page is in the low 16 bits of the answer. An error gives page 0.
  return block.error == 0 ? SInt16(block.longs[1] & 0xFFFF) : 0;
}

void VDialQ7::GotoPage(SInt32 page) {
  HostParamBlock block;
  Prepare(block, nullptr, true);
  block.longs[1] = page;
  Call(kDialogSelGotoPage, block);
}

void VDialQ7::SetTimer(SInt32 ticks, SInt32 start) {
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  block.longs[1] = ticks;
  block.longs[2] = start;
  Call(kDialogSelTimer, block);
}

// Zero ticks stop the timer.
void VDialQ7::KillTimer() { SetTimer(0, 0); }

// Works only from kOpen, so a run of changes sends one begin call: three SetLong calls in OnLoad
// open one batch, which Run then ends with one flush. Before the form is open the changes are sent
// without a batch.
void VDialQ7::BeginChanges() {
  if (fState != kOpen) return;
  fState = kInBatch;
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  Call(kDialogSelBeginChanges, block);
}

void VDialQ7::FlushChanges() {
  // Without an open batch there is nothing to send. The test relies on the order of the state
  // values, with kInBatch above the others that must not flush.
  if (fState < kInBatch) return;
  fState = kOpen;
  HostParamBlock block;
  block.longAddresses[0] = fHostDialog;
  Call(kDialogSelFlushChanges, block);
}

// ---- Variables.

void VDialQ7::SetLong(const char* name, SInt32 value) {
  HostParamBlock block;
  Prepare(block, name, true);
  // The value travels in the pointer field here and in GetLong, while array elements use longs[2].
  block.pointer = value;
  Call(kDialogSelSetLong, block);
}

SInt32 VDialQ7::GetLong(const char* name) {
  HostParamBlock block;
  Prepare(block, name, false);
  Call(kDialogSelGetLong, block);
  // An error gives 0, which a caller cannot tell from a stored 0.
  return block.error == 0 ? SInt32(block.pointer) : 0;
}

void VDialQ7::SetReal(const char* name, double value) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.real.value = value;
  Call(kDialogSelSetReal, block);
}

double VDialQ7::GetReal(const char* name) {
  HostParamBlock block;
  Prepare(block, name, false);
  Call(kDialogSelGetReal, block);
  return block.error == 0 ? block.real.value : 0.0;
}

void VDialQ7::SetText(const char* name, const VString& text) {
  HostParamBlock block;
  Prepare(block, name, true);
  PutPString(block.text, text, kTextLimit);
  Call(kDialogSelSetText, block);
}

void VDialQ7::SetTextP(const char* name, const unsigned char* text) {
  HostParamBlock block;
  Prepare(block, name, true);
  PutPStringBytes(block.text, text, kTextLimit);
  Call(kDialogSelSetText, block);
}

void VDialQ7::GetText(const char* name, VString& out) {
  HostParamBlock block;
  Prepare(block, name, false);
  // The error is not looked at, so the area is cleared first: an answer the host did not write
  // reads as an empty text.
  std::memset(block.text, 0, sizeof block.text);
  Call(kDialogSelGetText, block);
  GetPString(block.text, kTextLimit, out);
}

// Takes over data in either case: the host keeps it on success, and it is disposed of on an error.
// The caller must not use the handle afterwards. A null handle empties the variable.
void VDialQ7::SetHandleVariable(SInt32 selector, const char* name, Handle data) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.handleOrPtr = data;
  Call(selector, block);
  GiveOrDispose(block, data);
}

void VDialQ7::SetLongText(const char* name, const VString& text, SInt16 dialect) {
  Handle h = NewTextHandle(text, dialect);
  // Without memory for the text the variable keeps its old value.
  if (!h) return;
  SetHandleVariable(kDialogSelSetLongText, name, h);
}

void VDialQ7::ClearLongText(const char* name) {
  SetHandleVariable(kDialogSelSetLongText, name, nullptr);
}

void VDialQ7::GetLongText(const char* name, VString& out) {
  HostParamBlock block;
  Prepare(block, name, false);
  Call(kDialogSelGetLongText, block);
  Handle h = static_cast<Handle>(block.handleOrPtr);
  HandleBytesToString(h, out);
  // The handle in the answer belongs to the caller, so it is freed once its bytes are in out.
  if (h) DisposeHandle(h);
}

void VDialQ7::SetDate(const char* name, const VDate& date) {
  DateRecord record;
  date.GetDate(record, -1);
  HostParamBlock block;
  Prepare(block, name, true);
  block.date.day = record.day;
  block.date.month = record.month;
  block.date.year = record.year;
  Call(kDialogSelSetDate, block);
}

// The returned handle is the caller's to free either way. With copy false the image gives up its
// data and is left without it; with copy true it keeps its own. Null comes back for an image of
// another kind, one without data or a failed copy.
Handle VDialQ7::GetPictureHandle(VImageData* image, bool copy) {
  if (!image || image->GetImageKind() != kImageKindPict || !image->HasData()) return nullptr;
  if (!copy) return image->DetachHandle();
  Handle copyHandle = image->GetHandle();
  // HandToHand replaces the handle in the variable by one to a new block, so the image's handle is
  // not affected.
  if (HandToHand(&copyHandle) != noErr) return nullptr;
  return copyHandle;
}

void VDialQ7::SetPicture(const char* name, VImageData* image) {
  // An unsuitable image leaves the variable unchanged; emptying it takes ClearPicture.
  if (!image || image->GetImageKind() != kImageKindPict || !image->HasData()) return;
  Handle data = image->GetHandle();
  const Size size = GetHandleSize(data);
  const SInt8 state = HGetState(data);
  // NewHostPicture gets a plain pointer into the handle and allocates, so the data must not move
  // meanwhile.
  HLock(data);
  // The picture followed by the three zero words the host's pictures end
  // with; the picture is read up to its handle's size only.
  Handle picture = VEngine::NewHostPicture(*data, SInt32(size));
  HSetState(data, state);
  if (!picture) return;
  SetHandleVariable(kDialogSelSetPicture, name, picture);
}

void VDialQ7::SetPictureFromShape(const char* name, VPicture* picture) {
  if (picture && picture->GetImageData()) SetPicture(name, picture->GetImageData());
}

void VDialQ7::ClearPicture(const char* name) {
  SetHandleVariable(kDialogSelSetPicture, name, nullptr);
}

// Returns a new picture owned by the caller, or null for an error, another kind of value or a
// picture without data.
VPicture* VDialQ7::GetPicture(const char* name) {
  HostVariable variable;
  HostParamBlock block;
  Prepare(block, name, false);
  block.handleOrPtr = &variable;
  Call(kDialogSelGetPicture, block);
  VValue* value = nullptr;
  if (block.error == 0) value = VEngine::ValueFromHostVariable(&variable, false);
  // The host's handle is freed only after the value has been made from it, and also when the call
  // failed but left one.
  if (variable.handle) {
    DisposeHandle(variable.handle);
    variable.handle = nullptr;
  }
  VPicture* result = nullptr;
  if (value && value->GetValueKind() == kValueKindPicture) {
    auto* image = static_cast<VImageData*>(value);
    // The result gets image data of its own, because the value it is built from is deleted below.
    if (image->HasData()) result = new VPicture(new VPictData(*image));
  }
  delete value;
  return result;
}

// The caller owns the result. Null means that memory or the evaluation failed; a VEmpty means the
// evaluation worked but gave no value that can be represented.
VValue* VDialQ7::Evaluate(const VString& expression) {
  Handle text = NewTextHandle(expression, 0);
  if (!text) return nullptr;
  HostVariable variable;
  HostParamBlock block;
  block.handleOrPtr = text;
  block.longAddresses[0] = &variable;
  Call(kDialogSelEvaluate, block);
  // The host only reads the expression, so the handle stays with this method, unlike the one given
  // to SetLongText.
  DisposeHandle(text);
  VValue* result = nullptr;
  if (block.error == 0) {
    result = VEngine::ValueFromHostVariable(&variable, true);
    if (!result) result = new VEmpty;
    // The host is told to release its value only after the conversion has read it, and only when
    // the evaluation succeeded.
    HostParamBlock release;
    release.longAddresses[0] = &variable;
    CallHostExternal(kDialogSelReleaseValue, &release);
  }
  // Whatever the host left in the value is the caller's to free.
  if (variable.handle) {
    DisposeHandle(variable.handle);
    variable.handle = nullptr;
  }
  return result;
}

// ---- Arrays.

void VDialQ7::ClearLongArray(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelClearLongArray, block);
}

void VDialQ7::SetArrayLong(const char* name, SInt32 index, SInt32 value) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  block.longs[2] = value;
  Call(kDialogSelSetArrayLong, block);
}

SInt32 VDialQ7::GetArrayLong(const char* name, SInt32 index) {
  HostParamBlock block;
  Prepare(block, name, false);
  block.longs[1] = index;
  Call(kDialogSelGetArrayLong, block);
  return block.error == 0 ? block.longs[2] : 0;
}

void VDialQ7::ClearStringArray(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelClearStringArray, block);
}

void VDialQ7::ClearTextArray(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelClearTextArray, block);
}

void VDialQ7::SetArrayText(const char* name, SInt32 index, const VString& text) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  PutPString(block.text, text, kTextLimit);
  Call(kDialogSelSetArrayText, block);
}

void VDialQ7::SetArrayString(const char* name, SInt32 index, const unsigned char* text) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  PutPStringBytes(block.text, text, kTextLimit);
  Call(kDialogSelSetArrayText, block);
}

void VDialQ7::GetArrayText(const char* name, SInt32 index, VString& out) {
  HostParamBlock block;
  Prepare(block, name, false);
  block.longs[1] = index;
  Call(kDialogSelGetArrayText, block);
  GetPString(block.text, kArrayElementLimit, out);
}

void VDialQ7::SetArrayLongText(const char* name, SInt32 index, const VString& text,
                               SInt16 dialect) {
  Handle h = NewTextHandle(text, dialect);
  if (!h) return;
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  block.handleOrPtr = h;
  Call(kDialogSelSetArrayLongText, block);
  // Freed whatever the host answered: for an array element the host does not keep the handle, as
  // it does for a variable in SetLongText.
  DisposeHandle(h);
}

void VDialQ7::GetArrayLongText(const char* name, SInt32 index, VString& out) {
  // Here the caller brings an empty handle for the host to fill, while GetLongText receives one
  // from the host. This one is therefore always freed below.
  Handle h = NewHandle(0);
  if (!h) {
    out.SetEmpty(false);
    return;
  }
  HostParamBlock block;
  Prepare(block, name, false);
  block.longs[1] = index;
  block.handleOrPtr = h;
  Call(kDialogSelGetArrayLongText, block);
  HandleBytesToString(h, out);
  DisposeHandle(h);
}

void VDialQ7::SetStringArray(const char* name, const VArrayValue& values) {
  // Cleared first, so a shorter list leaves no old elements at the end: three values over an array
  // of five would otherwise keep elements 4 and 5.
  ClearStringArray(name);
  const SInt32 count = values.GetCount();
  for (SInt32 i = 1; i <= count; ++i) {
    VStr<255> text;
    values.GetValue(text, i);
    SetArrayText(name, i, text);
  }
}

void VDialQ7::SetLongTextArray(const char* name, const VArrayValue& values) {
  ClearTextArray(name);
  const SInt32 count = values.GetCount();
  for (SInt32 i = 1; i <= count; ++i) {
    // VText instead of a 255-character string, so long elements pass through a handle uncut, each
    // with dialect 0.
    VText text;
    values.GetValue(text, i);
    SetArrayLongText(name, i, text, 0);
  }
}

void VDialQ7::ClearDateArray(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelClearDateArray, block);
}

void VDialQ7::SetArrayDate(const char* name, SInt32 index, const VDate& date) {
  DateRecord record;
  date.GetDate(record, -1);
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  block.date.day = record.day;
  block.date.month = record.month;
  block.date.year = record.year;
  Call(kDialogSelSetArrayDate, block);
}

void VDialQ7::ClearBooleanArray(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelClearBooleanArray, block);
}

void VDialQ7::SetArrayBoolean(const char* name, SInt32 index, bool value) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = index;
  block.byteArgument3 = value ? 1 : 0;
  Call(kDialogSelSetArrayBoolean, block);
}

void VDialQ7::FillArrayFromResource(const char* name, SInt32 kind, SInt32 id) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = kind;
  block.longs[2] = id;
  Call(kDialogSelFillArrayFromResource, block);
}

SInt32 VDialQ7::GetArraySize(const char* name) {
  HostParamBlock block;
  Prepare(block, name, false);
  Call(kDialogSelArraySize, block);
  // -1 marks an error and keeps it apart from an empty array, which gives 0.
  return block.error == 0 ? block.longs[1] : -1;
}

SInt32 VDialQ7::FindInArray(const char* name, const VString& text, SInt32 start) {
  HostParamBlock block;
  Prepare(block, name, false);
  PutPString(block.text, text, kTextLimit);
  block.longs[1] = start;
  Call(kDialogSelFindInArray, block);
  return block.error == 0 ? block.longs[1] : -1;
}

void VDialQ7::DeleteArrayElements(const char* name, SInt32 first, SInt32 count) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = first;
  block.longs[2] = count;
  Call(kDialogSelDeleteArrayElements, block);
}

// The names must end with a null pointer of type const char*, even when there are exactly 20,
// since one more argument is read after the last name is stored. Names past the twentieth are
// ignored. Nothing happens when no memory can be had.
void VDialQ7::SortArrays(bool flag, const char* name1, ...) {
  static_assert(kSortBlockSize == 1402, "the sort block holds 20 entries");
  VMemoryMgr* memory = Framework().memoryMgr;
  void* storage = memory ? memory->NewPtr(SInt32(sizeof(HostParamBlock))) : nullptr;
  if (!storage) return;
  // The memory manager gives raw storage, so the block is constructed in place and later destroyed
  // by hand before the storage goes back.
  auto* block = new (storage) HostParamBlock;
  va_list names;
  va_start(names, name1);
  const char* name = name1;
  while (name && block->lineCount < kDialogSortMaxNames) {
    UInt8* entry = block->lines[block->lineCount].bytes;
    std::memset(entry, 0, kDialogSortEntrySize);
    const SInt16 one = 1, minusOne = -1;
    // Copied as bytes, since an entry is a plain byte area.
    std::memcpy(entry + 2, &one, 2);
    std::memcpy(entry + 4, &minusOne, 2);
    // Only the first entry carries the direction, 3 or 5 by the flag; those after it get 0.
    entry[6] = block->lineCount == 0 ? (flag ? 3 : 5) : 0;
    SInt32 n = 0;
    while (n < kSortNameLimit && name[n] != 0) ++n;
    // For "abc" byte 8 becomes 3 and bytes 9 to 11 hold the letters. A name longer than 31
    // characters is cut.
    entry[kSortNameOffset] = UInt8(n);
    std::memcpy(entry + kSortNameOffset + 1, name, size_t(n));
    ++block->lineCount;
    name = va_arg(names, const char*);
  }
  va_end(names);
  block->longAddresses[0] = fHostDialog;
  CallHostExternal(kDialogSelSortArrays, block);
  block->~HostParamBlock();
  memory->DisposePtr(storage);
}

// ---- Objects.

void VDialQ7::ShowObject(const char* name, bool show) {
  // The name is sent under both selectors, so it takes effect whichever of the two ways the host
  // knows it; ShowObjectByName sends the second alone.
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = show ? 1 : 0;
  Call(kDialogSelShowObject, block);
  HostParamBlock byName;
  Prepare(byName, name, true);
  byName.longs[1] = show ? 1 : 0;
  Call(kDialogSelShowObjectByName, byName);
}

void VDialQ7::ShowObjectByName(const char* name, bool show) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.longs[1] = show ? 1 : 0;
  Call(kDialogSelShowObjectByName, block);
}

void VDialQ7::SetEnterable(const char* name, bool enterable) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.byte8 = enterable ? 1 : 0;
  Call(kDialogSelSetEnterable, block);
}

void VDialQ7::EnableButton(const char* name, bool enable) {
  HostParamBlock block;
  Prepare(block, name, true);
  block.byte8 = enable ? 1 : 0;
  Call(kDialogSelEnableButton, block);
}

void VDialQ7::FocusObject(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelFocusObject, block);
}

void VDialQ7::RedrawObject(const char* name) {
  HostParamBlock block;
  Prepare(block, name, true);
  Call(kDialogSelRedrawObject, block);
}

// On an error out is left untouched. A null out is allowed and just asks whether the host can give
// a rectangle for the name.
bool VDialQ7::GetObjectRect(const char* name, Rect* out) {
  Rect rect{};
  HostParamBlock block;
  Prepare(block, name, false);
  block.longAddresses[1] = &rect;
  Call(kDialogSelObjectRect, block);
  if (block.error != 0) return false;
  if (out) *out = rect;
  return true;
}

void VDialQ7::PlaceFrameAtObject(const char* name, VFrame* frame) {
  Rect rect{};
  if (!GetObjectRect(name, &rect) || !frame) return;
  frame->MoveTo(rect.left, rect.top, true);
  // The rectangle holds edges and the frame wants a size: left 10 and right 110 give a width of
  // 100.
  frame->ResizeTo(rect.right - rect.left, rect.bottom - rect.top, true);
}

void VDialQ7::SetObjectTitle(const char* name, bool byObjectName, const VString& title) {
  HostParamBlock block;
  Prepare(block, name, true);
  // The flag is sent inverted: 0 stands for a name of an object, 1 for the other kind.
  block.byte8 = byObjectName ? 0 : 1;
  PutPString(block.text, title, kDialogOpenTitleLimit);
  Call(kDialogSelSetObjectTitle, block);
}

void VDialQ7::SetObjectFormat(const char* name, const VString& format) {
  HostParamBlock block;
  Prepare(block, name, true);
  PutPString(block.text, format, kTextLimit);
  Call(kDialogSelSetObjectFormat, block);
}

void VDialQ7::SetObjectHandler(const char* name, HostAreaEventProc procedure, SInt32 userValue) {
  HostParamBlock block;
  Prepare(block, name, true);
  // Without a procedure of its own the area gets AreaEventProc, which asks the dialog for a frame
  // through NewAreaFrame.
  HostAreaEventProc installed = procedure ? procedure : &VDialQ7::AreaEventProc;
  block.pointer = reinterpret_cast<intptr_t>(installed);
  block.handleOrPtr = reinterpret_cast<void*>(intptr_t(userValue));
  // The tag tells the host that a user value goes along; a value of 0 counts as none.
  block.longs[1] = userValue != 0 ? kDialogHandlerUserTag : 0;
  block.longs[2] = kDialogNativeCode;
  Call(kDialogSelSetObjectHandler, block);
}

void VDialQ7::GetToolBarInfo(bool& shown, SInt16& height) { GetHostToolBarInfo(&shown, &height); }

// ---- Handles.

Handle VDialQ7::NewTextHandle(const VString& text, SInt16 dialect) {
  // Room for two bytes per character and the ending zero, so 10 characters ask for 21 bytes. The
  // sum is done in 64 bits so that doubling a long length cannot overflow before the limit is
  // applied.
  SInt64 capacity = 2 * SInt64(text.GetLength()) + 1;
  if (capacity > kDialogTextHandleLimit) capacity = kDialogTextHandleLimit;
  Handle h = NewHandle(Size(capacity));
  if (!h) return nullptr;
  VIntlMgr* mgr = VIntlMgr::GetForDialect(dialect);
  // Locked while the conversion writes through the master pointer.
  HLock(h);
  text.ToCString(*h, SInt32(capacity), kCharSetMacRoman, mgr);
  // The count stops at the capacity even without an ending zero. The handle is then cut to it, so
  // "abc" takes 7 bytes at first and ends as 3, with no zero included.
  const Size length = Size(strnlen(*h, size_t(capacity)));
  HUnlock(h);
  if (mgr) mgr->Release();
  SetHandleSize(h, length);
  return h;
}

// ---- The host's callbacks.

void VDialQ7::Dispatch(VDialQ7* dialog, const EventRecord* event, const VString& name, SInt16 code,
                       SInt16 page) {
  // Used for a null event: all fields are zero, so the branches below need no test of their own.
  const EventRecord none{};
  const EventRecord& e = event ? *event : none;
  // Only the low byte chooses the hook: 0x0104 counts as 4.
  switch (code & 0xFF) {
    case 4:
    case 38:
    case 13:
    case 25: {
      // GlobalToLocal converts for the current port, so the dialog's window must be current.
      // ObjectEventProc puts the earlier port back.
      if (dialog->fWindow) SetPortWindowPort(dialog->fWindow);
      Point where = e.where;
      GlobalToLocal(&where);
      Rect rect{};
      HostParamBlock block;
      block.longAddresses[0] = dialog->fHostDialog;
      PutNameString(block, name, kRectNameLimit);
      block.longAddresses[1] = &rect;
      Call(kDialogSelObjectRect, block);
      // A point at (120, 50) in the window, over an object whose corner is at (100, 40), is passed
      // as (20, 10). If the host gives no rectangle it stays zero and the window's own coordinates
      // are passed.
      const SInt16 x = SInt16(where.h - rect.left), y = SInt16(where.v - rect.top);
      const bool control = (e.modifiers & controlKey) != 0;
      const bool command = (e.modifiers & cmdKey) != 0;
      const bool option = (e.modifiers & optionKey) != 0;
      // Codes 4 and 38 both end in OnClick.
      if ((code & 0xFF) == 13)
        dialog->OnDoubleClick(name, page, x, y);
      else if ((code & 0xFF) == 25)
        dialog->OnPointer25(name, page, x, y, control, command, option);
      else
        dialog->OnClick(name, page, x, y, control, command, option);
      break;
    }
    case 10: dialog->OnOutsideCall(); break;
    case 11: dialog->OnActivate(); break;
    case 12: dialog->OnDeactivate(); break;
    case 14: dialog->OnNotice14(name, page); break;
    case 15: dialog->OnNotice15(name, page); break;
    case 20: dialog->OnValueChanged(name, page); break;
    case 31: dialog->OnSelectionChanged(name, page); break;
    case 27: dialog->OnTimer(page); break;
    case 29: dialog->OnResized(page); break;
    case 16:
    case 21: {
      HostParamBlock block;
      block.longAddresses[0] = dialog->fHostDialog;
      Call(kDialogSelDragDetails, block);
      // The hooks get the name from the drag details, not the object name that came with the
      // event.
      VStr<255> dragName;
      GetPString(block.name, kDragNameLimit, dragName);
      VStr<255> text;
      GetPString(block.text, kDragTextLimit, text);
      Handle source = static_cast<Handle>(block.longAddresses[3]);
      SInt16 sourcePage = 0;
      if (source) {
        // The source's page is asked for by its host handle, so this works also for a dialog that
        // has no object here. Without a source, or on an error, the page is 0.
        HostParamBlock pageBlock;
        pageBlock.longAddresses[0] = source;
        Call(kDialogSelCurrentPage, pageBlock);
        if (pageBlock.error == 0) sourcePage = SInt16(pageBlock.longs[1] & 0xFFFF);
      }
      const SInt16 a = block.longHalves[1][1], b = block.longHalves[1][0];
      const SInt32 c = block.longs[2], d = SInt32(block.pointer);
      if ((code & 0xFF) == 16)
        dialog->OnDrag16(dragName, page, a, b, c, source, sourcePage, text, d);
      else
        dialog->OnDrag21(dragName, page, a, b, c, source, sourcePage, text, d);
      break;
    }
    case 17:
    case 28: {
      const VKeySwitch key(e, true);
      if ((code & 0xFF) == 17)
        dialog->OnKey17(name, page, key);
      else
        dialog->OnKey28(name, page, key);
      break;
    }
    case 18: {
      // The menu is in the high word and the item in the low one: 0x01060003 is menu 262, item 3,
      // and leads to DoCut. Menu 0 means nothing was chosen.
      const SInt16 menu = SInt16(e.message >> 16), item = SInt16(e.message & 0xFFFF);
      if (menu == 0) break;
      if (menu != kEditMenuId) {
        dialog->OnMenuItem(menu, item);
        break;
      }
      // Edit items not listed here, such as 2, are dropped and do not reach OnMenuItem.
      switch (item) {
        case 1: dialog->DoUndo(menu); break;
        case 3: dialog->DoCut(menu); break;
        case 4: dialog->DoCopy(menu); break;
        case 5: dialog->DoPaste(menu); break;
        case 6: dialog->DoClear(menu); break;
        case 7: dialog->DoSelectAll(menu); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

void VDialQ7::ObjectEventProc(void* hostDialog, EventRecord* event, const unsigned char* objectName,
                              SInt16 code) {
  VDialQ7* dialog = FromHostDialog(static_cast<Handle>(hostDialog));
  if (!dialog) return;
  // Kept for the lookup after Dispatch, when the dialog itself may be gone.
  VObject* const key = dialog;
  VStr<255> name;
  if (objectName) GetPString(objectName, 255, name);
  const SInt16 page = dialog->GetCurrentPage();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  Dispatch(dialog, event, name, code, page);
  SetPort(saved);
  // Changes made by the hooks are sent as soon as the event is over, provided the dialog has
  // survived it.
  if (Listed(key) && dialog->fState >= kInBatch) dialog->FlushChanges();
}

// True tells the host that the event was the dialog's, even if handling it destroyed the dialog;
// false leaves the event to others.
Boolean VDialQ7::ModelessEventProc(void* hostDialog, EventRecord* event) {
  VDialQ7* dialog = FromHostDialog(static_cast<Handle>(hostDialog));
  if (!dialog) return false;
  VObject* const key = dialog;
  HostParamBlock block;
  block.longAddresses[0] = hostDialog;
  block.longAddresses[2] = event;
  block.longAddresses[1] = ProcAddress(&VDialQ7::ObjectEventProc);
  Call(kDialogSelModelessEvent, block);
  if (block.error != 0 || block.pointer == 0) return false;
  // The call above may run ObjectEventProc and its hooks, so the dialog may no longer exist here.
  if (!Listed(key)) return true;
  const bool closing = block.byte8 != 0;
  const bool cancelled = block.byte9 != 0;
  VStr<255> name;
  GetPString(block.name, 255, name);
  // DecideClose does nothing for a dialog that is not running, and a false value after it is what
  // closes the dialog below.
  dialog->fRunning = true;
  const SInt16 page = dialog->GetCurrentPage();
  if (block.shortArgument != 0 && name.GetLength() > 0 && name.GetUniChar(1) != '+') {
    dialog->OnObjectEvent(name, page);
    if (!Listed(key)) return true;
    if (dialog->fState >= kInBatch) dialog->FlushChanges();
  }
  if (!dialog->DecideClose(closing, cancelled, name, page)) return true;
  // A persistent dialog is not closed here when it stops running. CloseModeless deletes the
  // object, so nothing may use it after this line.
  if (!dialog->fRunning && !dialog->IsPersistent()) dialog->CloseModeless();
  return true;
}

void VDialQ7::AreaEventProc(void** privateData, const unsigned char* areaName, intptr_t hostValue,
                            HostAreaEvent* areaEvent) {
  // Makes the application's resource file current for the frame and hook code called below, and
  // puts the earlier one back on each way out.
  const StAppResFile resources;
  DialogAreaParams params;
  params.event = areaEvent;
  params.hostValue = hostValue;
  params.areaName = areaName;
  params.privateData = privateData;
  const SInt16 code = areaEvent ? SInt16(areaEvent->what) : 0;
  // Null when there is no list; the search below then finds no owner, so a stored frame is not
  // used.
  VChainListOf<VObject*>* list = OpenDialogList();
  // The dialog that holds a frame among its area frames, or null: a private
  // data word naming no live area frame is not followed.
  auto owningDialog = [list](VObject* frame) -> VDialQ7* {
    if (!list || !frame) return nullptr;
    for (SInt32 i = 1; i <= list->GetCount(); ++i) {
      auto* dialog = static_cast<VDialQ7*>(list->GetAt(i));
      if (dialog && dialog->fAreaFrames.Find(frame) != 0) return dialog;
    }
    return nullptr;
  };
  VObject* frame = nullptr;
  if (code == kAreaEventStart || code == kAreaEventStartAlt) {
    GrafPtr port = nullptr;
    GetPort(&port);
    HostParamBlock block;
    // A start event does not say which dialog it is for: the window of the current port is looked
    // up, and the host names the dialog of that window.
    block.longAddresses[1] = port ? GetWindowFromPort(port) : nullptr;
    Call(kDialogSelDialogOfWindow, block);
    VDialQ7* dialog =
        block.error == 0 ? FromHostDialog(static_cast<Handle>(block.longAddresses[0])) : nullptr;
    if (dialog) {
      VStr<255> name;
      if (areaName) GetPString(areaName, 255, name);
      VObject* const key = dialog;
      frame = dialog->NewAreaFrame(name, &params);
      // NewAreaFrame may have destroyed the dialog; the frame is registered and stored only while
      // the dialog is still listed.
      if (frame && Listed(key)) {
        dialog->AddAreaFrame(frame);
        // The area's private data word carries the frame to later events, which come without a
        // search by window.
        if (privateData) *privateData = frame;
      }
    }
    SetPort(port);
  } else if (privateData) {
    frame = static_cast<VObject*>(*privateData);
    // The word is compared with the area frames of the open dialogs before it is used, so a frame
    // already removed from its dialog gets no further events.
    if (!owningDialog(frame)) frame = nullptr;
  }
  if (!frame) return;
  if (CurrentDialogAreaHooks().handleEventRecord)
    CurrentDialogAreaHooks().handleEventRecord(frame, &params);
  if (code == kAreaEventEnd) {
    // Searched again because the handler above may have removed the frame or closed its dialog.
    // Clearing the word stops later events from reaching a frame that has ended.
    if (VDialQ7* dialog = owningDialog(frame)) {
      dialog->fAreaFrames.Remove(frame, false);
      if (privateData) *privateData = nullptr;
    }
  }
}
