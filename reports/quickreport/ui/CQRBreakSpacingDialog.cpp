/*
 * Edits one signed number through a form: positive is points, negative a percentage, 0 nothing,
 * and values from the page break threshold up a new page. Loading spreads the number over the
 * form's objects, accepting folds them back into it, and the document is written only afterwards.
 */
#include "reports/quickreport/ui/CQRBreakSpacingDialog.h"

#include "language/core/VariableAccess.h"

namespace quickreport {

namespace {

// The largest number of points or percent a break may add: from 30000 on
// the value means a page break, and its negation must stay a percentage.
constexpr SInt32 kMostSpace = kQRSpacingPageBreakFirst - 1;

// Clamps before narrowing: 40000 becomes 29999 and -5 becomes 0.
QRBreakSpacing Within(SInt32 value) {
  if (value <= 0) return 0;
  return QRBreakSpacing(value > kMostSpace ? kMostSpace : value);
}

}  // namespace

CQRBreakSpacingDialog::CQRBreakSpacingDialog(QRBreakSpacing value, VFrame* owner)
    : VDialQ7(owner, kQRBreakSpacingForm, true), result(value), initialValue(value) {}

CQRBreakSpacingDialog::~CQRBreakSpacingDialog() = default;

bool CQRBreakSpacingDialog::OnInit() { return OnLoad(); }

bool CQRBreakSpacingDialog::OnLoad() {
  const SInt32 v = initialValue;
  // Negative values pass too, as percentages.
  const bool space = v != 0 && v < kQRSpacingPageBreakFirst;
  SetLong("rAddSpace", space ? 1 : 0);
  SetLong("rPageBreak", v >= kQRSpacingPageBreakFirst ? 1 : 0);
  SetLong("rDoNothing", v == 0 ? 1 : 0);
  if (space) {
    SetLong("qExtraPoints", v > 0 ? 1 : 0);
    SetLong("qPercent", v < 0 ? 1 : 0);
    SetLong("vExtraPoints", v > 0 ? v : 0);
    SetLong("vPercent", v < 0 ? -v : 0);
  } else {
    SetLong("qExtraPoints", 1);
    SetLong("vExtraPoints", 0);
    SetLong("qPercent", 0);
    SetLong("vPercent", 0);
  }
  return true;
}

// The first choice set wins, in the order tested; "rAddSpace" is never read, being what remains. A
// percentage is clamped while positive, then negated: 70000 gives -29999.
void CQRBreakSpacingDialog::OnAccepted() {
  if (GetLong("rDoNothing") != 0)
    result = 0;
  else if (GetLong("rPageBreak") != 0)
    result = kQRSpacingPageBreak;
  else if (GetLong("qExtraPoints") != 0)
    result = Within(GetLong("vExtraPoints"));
  else
    result = QRBreakSpacing(-Within(GetLong("vPercent")));
}

bool EditBreakSpacing(CQR_Document& document, SInt16 level, VFrame* owner) {
  CQRBreakSpacingDialog dialog(document.GetBreakSpacing(level), owner);
  const bool accepted = dialog.Run();
  // Written on cancel too, so an earlier 1 doesn't linger.
  ProcessOKValue() = accepted ? 1 : 0;
  if (accepted) document.SetBreakSpacing(level, dialog.result);
  return accepted;
}

}  // namespace quickreport
