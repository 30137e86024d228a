// The break spacing dialog: what the printer output does after a break
// line of one level. Nothing ("rDoNothing"), a new page ("rPageBreak"), or
// space ("rAddSpace"), given in points ("qExtraPoints", "vExtraPoints") or
// as a percentage ("qPercent", "vPercent") on the form "NQR Break
// Properties". The editor passes the level's value, runs the dialog and
// stores `result` for that level only when it was accepted.
#pragma once

#include "framework/ui/views/dialogs/VDialQ7.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

inline constexpr char kQRBreakSpacingForm[] = "NQR Break Properties";

class CQRBreakSpacingDialog : public VDialQ7 {
 public:
  explicit CQRBreakSpacingDialog(QRBreakSpacing value, VFrame* owner = nullptr);
  ~CQRBreakSpacingDialog() override;

  // The choice into result: 0, the page break 32000, the points, or the
  // percentage negated (points and percentages kept within 1 to 29999).
  void OnAccepted() override;
  // Only OnLoad.
  bool OnInit() override;
  // The form's objects from initialValue.
  bool OnLoad() override;

  // The value handed back: initialValue until the dialog is accepted.
  QRBreakSpacing result;
  // The value the dialog was made with.
  QRBreakSpacing initialValue;
};

// Runs the dialog over a level of the document and, when it was accepted,
// stores its result for that level. Answers whether it was accepted, which
// the process's OK takes (1 or 0).
bool EditBreakSpacing(CQR_Document& document, SInt16 level, VFrame* owner = nullptr);

}  // namespace quickreport
