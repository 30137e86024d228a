/*
 * Wraps one host form dialog so that its disposal and the return to the earlier port happen once.
 * The constructor remembers the port and loads the form; if either the dialog or the form fails,
 * dialog_ stays null and the calls between it and Close do nothing.
 */
#include "chart/engine/types2d/Chart2DOptionsDialog.h"

#include "platform/Resources.h"

namespace {
// A host that never ends the dialog must not keep the chart waiting: after
// this many steps the dialog counts as cancelled.
constexpr SInt32 kOptionsDialogStepLimit = 1000;
}  // namespace

Chart2DOptionsDialog::Chart2DOptionsDialog(const char* formName, SInt16 titleItem) {
  GetPort(&port_);
  ChartDialogRef made = ChartNewDialog();
  if (!made) return;
  Str255 title = {0};
  GetIndString(title, kChartDialogTitlesID, titleItem);
  // The form's own placement: an empty rectangle.
  const Rect placement{0, 0, 0, 0};
  dialog_ = ChartLoadDialogForm(formName, title, &placement, 1, 5, 0, made);
  // After a failed load dialog_ is null, so Close could not reach the new dialog; it is disposed
  // of here.
  if (!dialog_) ChartDisposeDialog(made);
}

Chart2DOptionsDialog::~Chart2DOptionsDialog() { Close(); }

void Chart2DOptionsDialog::Enter() {
  if (dialog_) ChartEnterDialog(dialog_);
}

void Chart2DOptionsDialog::Leave() {
  if (dialog_) ChartLeaveDialog(dialog_);
}

void Chart2DOptionsDialog::SetLong(const char* name, SInt32 value) {
  if (dialog_) ChartSetDialogLong(dialog_, name, value);
}

SInt32 Chart2DOptionsDialog::GetLong(const char* name) {
  return dialog_ ? ChartGetDialogLong(dialog_, name) : 0;
}

void Chart2DOptionsDialog::SetEnabled(const char* name, bool enabled) {
  if (dialog_) ChartSetDialogVariableFlag(dialog_, name, enabled ? 1 : 0);
}

bool Chart2DOptionsDialog::Run(const std::function<void(ConstStr255Param clicked)>& clicked) {
  if (!dialog_) return false;
  for (SInt32 step = 0; step < kOptionsDialogStepLimit; ++step) {
    Str255 name = {0};
    // Starts as cancelled, so a host that ends the dialog without writing the flag is not taken as
    // accepting.
    UInt8 cancelled = 1;
    if (ChartOpenDialogWindow(dialog_, name, &cancelled)) return cancelled == 0;
    if (clicked) clicked(name);
  }
  return false;
}

void Chart2DOptionsDialog::Close() {
  // Makes the destructor do nothing after an explicit Close, so the port is not set a second time.
  if (closed_) return;
  closed_ = true;
  if (dialog_) ChartDisposeDialog(dialog_);
  dialog_ = nullptr;
  if (port_) SetPort(port_);
}
