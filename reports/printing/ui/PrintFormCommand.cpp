#include "reports/printing/ui/PrintFormCommand.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "debugger/LineBreaks.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/PrintRecords.h"
#include "language/commands/FormMarkers.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace reports {

namespace {

// The widest band position the language may ask for.
constexpr SInt32 kMaxFormBandPixel = 32000;
// A page that did not open: no print error, but no port either.
constexpr SInt16 kNoPrintPortError = -30872;
// The command error of a print error during PRINT FORM.
constexpr SInt16 kPrintFormCommandError = 46;

TableStructure* PrintFormTable(SInt16 table) {
  if (table < 1 || table > OpenTableStructures().Count()) return nullptr;
  return OpenTableStructures().Structure(table);
}

// The form's entry when the current user may use it; null otherwise.
const UInt8* UsableFormEntry(const TableStructure* structure, ConstStr255Param name,
                             bool* refused) {
  *refused = false;
  if (structure == nullptr || name[0] == 0) return nullptr;
  const SInt16 position = language::FindFormByName(structure, name);
  if (position < 1) return nullptr;
  const UInt8* entry = language::FormListEntryAt(structure->formList.data(),
                                                 SInt32(structure->formList.size()), position);
  if (entry == nullptr) return nullptr;
  if (!CurrentUserBelongsToGroup(language::FormEntryAccessGroup(entry))) {
    *refused = true;
    return nullptr;
  }
  return entry;
}

// The job names its holder by process number, the magnitude of
// printingProcess.
bool HoldsPrinter(const shell::taskuser* self) {
  if (self == nullptr) return false;
  const SInt16 number =
      self->processNumber != 0 ? self->processNumber : shell::GetCurrentProcessNumber();
  const SInt16 holder = PrintJob().printingProcess;
  return number != 0 && holder != 0 && std::abs(SInt32(holder)) == number;
}

// The job's error after a page step: a cancel the user or a method asked
// for reads as -128 and is consumed.
SInt16 TakePageError(shell::taskuser* self) {
  SInt16 error = GetPrintError();
  if (self != nullptr && self->cancelRequested != 0) {
    self->cancelRequested = 0;
    error = -kPrintJobCancelled;
  }
  return error;
}

// Claims the printer (waiting for another holder) and opens a page when
// none is open; the job's error, kNoPrintPortError when the page has no port.
SInt16 OpenPageForBand(shell::taskuser* self) {
  if (!HoldsPrinter(self)) {
    const SInt16 begun = BeginPrintJob();
    if (begun != noErr) return begun;
    if (!HoldsPrinter(self)) return kPrintJobCancelled;
  }
  if (PrintJob().pageClosed) StartPrintPage();
  SInt16 error = GetPrintError();
  if (error == noErr &&
      (PrintJob().document == nullptr || GetPrintGraphicsContext(PrintJob().document) == nullptr))
    error = kNoPrintPortError;
  return error;
}

void ReportBandError(SInt16 error) {
  if (shell::LanguageErrorCode() == 0) shell::ReportCommandError(kPrintFormCommandError, error);
}

}  // namespace

PrintFormBandLimits PrintFormBandOf(const language::commands::PrintFormRequest& request,
                                    const VPrintingFormContext& context) {
  PrintFormBandLimits band;
  if (request.bandArguments == 2) {
    auto pixel = [](SInt32 v) { return v < 0 || v > kMaxFormBandPixel ? SInt16(0) : SInt16(v); };
    band.top = pixel(request.start);
    band.bottom = pixel(request.end);
  } else {
    const SInt16 breaks = context.BreakCount();
    const SInt16 headers = context.HeaderLevelCount();
    const SInt16 slot = request.bandArguments == 1 ? language::commands::FormMarkerIndexFromCode(
                                                         request.markerCode, breaks, headers)
                                                   : SInt16(kPrintDetailSlot);
    const SInt16 above = language::commands::PreviousFormMarker(slot, breaks, headers);
    auto position = [&](SInt16 s) {
      return s >= 0 && s < kPrintMarkerSlots ? context.Marker(s) : SInt16(0);
    };
    band.bottom = position(slot);
    band.top = position(above);
  }
  if (band.top > band.bottom) band = PrintFormBandLimits{};
  return band;
}

SInt32 PrintFormFromLanguage(const language::commands::PrintFormRequest& request, SInt16* ok) {
  *ok = 0;
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return 0;
  bool refused = false;
  TableStructure* structure = PrintFormTable(request.table);
  const UInt8* entry = UsableFormEntry(structure, request.formName, &refused);
  if (entry == nullptr) return 0;

  auto context = std::make_unique<VPrintingFormContext>(structure);
  language::TableFormRef ref;
  ref.formId = language::FormEntryId(entry);
  std::memcpy(ref.name, request.formName, size_t(request.formName[0]) + 1);
  if (!context->LoadPrintForm(&ref)) return 0;

  // The page: claimed and opened unless this process has one open.
  SInt16 error = OpenPageForBand(self);
  if (error != noErr) {
    debugger::DismissDebugWindow();
    ClosePrintPicture();
    return 0;
  }
  Rect page;
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);

  // The band's event: its objects and the form method, which may move the
  // markers of a band chosen by marker.
  PrintFormBandLimits band = PrintFormBandOf(request, *context);
  {
    void* saved = self->printingFormContext;
    self->printingFormContext = context.get();
    context->DispatchEventToBand(kPrintDetailEvent, band.top, band.bottom);
    if (forms::IsFormEventEnabled(context->form, kPrintDetailEvent))
      (void)context->RunFormMethod(kPrintDetailEvent, -1, nullptr);
    self->printingFormContext = saved;
  }
  debugger::DismissDebugWindow();
  if (request.bandArguments != 2) band = PrintFormBandOf(request, *context);
  const SInt32 height = SInt32(band.bottom) - band.top;

  // A band that does not fit below what the page holds goes to a new page;
  // one taller than an empty page prints once, cut at its bottom.
  SInt32 position = std::max<SInt32>(PrintJob().progressState, 0);
  const SInt32 pageHeight = SInt32(page.bottom) - page.top;
  if (position > 0 && position + height > pageHeight) {
    FinishPrintPage();
    error = TakePageError(self);
    if (error == noErr) {
      StartPrintPage();
      error = TakePageError(self);
    }
    if (error != noErr) {
      ReportBandError(error);
      ClosePrintPicture();
      return 0;
    }
    position = 0;
  }

  // The drawing.
  if (CGrafPtr port = GetPrintGraphicsContext(PrintJob().document)) SetGWorld(port, nullptr);
  context->SetPrintOffset(
      page.left, SInt16(std::clamp<SInt32>(SInt32(page.top) + position - band.top, -32768, 32767)));
  self->printArea =
      Rect{SInt16(page.top + position), page.left,
           SInt16(std::min<SInt32>(page.top + position + height, page.bottom)), page.right};
  RgnHandle clip = nullptr;
  // The error after the drawing is this command's (command error 46), not
  // the band's message 45: the band sees a cancel pending and skips its
  // own test.
  const UInt8 cancelled = self->cancelRequested;
  self->cancelRequested = 1;
  DrawPrintArea(context.get(), &clip);
  self->cancelRequested = cancelled;
  DisposePrintClip(&clip);
  error = GetPrintError();
  if (error == kPrintJobCancelled) error = noErr;
  if (error != noErr) {
    ReportBandError(error);
    ClosePrintPicture();
    return 0;
  }
  PrintJob().progressState =
      SInt16(std::min<SInt32>(position + height, std::numeric_limits<SInt16>::max()));
  *ok = 1;
  return height;
}

void SetPrintSettingsFromForm(SInt16 table, ConstStr255Param formName) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  bool refused = false;
  const UInt8* entry = UsableFormEntry(PrintFormTable(table), formName, &refused);
  if (refused) {
    ReportAccessDenied();
    return;
  }
  if (entry == nullptr) return;
  const bool claimed = !HoldsPrinter(self);
  if (claimed && BeginPrintJob() != noErr) return;
  LoadFormPrintSettings(entry + kFormListEntryBlock, language::FormEntryId(entry));
  IgnoreStatus(ValidatePrintRecordNow(JobPrintRecord()), "an unusable record prints nothing");
  if (self != nullptr) self->printSettingsChosen = 1;
  if (claimed) EndPrintJob();
}

}  // namespace reports
