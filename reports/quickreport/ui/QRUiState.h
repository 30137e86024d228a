// What the quick report's screen models keep for the program's life: the
// six aggregate icons, the measuring painter every report measures with, and
// the quick report package (its open report areas and the callback method
// name the language sets). Each entry is made on first use; one reset drops
// them all (tests, and the end of the program).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

class VDialQ7;
class VIcon;
class VComputingPainter;

namespace quickreport {

// A report area as the language's area references name it. Only pointers
// are kept here: the areas themselves are the report editor's windows
// (CQR_BuilderPlugin.h; CQR_BuilderPlugin::FromArea turns one back).
class CQR_ReportArea {
 public:
  virtual ~CQR_ReportArea() = default;
};

constexpr SInt16 kQRAggregateIconCount = 6;
// Icon k is 'cicn' kQRFirstAggregateIcon + k of the application's resources.
constexpr SInt16 kQRFirstAggregateIcon = 14933;
// The longest callback method name the package keeps.
constexpr SInt32 kQRCallbackNameLength = 63;

// The quick report package: the report areas open in editors (filled by the
// report commands' area registry; empty until an editor registers one) and
// the method the package calls back.
struct CQuickReportPackage {
  std::vector<const CQR_ReportArea*> openEditors;
  VStr<kQRCallbackNameLength> callbackMethodName;

  // ---- The editor windows (CQR_BuilderPlugin.cpp).
  // The window the package works with now; cleared when it goes.
  const CQR_ReportArea* currentEditor = nullptr;
  // What a creator announces for the next window, taken and reset by its
  // constructor: a table (> 0; -1 none), a document to load (not owned:
  // the announcer keeps and frees it), the dialog that owns the editor.
  SInt16 nextTable = -1;
  Handle nextDocument = nullptr;
  VDialQ7* nextOwnerDialog = nullptr;
  // A command handed to the form's area event (callback name "_"): the
  // pending area action 18 and the command, for the form's area event
  // handling to take.
  SInt32 pendingAreaAction = 0;
  SInt32 pendingAreaCommand = 0;
};

struct QRUiState {
  QRUiState();
  ~QRUiState();
  QRUiState(const QRUiState&) = delete;
  QRUiState& operator=(const QRUiState&) = delete;

  std::array<std::unique_ptr<VIcon>, kQRAggregateIconCount> aggregateIcons;
  std::unique_ptr<VComputingPainter> measurePainter;
  std::unique_ptr<CQuickReportPackage> package;
};

QRUiState& QuickReportUiState();
// Deletes every entry; the next use makes it again.
void ResetQuickReportUiState();

// The package, made on first use.
CQuickReportPackage& GetQuickReportPackage();

}  // namespace quickreport
