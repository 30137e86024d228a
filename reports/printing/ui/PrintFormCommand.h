// The language's one-band printing: PRINT FORM prints one band of a form
// on the current page of the process's page-by-page job (claiming the
// printer and opening a page first when none is open, breaking the page
// when the band does not fit below what is printed), and SET PRINT
// SETTINGS FROM FORM makes a form's stored settings the job's. The language
// reaches both through its printing hooks (language/commands/PrintingHooks.h,
// installed by app/FormPrintingServices.cpp).
#pragma once

#include "language/commands/PrintingHooks.h"
#include "platform/MacTypes.h"

namespace reports {

// The band of the request: two values are a start and an end in pixels
// (each 0 when negative or above 32000, both 0 when the start lies below
// the end); otherwise the marker of the code (the detail without one) and the
// marker above it, a slot outside the form counting as position 0.
struct PrintFormBandLimits {
  SInt16 top = 0;
  SInt16 bottom = 0;
};
class VPrintingFormContext;
PrintFormBandLimits PrintFormBandOf(const language::commands::PrintFormRequest& request,
                                    const VPrintingFormContext& context);

// PRINT FORM: prints the band of the named form of request.table on the
// current page at the running position, which grows by the band's height.
// Answers the printed height (0 when nothing printed) and leaves OK in *ok:
// 0 when the form is unknown, refused to the user or cannot be loaded, and
// when a print error stops the job (shown as command error 46 once).
SInt32 PrintFormFromLanguage(const language::commands::PrintFormRequest& request, SInt16* ok);

// SET PRINT SETTINGS FROM FORM: the named form's stored settings (its
// classic record and its 'PSQ7' settings) become the job's print record;
// the process's print-settings-chosen flag is set. Refused to a user
// outside the form's access group (the access alert); nothing for an
// unknown form. A process that does not hold the printer claims it for the
// change and releases it after.
void SetPrintSettingsFromForm(SInt16 table, ConstStr255Param formName);

}  // namespace reports
