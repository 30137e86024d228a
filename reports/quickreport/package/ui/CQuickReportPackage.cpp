/*
 * Keeps the one report package and turns the host's calls into report editors, key presses and
 * design frames. The entry makes the package on a load or init message, hands it messages and
 * routine calls while the caller's slot holds its pointer, and deletes it on unload or deinit. The
 * host knows an area by the number the registry gave its editor, and later calls find the editor
 * through that number. Which editors are open is read from the state shared with the editor
 * windows.
 */
#include "reports/quickreport/package/ui/CQuickReportPackage.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/draw/QuickDraw.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "shell/ui/Alerts.h"

namespace quickreport::package {

namespace {

// Returns a reference so that the entry can set and clear the pointer that TheQuickReportPackage
// reads.
CQuickReportPackage*& PackagePointer() {
  static CQuickReportPackage* package = nullptr;
  return package;
}

constexpr UInt8 kTabKey = 9;
constexpr UInt8 kEnterKey = 3;

CQR_BuilderPlugin* AsEditor(VFrame* frame) {
  // Only frames the package made are passed here; each is a live editor
  // (IsLiveArea is asked first where a frame may have gone).
  return dynamic_cast<CQR_BuilderPlugin*>(frame);
}

}  // namespace

CQuickReportPackage* TheQuickReportPackage() { return PackagePointer(); }

bool& QuickReportAlertsAllowed() {
  static bool allowed = true;
  return allowed;
}

CQuickReportPackage::CQuickReportPackage() { resourceId = kQRPackageResourceId; }

CQuickReportPackage::~CQuickReportPackage() = default;

void CQuickReportPackage::Deinit() {
  if (State().openEditors.empty()) return;
  VStr<255> text;
  text.LoadIndString(resourceFile, kQRPackageStringsId, kQRUnloadWarningItem, nullptr);
  Str255 message = {0};
  text.ToPString(message, 255, kCharSetMacRoman);
  bool& allowed = QuickReportAlertsAllowed();
  // The former value is put back rather than true, so a flag that was already cleared stays
  // cleared.
  const bool saved = allowed;
  allowed = false;
  shell::ShowStandardAlert(message);
  allowed = saved;
}

VFrame* CQuickReportPackage::NewAreaFrame(SInt32, const PackageAreaCall& call) {
  EventRecord event;
  Rect area = {0, 0, 0, 0};
  if (call.event != nullptr) {
    event.what = call.event->what;
    event.message = call.event->message;
    event.modifiers = call.event->modifiers;
  }
  if (call.state != nullptr)
    area = {call.state->portTop, call.state->portLeft, call.state->portBottom,
            call.state->portRight};
  // setup holds the addresses of two locals, so it is good only while the editor's constructor
  // runs.
  AreaSetupRecord setup;
  setup.event = &event;
  setup.areaRect = &area;
  VStr<32> name;
  name.FromCString("Quick Report", kCharSetMacRoman);
  auto* editor = new CQR_BuilderPlugin(name, &setup);
  const SInt32 number = RegisterFormQuickReportArea(editor);
  // The host sends this number back in later calls, where FrameOfReference turns it into the
  // editor again.
  if (call.state != nullptr) call.state->areaReference = number;
  return editor;
}

VFrame* CQuickReportPackage::FrameOfReference(SInt32 reference) {
  CQR_BuilderPlugin* editor = QuickReportAreaOfNumber(reference);
  return editor != nullptr && IsQuickReportAreaInForm(editor) ? editor : nullptr;
}

bool CQuickReportPackage::IsLiveArea(VFrame* frame) {
  if (frame == nullptr) return false;
  // Compared by address with the listed editors: a frame that is gone is
  // never followed.
  for (const CQR_ReportArea* open : State().openEditors)
    if (static_cast<VFrame*>(CQR_BuilderPlugin::FromArea(open)) == frame) return true;
  return false;
}

void CQuickReportPackage::DeleteAreaFrame(VFrame* frame) {
  CQR_BuilderPlugin* editor = AsEditor(frame);
  // An editor that has not closed yet is left alone and stays registered.
  if (editor == nullptr || !editor->IsClosed()) return;
  // Cleared before the delete, or the next focus change would address a frame that is gone.
  if (focusedArea == frame) focusedArea = nullptr;
  UnregisterFormQuickReportArea(editor);
  delete editor;
}

void CQuickReportPackage::SendAreaEvent(VFrame* frame, UInt16 what, UInt32 message) {
  VQ7_Package::SendAreaEvent(frame, what, message);
}

void CQuickReportPackage::DispatchAreaEvent(VFrame* frame, const PackageAreaCall& call) {
  if (frame == nullptr || call.event == nullptr) return;
  const HostAreaEvent& event = *call.event;
  if (event.what == kAreaKindKeyDown || event.what == kAreaKindKeyRepeat) {
    // The character is the low byte of the message: 0x3009 gives 9, the tab key.
    const UInt8 character = UInt8(event.message & 0xFF);
    if (character == kTabKey || character == kEnterKey) {
      if (CQR_BuilderPlugin* editor = AsEditor(frame); editor != nullptr && IsLiveArea(frame)) {
        if (CQR_BuilderView* view = editor->GetCurrentView()) {
          EventRecord key;
          key.what = event.what;
          key.message = event.message;
          key.modifiers = event.modifiers;
          view->HandleKey(VKeySwitch(key, false));
        }
      }
      // The key ends here even when no live editor or view took it, so the framework's handling
      // does not see it.
      return;
    }
  }
  VQ7_Package::DispatchAreaEvent(frame, call);
}

VQ7_DesignPlugIn* CQuickReportPackage::NewDesignPlugIn(SInt32 routine,
                                                       const PackageAreaCall& call) {
  if (routine != kPackageAreaRoutine) return nullptr;
  // The host's design calls leave the form's table number in the event's
  // `when` and the variable flag in the state's fourth byte.
  const SInt16 table = call.event != nullptr ? SInt16(call.event->when & 0x7FFF) : SInt16(0);
  const bool isVariable = call.state != nullptr && call.state->fourthFlag != 0;
  VStr<32> name;
  name.FromCString("Quick Report", kCharSetMacRoman);
  return new CQR_BuilderDP(call, name, isVariable, table);
}

// ---- The design frame.

CQR_BuilderDP::CQR_BuilderDP(const PackageAreaCall& call, const VString& areaName, bool isVariable,
                             SInt16 table)
    : VQ7_DesignPlugIn(call, areaName, isVariable, table) {
  iconId = kQRDesignIconId;
}

VQ7_PlugInDocMgr* CQR_BuilderDP::NewDocMgr() { return new CQR_BuilderDPDM(); }

// ---- The entry.

void QuickReportPluginEntry(SInt32 selector, void* block, void** pluginData, SInt32* result) {
  if (pluginData == nullptr) return;
  CQuickReportPackage*& package = PackagePointer();
  if (*pluginData == nullptr && (selector == kPackageMsgLoad || selector == kPackageMsgInit)) {
    package = new CQuickReportPackage();
    package->Init();
    *pluginData = package;
  }
  if (package != nullptr && *pluginData == package) {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // The port and device are saved around the call and put back, so drawing done by the package
    // does not change the host's.
    GetGWorld(&port, &device);
    // Negative selectors are messages to the package; the others are routine numbers, which it may
    // decline.
    if (selector < 0)
      package->DispatchMessage(selector);
    else if (package->HandlesRoutine(selector))
      package->CallRoutine(selector, block, result);
    SetGWorld(port, device);
  }
  // Tested after the dispatch, so the package still handles its own unload message, with the
  // warning in Deinit, before it is deleted.
  if ((selector == kPackageMsgUnload || selector == kPackageMsgDeinit) && *pluginData != nullptr &&
      *pluginData == package) {
    delete package;
    package = nullptr;
    *pluginData = nullptr;
  }
}

}  // namespace quickreport::package
