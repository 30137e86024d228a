/*
 * Keeps one function-local static state, which the reset and the package getter both reach through
 * QuickReportUiState().
 */
#include "reports/quickreport/ui/QRUiState.h"

#include "framework/system/VIcon.h"
#include "framework/ui/views/PainterKinds.h"

namespace quickreport {

// Defaulted here because destroying the unique_ptr members needs complete types, which the header
// only forward-declares.
QRUiState::QRUiState() = default;
QRUiState::~QRUiState() = default;

QRUiState& QuickReportUiState() {
  static QRUiState state;
  return state;
}

// References obtained earlier from GetQuickReportPackage() dangle after this.
void ResetQuickReportUiState() {
  QRUiState& state = QuickReportUiState();
  for (auto& icon : state.aggregateIcons) icon.reset();
  state.measurePainter.reset();
  state.package.reset();
}

CQuickReportPackage& GetQuickReportPackage() {
  QRUiState& state = QuickReportUiState();
  if (!state.package) state.package = std::make_unique<CQuickReportPackage>();
  return *state.package;
}

}  // namespace quickreport
