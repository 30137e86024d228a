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

class VIcon;
class VComputingPainter;

namespace quickreport {

// A report area: the report editor window (CQR_BuilderPlugin.h). Only
// pointers are kept here: the windows add and remove themselves.
class CQR_BuilderPlugin;

constexpr SInt16 kQRAggregateIconCount = 6;
// Icon k is 'cicn' kQRFirstAggregateIcon + k of the application's resources.
constexpr SInt16 kQRFirstAggregateIcon = 14933;
// The longest callback method name the package keeps.
constexpr SInt32 kQRCallbackNameLength = 63;

// What the quick report package (CQuickReportPackage, reports/quickreport/
// package/ui/QRPackage.h) shares with the editor windows below it: the
// report areas open in editors (each window adds itself when made and
// removes itself when deleted), the window that has the package's focus,
// and the package-wide method the editors offer their commands to.
struct QRPackageState {
  std::vector<CQR_BuilderPlugin*> openEditors;
  CQR_BuilderPlugin* currentEditor = nullptr;
  VStr<kQRCallbackNameLength> callbackMethodName;
};

struct QRUiState {
  QRUiState();
  ~QRUiState();
  QRUiState(const QRUiState&) = delete;
  QRUiState& operator=(const QRUiState&) = delete;

  std::array<std::unique_ptr<VIcon>, kQRAggregateIconCount> aggregateIcons;
  std::unique_ptr<VComputingPainter> measurePainter;
  std::unique_ptr<QRPackageState> package;
};

QRUiState& QuickReportUiState();
// Deletes every entry; the next use makes it again.
void ResetQuickReportUiState();

// The package's shared state, made on first use.
QRPackageState& GetQuickReportPackage();

}  // namespace quickreport
