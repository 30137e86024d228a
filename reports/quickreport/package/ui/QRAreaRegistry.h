// The report areas the language's commands name by number. An area number
// names an area only in the process that owns it: a method of one client
// never reads or changes another client's report. Two kinds of area are
// numbered:
// - offscreen areas, made for a method by QUICK REPORT NEW OFFSCREEN AREA:
//   report editor windows without a window (no setup record, so no dock,
//   no cell editor, no tool bars), owned here, freed by QUICK REPORT DELETE
//   AREA or when their process ends (the process-end step
//   ProcessEndStep::kReleaseQuickReportAreas, which app/QuickReportAreaServices.cpp
//   fills);
// - areas shown in a form, owned by the form's plug-in area, numbered when
//   the package makes them and forgotten when it deletes them.
// Numbers are never reused within a run, so the number of a deleted area
// names nothing from then on.
#pragma once

#include <memory>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace quickreport {

class CQR_BuilderPlugin;

// What DeleteQuickReportArea did.
enum class QRAreaDeletion {
  kDeleted,
  kUnknown,  // the number names no area of the running process
  kInForm,   // the area is shown in a form: only the form deletes it
};

// The process an area belongs to: the running process's context (null on
// the main fiber).
shell::taskuser* CurrentQuickReportProcess();

// Makes an offscreen area for the running process, with a document of
// `table` when table > 0 (else table 1), and answers its number (> 0).
SInt32 NewOffscreenQuickReportArea(SInt16 table);
// Numbers an area that a form shows, for the running process; the area
// stays the form's. Answers the number (the same one when it has one).
SInt32 RegisterFormQuickReportArea(CQR_BuilderPlugin* area);
// Forgets a form's area (its number names nothing from now on); does not
// delete it.
void UnregisterFormQuickReportArea(CQR_BuilderPlugin* area);

// The area of `number` when the running process owns it, else null.
CQR_BuilderPlugin* FindProcessQuickReportArea(SInt32 number);
// The area of `number` whatever its process (the package's event routing,
// which runs inside the form's process anyway); null when none.
CQR_BuilderPlugin* QuickReportAreaOfNumber(SInt32 number);
// The number of an area; 0 when it has none.
SInt32 QuickReportAreaNumber(const CQR_BuilderPlugin* area);
// Whether the area is one a form shows.
bool IsQuickReportAreaInForm(const CQR_BuilderPlugin* area);

// Deletes an offscreen area of the running process.
QRAreaDeletion DeleteQuickReportArea(SInt32 number);

// The process-end step, after the process's windows went: deletes the
// process's offscreen areas and any form area of it still open.
void ReleaseProcessQuickReportAreas(shell::taskuser* process);

// Areas numbered now (all processes).
SInt32 CountQuickReportAreas();
// Deletes every offscreen area and forgets the rest (tests; the end of the
// program).
void ResetQuickReportAreas();

}  // namespace quickreport
