// The quick report as the built-in plug-in 14900 "Q7 Quick Report": its one
// entry point (QuickReportPluginEntry, put into plugins/loading's table of
// built-in entries by app/QuickReportServices.cpp), the package behind it
// (CQuickReportPackage: the run-time report areas of forms, each a report
// editor window, and which of them has the focus), and the design-time
// frame that shows an area in the form editor (CQR_BuilderDP) with its
// document manager (CQR_BuilderDPDM: a BLOB field named after the area).
//
// The open editors, the current one and the package-wide callback method
// name are kept in reports/quickreport/ui's package state (QRUiState.h,
// GetQuickReportPackage), so the editor windows, a library below this one,
// add and remove themselves. The package's classes are in a namespace of
// their own because that state keeps the package's name there.
#pragma once

#include "reports/quickreport/package/ui/VQ7_Package.h"
#include "reports/quickreport/ui/QRUiState.h"

namespace quickreport {
class CQR_BuilderPlugin;
}

namespace quickreport::package {

// The state the editor windows share with the package.
using QRPackageState = ::quickreport::CQuickReportPackage;

// The package's resources.
enum : SInt16 {
  kQRPackageResourceId = 14900,
  kQRDesignIconId = 14901,
  kQRPackageStringsId = 14903,       // item 4: the unloading warning
  kQRStorageDescriptionsId = 11000,  // items 1 to 7: the storage states
};
constexpr SInt16 kQRUnloadWarningItem = 4;

class CQuickReportPackage : public VQ7_Package {
 public:
  // resourceId 14900.
  CQuickReportPackage();
  ~CQuickReportPackage() override;

  // Warns (the standard alert with 'STR#' 14903 item 4) when editors are
  // open; it does not refuse.
  void Deinit() override;
  // A new report editor window named from the area, numbered in the area
  // registry (the number is the area's reference).
  VFrame* NewAreaFrame(SInt32 routine, const PackageAreaCall& call) override;
  // Tab and enter keys go to the editor's key handling and nothing else
  // happens; other events follow the framework's focus rule.
  void DispatchAreaEvent(VFrame* frame, const PackageAreaCall& call) override;
  // A CQR_BuilderDP for routine 1 only.
  VQ7_DesignPlugIn* NewDesignPlugIn(SInt32 routine, const PackageAreaCall& call) override;

  VFrame* FrameOfReference(SInt32 reference) override;
  bool IsLiveArea(VFrame* frame) override;
  void DeleteAreaFrame(VFrame* frame) override;
  void SendAreaEvent(VFrame* frame, UInt16 what, UInt32 message) override;

  // The shared part: openEditors, the current editor, callbackMethodName.
  QRPackageState& State() const { return GetQuickReportPackage(); }
};

// The program-wide package: made by the entry's first -1 or -200 message,
// gone after -2 or -220; null outside that time.
CQuickReportPackage* TheQuickReportPackage();

// Set by CQuickReportPackage::Deinit around its alert: cleared while the
// alert is up, restored after.
bool& QuickReportAlertsAllowed();

// The plug-in's entry point (plugins::PluginEntryPoint's shape).
void QuickReportPluginEntry(SInt32 selector, void* block, void** pluginData, SInt32* result);

class CQR_BuilderDPDM : public VQ7_PlugInDocMgr {
 public:
  bool AcceptsBlobField() const override { return true; }
};

class CQR_BuilderDP : public VQ7_DesignPlugIn {
 public:
  // iconId 14901.
  CQR_BuilderDP(const PackageAreaCall& call, const VString& areaName, bool isVariable,
                SInt16 table);
  VQ7_PlugInDocMgr* NewDocMgr() override;
};

}  // namespace quickreport::package

namespace quickreport {
// The entry as the program's wiring names it.
using package::QuickReportPluginEntry;
}  // namespace quickreport
