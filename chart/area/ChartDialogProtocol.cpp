/*
 * Runs a host form as a modal dialog and calls a hook object at fixed points: before loading,
 * after loading, after each step that leaves the dialog open, and on acceptance. The hooks and the
 * dialog sit in one slot during the run, because the event and preview routines the host calls
 * back receive no pointer to them. The other functions are called from those hooks: they apply an
 * accepted change to an area object, tie a popup of standard formats to a text, and tie an entry
 * to its automatic box.
 */
#include "chart/area/ChartDialogProtocol.h"

#include <cstring>

#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kChartAreaTextsID = 14512;
constexpr SInt16 kOwnFormatItem = 16;
// Appends to a text array.
constexpr SInt32 kAppendElement = 1000;

// The module's option dialogs; "ct_HLChoose" is titled by its caller.
constexpr ChartDialogForm kDialogForms[] = {
    {"ct_About", 0, false},          {"ct_AlignObjects", 16, true},  {"ct_3DView", 15, true},
    {"ct_Depth", 20, true},          {"ct_2DAxisCategory", 5, true}, {"ct_2DAxisValues", 6, true},
    {"ct_3DAxisCatSeries", 5, true}, {"ct_3DAxisValues", 7, true},   {"ct_GridLines", 5, true},
    {"ct_Titles", 5, true},          {"ct_Values", 35, true},        {"ct_Tips", 42, true},
    {"ct_TipsXY", 42, true},         {"ct_Legend", 26, true},        {"ct_ChartType", 18, true},
    {"ct_Preferences", 33, true},    {"ct_GraphCreation", 24, true}, {"ct_ChooseField", 36, true},
    {"ct_HLChoose", -1, true},       {"ct_HLPublish", 25, false},    {"ct_FieldFormat", 21, true},
    {"ct_FontSize", 22, true},       {"ct_LineWidth", 28, true},     {"ct_RoundCorners", 34, true},
    {"ct_MergeSelection", 29, true}, {"ct_SaveChanges", 0, true},    {"ct_AutoSaveError", 0, false},
};

// The hooks of the one dialog running now, for the routines the host
// calls back.
struct RunningDialog {
  // Null from the start of a run until the dialog is made; the event routine drops events while it
  // is null.
  ChartDialogRef dialog = nullptr;
  ChartDialogSteps* steps = nullptr;
};
RunningDialog gRunning;

// Puts the running dialog into the slot for the length of a run and takes
// the one before back afterwards, so a dialog opened from another's hook
// does not leave the slot pointing at a finished one.
class RunningScope {
 public:
  // saved_ is copied in the initializer list, before the body overwrites the slot.
  explicit RunningScope(ChartDialogSteps* steps) : saved_(gRunning) {
    gRunning = RunningDialog{nullptr, steps};
  }
  ~RunningScope() { gRunning = saved_; }
  // A copy would restore the slot a second time, at the wrong moment.
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  RunningDialog saved_;
};

// Equal length bytes come first, so memcmp stays within both strings; the comparison is exact,
// case included.
bool PStringEquals(ConstStr255Param a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace

const ChartDialogForm* ChartFindDialogForm(const char* form) {
  if (form == nullptr) return nullptr;
  for (const ChartDialogForm& row : kDialogForms)
    if (std::strcmp(row.form, form) == 0) return &row;
  return nullptr;
}

// Only 0 counts as untitled, so the row with -1, titled by its caller, is a titled window here.
SInt32 ChartDialogWindowKind(const ChartDialogForm& row) {
  return row.titleItem == 0 ? kChartDialogBoxWindow : kChartDialogTitledWindow;
}

// A title item of 0 or more from the hooks wins over the table: "ct_2DAxisValues" opens with 40
// when given 40, and with its row's 6 when given -1. A row's own -1 becomes 0, so without a
// caller's title that form opens as a box. A form of no row pushes the context.
bool ChartRunOptionDialog(ChartDialogSteps& steps) {
  const ChartDialogForm* row = ChartFindDialogForm(steps.Form());
  const SInt16 titleItem = steps.TitleItem() >= 0 ? steps.TitleItem()
                           : row != nullptr       ? SInt16(row->titleItem > 0 ? row->titleItem : 0)
                                                  : 0;
  const bool pushes = row == nullptr || row->pushesContext;
  const SInt32 kind = titleItem > 0 ? kChartDialogTitledWindow : kChartDialogBoxWindow;

  // Must stand before the dialog: its making callback already writes into the slot, and the slot
  // is then restored on every return, after the dialog is destroyed.
  RunningScope running(&steps);
  ChartOptionsDialog dialog(steps.Form(), titleItem, kind, pushes, [&steps](ChartDialogRef made) {
    gRunning.dialog = made;
    if (steps.HasPreview())
      ChartSetDialogAreaProc(made, kChartPreviewObject, ChartPreviewAreaRoutine);
    steps.BeforeLoad(made);
  });
  if (!dialog.Loaded()) return false;
  ChartDialogRef dlg = dialog.Dialog();
  gRunning.dialog = dlg;

  dialog.Enter();
  steps.AfterLoad(dlg);
  dialog.Leave();
  const auto afterStep = [&](ConstStr255Param clicked) {
    dialog.Enter();
    steps.AfterStep(dlg, clicked);
    dialog.Leave();
  };
  const bool accepted = steps.TakesEvents()
                            ? dialog.RunWithFilter(ChartDialogEventRoutine, afterStep)
                            : dialog.Run(afterStep);
  // Read before Close, while the dialog's variables still exist.
  if (accepted) steps.ReadBack(dlg);
  steps.Ended(dialog.EndedOn());
  dialog.Close();
  return accepted;
}

void ChartApplyDialogToObject(ChartArea* area, Handle object,
                              const std::function<void(ChartRecordHandle)>& write) {
  // The master pointer is checked too, as an emptied handle has nothing to change.
  if (area == nullptr || object == nullptr || *object == nullptr) return;
  MarkAreaDirty(area);
  ForgetUndo(area);
  MarkObjectChanged(area, object);
  // Objects of other kinds are still marked and redrawn, but `write` is not called for them.
  Handle data = ObjectKind(object) == kChartGraphObject ? ObjectData(object) : nullptr;
  if (write && data != nullptr && *data != nullptr) {
    // The saved state is put back rather than a plain unlock, so a handle that came in locked
    // stays locked.
    const SInt8 state = HGetState(data);
    HLock(data);
    write(reinterpret_cast<ChartRecordHandle>(data));
    HSetState(data, state);
  }
  // Invalidated on both sides of the refresh, so that the old and the new extent are both redrawn
  // if it changes.
  InvalidateObject(area, object);
  RefreshChartObject(area, object);
  InvalidateObject(area, object);
}

void ChartDialogEventRoutine(void*, EventRecord*, const unsigned char* objectName,
                             SInt16 eventCode) {
  switch (eventCode) {
    case kChartFormEventClick:
    case kChartFormEventListDoubleClick:
    case kChartFormEventDrop:
    case kChartFormEventValueChanged: break;
    default: return;
  }
  // A local copy keeps Enter, the hook and Leave on the same dialog, whatever the hook does to the
  // slot.
  const RunningDialog running = gRunning;
  if (running.dialog == nullptr || running.steps == nullptr || !running.steps->TakesEvents())
    return;
  Str255 name = {0};
  // The length byte plus at most 255 characters fits Str255 exactly; a null name becomes an empty
  // one.
  if (objectName != nullptr) std::memcpy(name, objectName, size_t(objectName[0]) + 1);
  ChartEnterDialog(running.dialog);
  running.steps->OnEvent(running.dialog, name, eventCode);
  ChartLeaveDialog(running.dialog);
  ChartInvalDialogObject(running.dialog, kChartPreviewObject);
}

void ChartPreviewAreaRoutine(void**, const unsigned char*, intptr_t hostValue,
                             HostAreaEvent* event) {
  if (event == nullptr) return;
  ChartDialogSteps* steps = gRunning.steps;
  // The form hands the area's rectangle as the host's value.
  Rect bounds{0, 0, 0, 0};
  if (hostValue != 0) bounds = *reinterpret_cast<const Rect*>(hostValue);
  if (event->what == kChartAreaEventUpdate && steps != nullptr && steps->HasPreview()) {
    // The hook may change pen and colours freely, since they are put back below.
    PenState pen;
    RGBColor fore;
    RGBColor back;
    GetPenState(&pen);
    GetForeColor(&fore);
    GetBackColor(&back);
    steps->DrawPreview(bounds);
    RGBBackColor(&back);
    RGBForeColor(&fore);
    SetPenState(&pen);
    return;
  }
  if (event->what == kChartAreaEventMouseDown && steps != nullptr && steps->HasPreview()) {
    steps->PreviewClick(bounds, Point{event->whereV, event->whereH});
    return;
  }
  event->message = kChartAreaEventNotHandled;
}

SInt32 ChartFormatPopupItem(ConstStr255Param stored) {
  SInt32 item = 1;
  if (stored == nullptr || stored[0] == 0) return item;
  // No break on a match, so of equal formats the last one decides. Item 3 of the list gives popup
  // item 4.
  for (SInt16 k = 1; k <= kChartStandardFormatCount; ++k) {
    Str255 format = {0};
    GetIndString(format, kChartFormatsStrId, k);
    if (PStringEquals(format, stored)) item = k + 1;
  }
  return item;
}

void ChartFillFormatPopup(ChartDialogRef dlg, const char* popupVar, const char* textVar,
                          ConstStr255Param stored) {
  ChartNewTextArray(dlg, popupVar);
  Str255 text = {0};
  GetIndString(text, kChartAreaTextsID, kOwnFormatItem);
  // The own-format entry goes in first, which puts standard format k at popup item k + 1.
  ChartSetArrayText(dlg, popupVar, kAppendElement, text);
  for (SInt16 k = 1; k <= kChartStandardFormatCount; ++k) {
    GetIndString(text, kChartFormatsStrId, k);
    ChartSetArrayText(dlg, popupVar, kAppendElement, text);
  }
  ChartSetDialogLong(dlg, popupVar, ChartFormatPopupItem(stored));
  static const UInt8 kEmpty[1] = {0};
  ChartSetDialogText(dlg, textVar, stored != nullptr ? stored : kEmpty);
}

void ChartFormatPopupChosen(ChartDialogRef dlg, const char* popupVar, const char* textVar) {
  const SInt32 item = ChartGetDialogLong(dlg, popupVar);
  Str255 text = {0};
  // Item 20 copies list item 19. Item 1 and values out of range leave the text empty.
  if (item > 1 && item <= kChartStandardFormatCount + 1)
    GetIndString(text, kChartFormatsStrId, SInt16(item - 1));
  ChartSetDialogText(dlg, textVar, text);
}

void ChartStoreFormatText(ChartArea* area, ChartDialogRef dlg, const char* textVar,
                          ChartRecordHandle chart, const ChartFormatTriple& triple) {
  Str255 text = {0};
  ChartGetDialogText(dlg, textVar, text);
  SetDisplayFormat(area, text, chart, triple);
}

bool ChartAutoValueTyped(ChartDialogRef dlg, ConstStr255Param clicked, const char* entryVar,
                         const char* checkVar) {
  if (clicked == nullptr || !ChartNameEquals(clicked, entryVar)) return false;
  ChartSetDialogLong(dlg, checkVar, 0);
  return true;
}

void ChartReadAutoValue(ChartDialogRef dlg, const char* entryVar, const char* checkVar,
                        double* value, bool* automatic) {
  // Either pointer may be null; the flag is reported in both states of the box.
  const bool isAutomatic = ChartGetDialogLong(dlg, checkVar) != 0;
  if (automatic != nullptr) *automatic = isAutomatic;
  if (!isAutomatic && value != nullptr) *value = ChartGetDialogReal(dlg, entryVar);
}
