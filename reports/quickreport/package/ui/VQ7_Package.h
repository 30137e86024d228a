// The design plug-in framework: the base of a built-in plug-in package that
// serves plug-in areas of forms. A package answers the host's messages
// (start, unloading, processes starting and ending) and the events of its
// area routine (routine 1): at run time it makes and feeds each area's frame
// and tracks which area has the keyboard focus; in the form editor a
// temporary design frame (VQ7_DesignPlugIn) draws the area with an icon and
// a description of where the area's document is stored, which a document
// manager (VQ7_PlugInDocMgr) decides. Only the quick report uses it here
// (CQuickReportPackage.h).
#pragma once

#include <cstdint>

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/HostCallback.h"
#include "framework/ui/views/VFrame.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

class VResourceFile;
class VString;

namespace quickreport::package {

// The host messages a package hears.
enum : SInt32 {
  kPackageMsgInit = -1,
  kPackageMsgDeinit = -2,
  kPackageMsgProcessStarts = -3,
  kPackageMsgProcessEnds = -4,
  kPackageMsgLoad = -200,
  kPackageMsgClientStarts = -201,
  kPackageMsgClientEnds = -202,
  kPackageMsgUnload = -220,
};

// The only area routine a package serves.
constexpr SInt32 kPackageAreaRoutine = 1;

// Event codes of routine 1 besides the area kinds of VPlugIn.h.
enum : UInt16 {
  kPackageEventDesignDraw = 26,
  kPackageEventProperties = 600,
  kPackageEventRelease = 601,
  kPackageEventCreate = 602,
  kPackageEventDesignQuery = 603,
  kPackageEventLastHook = 604,
  kPackageEventDesignResize = 605,
  kPackageEventClose = 606,
  kPackageEventDrawInto = 607,
  kPackageEventDesignQuery2 = 608,
  kPackageEventProperties2 = 609,
  kPackageEventRelease2 = 610,
  kPackageEventFocusTaken = 22,
  kPackageEventFocusGiven = 21,
  kPackageEventPageShown = 71,
  kPackageEventDragOver = 84,
};

// The answers a design frame leaves in the event.
enum : UInt32 {
  kPackageReplyDrawn = 102,
  kPackageReplyPropertiesData = 1536,
};

// Field types the document managers accept.
enum : SInt16 { kPackageFieldPicture = 3, kPackageFieldBlob = 30 };

// How routine 1 is called by the area gate (forms/runtime/ui/
// ExternalAreaGate.h): the event, the area's state (its reference, the
// area's rectangle in its port) and the call mode (0 creation, 1 an event,
// 2 closing).
struct PackageAreaCall {
  HostAreaEvent* event = nullptr;
  HostAreaState* state = nullptr;
  SInt16* mode = nullptr;
};
// The call read from the block the gate passes (three pointers); empty
// members for a null block.
PackageAreaCall ReadPackageAreaCall(void* block);

class VQ7_PlugInDocMgr;

// The design-time frame of one plug-in area, alive for one event.
class VQ7_DesignPlugIn : public VFrame {
 public:
  // Position and size from the call's area rectangle; `isVariable` and
  // `table` from the event's data (codes 26 and 605).
  VQ7_DesignPlugIn(const PackageAreaCall& call, const VString& areaName, bool isVariable,
                   SInt16 table);
  ~VQ7_DesignPlugIn() override;

  // -- added, in slot order --
  // The frame's description for a storage state (0 to 7).
  virtual void BuildDescription(VString& out, VResourceFile* resources, SInt32 state);
  virtual void OnResize(SInt32 width, SInt32 height);  // only for a non-zero width
  virtual void OnNotification();
  // Runs the properties box over the host's record; true when the record
  // received data.
  virtual bool GetProperties(void* hostRecord);
  virtual void OnSize(SInt32 width, SInt32 height);
  virtual VQ7_PlugInDocMgr* NewDocMgr();

  // -- VFrame slots --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void Draw(VPainter* painter) override;
  VWindow* GetWindow() override;

  // One event of the form editor; the answer goes into the call's event.
  void HandleDesignEvent(const PackageAreaCall& call);
  // The document manager, made and initialised on first need.
  VQ7_PlugInDocMgr& DocMgr();
  // The storage state Draw shows (0 to 7).
  SInt32 StorageState();

  SInt16 iconId = 0;
  VQ7_PlugInDocMgr* docMgr = nullptr;  // owned
  VStr<40> label;
  VStr<40> objectName;  // without a leading "<>"
  UInt8 isVariable = 0;
  SInt16 table = 0;
  VWindow* window = nullptr;
};

// Decides where an area's document is stored: a field of the form's table
// named after the area.
class VQ7_PlugInDocMgr : public VObject {
 public:
  VQ7_PlugInDocMgr() = default;
  ~VQ7_PlugInDocMgr() override = default;

  // -- added, in slot order --
  virtual bool HasDocuments() const { return true; }
  virtual SInt32 FirstAnswer() const { return 0; }
  virtual SInt32 SecondAnswer() const { return 0; }
  virtual bool AcceptsBlobField() const { return false; }
  virtual bool AcceptsPictureField() const { return false; }
  virtual void FirstHook() {}
  virtual void SecondHook() {}

  // The field named objectName + "_" searched from the table's last field
  // to its first, when table > 0, the area is not a variable and some
  // field kind is accepted; storedInField when its type is accepted.
  void Init(SInt16 table, const VString& objectName, bool isVariable);
  // The name Init looked for.
  void ExpectedFieldName(const VString& objectName, VString& out) const;

  SInt16 table = 0;
  SInt16 field = 0;  // 0: none
  UInt8 storedInField = 0;
};

// The properties box of a design frame.
class VQ7_PlugInProperties : public VObject {
 public:
  VQ7_PlugInProperties(VQ7_DesignPlugIn* frame, void* hostRecord);
  // Writes the data handle's address and size into the host's record (0
  // and 0 without data).
  ~VQ7_PlugInProperties() override;
  // Shows the application's 'STR ' resource "NoProperties" in an alert.
  virtual void Run();

  VQ7_DesignPlugIn* frame = nullptr;
  void* hostRecord = nullptr;
  SInt32 firstValue = 0;
  SInt32 secondValue = 0;
  Handle data = nullptr;
};

// A plug-in package: one for the whole program.
class VQ7_Package : public VObject {
 public:
  // Reads the name and id of the application's first 'QBXX' resource.
  VQ7_Package();
  ~VQ7_Package() override;

  // -- added, in slot order --
  virtual bool Init() { return true; }
  virtual void Deinit() {}
  virtual void OnClientStarts() {}
  virtual void OnClientEnds() {}
  virtual void OnProcessStarts() {}
  virtual void OnProcessEnds() {}
  virtual bool HandlesRoutine(SInt32 routine) const { return routine == kPackageAreaRoutine; }
  virtual void CallRoutine(SInt32 routine, void* block, SInt32* result);
  virtual VFrame* NewAreaFrame(SInt32 routine, const PackageAreaCall& call);
  virtual void DispatchAreaEvent(VFrame* frame, const PackageAreaCall& call);
  virtual VQ7_DesignPlugIn* NewDesignPlugIn(SInt32 routine, const PackageAreaCall& call);
  virtual SInt32 LastHook() { return 0; }

  // A negative selector: the host's message.
  void DispatchMessage(SInt32 message);

  // The frame that an area reference names; null when none. The base
  // knows none.
  virtual VFrame* FrameOfReference(SInt32 reference);
  // Whether a frame is still one of the package's areas (a focused area
  // that disappeared is forgotten).
  virtual bool IsLiveArea(VFrame* frame);
  // Deletes an area frame after its closing event when it may be deleted.
  virtual void DeleteAreaFrame(VFrame* frame);
  // Sends one area event code to a frame (focus changes).
  virtual void SendAreaEvent(VFrame* frame, UInt16 what, UInt32 message);

  VStr<255> name;
  VStr<255> resourceName;
  VResourceFile* resourceFile = nullptr;
  SInt32 processCount = 0;
  VFrame* focusedArea = nullptr;
  SInt16 resourceId = 0;

 protected:
  void ForgetVanishedFocus();
};

}  // namespace quickreport::package
