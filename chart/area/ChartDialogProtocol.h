// How every option dialog of the chart module runs: a form of the host,
// made, filled by name, run through the host's modal steps with the
// module's event routine, read back and applied. The module never builds a
// dialog window itself.
//
// The steps themselves are ChartOptionsDialog's (chart/engine/core), the
// one runner the chart types' own dialogs use too: ChartRunOptionDialog
// only adds what the area's dialogs need beside it (the event routine, the
// preview of "us1", the change of a chart object once accepted). Only one
// option dialog runs at a time, so the routines the host calls back find
// the running dialog's hooks in one module-wide slot.
//
// Headless, each modal step is one Responder question; the daemon's policy
// answers the form's default button with the values as loaded, so a dialog
// nobody answers hands back what it was given. Three passes in a row that
// end on no object (no answer came) end the dialog as cancelled, logged.
#pragma once

#include <functional>

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartRecord.h"
#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;
struct EventRecord;

// The form events the module's event routine reacts to; it ignores the
// others.
inline constexpr SInt16 kChartFormEventClick = 4;
inline constexpr SInt16 kChartFormEventListDoubleClick = 13;
inline constexpr SInt16 kChartFormEventDrop = 16;
inline constexpr SInt16 kChartFormEventValueChanged = 20;

// The preview object of a form, and the area events its routine sees.
inline constexpr char kChartPreviewObject[] = "us1";
inline constexpr UInt16 kChartAreaEventMouseDown = 1;
inline constexpr UInt16 kChartAreaEventUpdate = 6;
// Written into the event's message for an area event the preview leaves
// to the host.
inline constexpr UInt32 kChartAreaEventNotHandled = 102;

// The window kinds a chart form opens with: a movable modal dialog with a
// title bar, or a plain modal box for the untitled ones.
inline constexpr SInt32 kChartDialogTitledWindow = 5;
inline constexpr SInt32 kChartDialogBoxWindow = 1;

// One row of the module's table of option dialogs.
struct ChartDialogForm {
  const char* form;
  SInt16 titleItem;  // 'STR#' 14507 item; 0: untitled; -1: the caller's
  bool pushesContext;
};
// The row of `form` (names compared exactly), nil for a form of no row.
const ChartDialogForm* ChartFindDialogForm(const char* form);
// The window kind of a row: titled or a box.
SInt32 ChartDialogWindowKind(const ChartDialogForm& row);

// What one dialog does at each of its steps. Each dialog derives its own
// from this and overrides the steps it has; the base does nothing at any.
class ChartDialogSteps {
 public:
  explicit ChartDialogSteps(const char* form, SInt16 titleItem = -1)
      : form_(form), titleItem_(titleItem) {}
  virtual ~ChartDialogSteps() = default;
  ChartDialogSteps(const ChartDialogSteps&) = delete;
  ChartDialogSteps& operator=(const ChartDialogSteps&) = delete;

  const char* Form() const { return form_; }
  // The title item; -1 takes the table's.
  SInt16 TitleItem() const { return titleItem_; }

  // Variables that exist before the form is loaded, inside the dialog's
  // context.
  virtual void BeforeLoad(ChartDialogRef) {}
  // Values the form's own loading would overwrite, enable states,
  // visibility: run between Enter and Leave.
  virtual void AfterLoad(ChartDialogRef) {}
  // After each step that did not end the dialog, with the name it ended
  // on: run between Enter and Leave.
  virtual void AfterStep(ChartDialogRef, ConstStr255Param /*clicked*/) {}
  // True makes the steps run through ChartRunDialogWithFilter, so that
  // OnEvent sees a form event of one of the four codes above while a step
  // runs (between Enter and Leave; the preview is redrawn after it).
  virtual bool TakesEvents() const { return false; }
  virtual void OnEvent(ChartDialogRef, ConstStr255Param /*object*/, SInt16 /*code*/) {}
  // True gives the preview routine to "us1" before the form loads; it
  // draws through DrawPreview and hands mouse downs to PreviewClick.
  virtual bool HasPreview() const { return false; }
  virtual void DrawPreview(const Rect& /*bounds*/) {}
  virtual void PreviewClick(const Rect& /*bounds*/, Point /*where*/) {}
  // Reads the variables back once the dialog was accepted.
  virtual void ReadBack(ChartDialogRef) {}
  // The object that ended the dialog, accepted or not (empty when it
  // could not be loaded or nobody answered).
  virtual void Ended(ConstStr255Param /*object*/) {}

 private:
  const char* form_;
  SInt16 titleItem_;
};

// Runs the dialog through its steps, from saving the port to restoring it.
// True when it was accepted (and ReadBack ran); false when cancelled, when
// it could not be made or loaded, or when nobody answered.
bool ChartRunOptionDialog(ChartDialogSteps& steps);

// The change that follows an accepted dialog of a chart object: the area
// dirty, the last action no longer undoable, the object marked changed,
// `write` applied to the chart record under its handle's lock, the object
// refreshed from its chart and drawn again.
void ChartApplyDialogToObject(ChartArea* area, Handle object,
                              const std::function<void(ChartRecordHandle)>& write);

// The event routine handed to ChartRunDialogWithFilter: hands the four
// codes to the running dialog's OnEvent and ignores the rest.
void ChartDialogEventRoutine(void* hostDialog, EventRecord* event, const unsigned char* objectName,
                             SInt16 eventCode);
// The area routine of "us1" (the host's value is the address of the area's
// rectangle): draws the preview on an update (the pen and
// colours kept), hands a mouse down to PreviewClick, and answers
// kChartAreaEventNotHandled to everything else.
void ChartPreviewAreaRoutine(void** privateData, const unsigned char* areaName, intptr_t hostValue,
                             HostAreaEvent* event);

// ---- Label-format popups ('STR#' 14511, one popup and one text each)

// The popup item that shows `stored`: k + 1 for the last item k of the
// standard formats equal to it, 1 (a format of one's own) otherwise.
SInt32 ChartFormatPopupItem(ConstStr255Param stored);
// Fills the popup (the own-format entry, then the 29 standard formats),
// selects the stored text's item and puts the text into `textVar`.
void ChartFillFormatPopup(ChartDialogRef dlg, const char* popupVar, const char* textVar,
                          ConstStr255Param stored);
// After the popup was chosen: item 1 empties the text, any other copies
// the chosen format into it.
void ChartFormatPopupChosen(ChartDialogRef dlg, const char* popupVar, const char* textVar);
// Stores the text variable's text as the chart's format at `triple` (the
// date and time codes from the standard formats, an empty text disposing
// of the stored one).
void ChartStoreFormatText(ChartArea* area, ChartDialogRef dlg, const char* textVar,
                          ChartRecordHandle chart, const ChartFormatTriple& triple);

// ---- Automatic-value pairs (an entry and its "automatic" check box)

// After a step: when it ended on the entry, the check box is cleared.
// True when it did.
bool ChartAutoValueTyped(ChartDialogRef dlg, ConstStr255Param clicked, const char* entryVar,
                         const char* checkVar);
// On accept: the automatic flag from the check box, and the entry's value
// into *value only when the box is off (*value unchanged otherwise).
void ChartReadAutoValue(ChartDialogRef dlg, const char* entryVar, const char* checkVar,
                        double* value, bool* automatic);
