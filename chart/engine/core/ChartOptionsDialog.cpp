#include "chart/engine/core/ChartOptionsDialog.h"

#include "platform/Resources.h"

namespace {
constexpr SInt32 kOptionsDialogStepLimit = 1000;
}  // namespace

ChartOptionsDialog::ChartOptionsDialog(const char* formName, SInt16 titleItem,
                                       const std::function<void(ChartDialogRef)>& beforeLoad) {
  GetPort(&port_);
  ChartDialogRef made = ChartNewDialog();
  if (!made) return;
  if (beforeLoad) {
    void* context = nullptr;
    ChartPushDialogContext(made, &context);
    beforeLoad(made);
    ChartPopDialogContext(made, context);
  }
  Str255 title = {0};
  GetIndString(title, kChartDialogTitlesID, titleItem);
  // The form's own placement: an empty rectangle.
  const Rect placement{0, 0, 0, 0};
  dialog_ = ChartLoadDialogForm(formName, title, &placement, 1, 5, 0, made);
  if (!dialog_) ChartDisposeDialog(made);
}

ChartOptionsDialog::~ChartOptionsDialog() { Close(); }

void ChartOptionsDialog::Enter() {
  if (dialog_) ChartEnterDialog(dialog_);
}

void ChartOptionsDialog::Leave() {
  if (dialog_) ChartLeaveDialog(dialog_);
}

void ChartOptionsDialog::SetLong(const char* name, SInt32 value) {
  if (dialog_) ChartSetDialogLong(dialog_, name, value);
}

SInt32 ChartOptionsDialog::GetLong(const char* name) {
  return dialog_ ? ChartGetDialogLong(dialog_, name) : 0;
}

void ChartOptionsDialog::SetEnabled(const char* name, bool enabled) {
  if (dialog_) ChartSetDialogVariableFlag(dialog_, name, enabled ? 1 : 0);
}

bool ChartOptionsDialog::Run(const std::function<void(ConstStr255Param clicked)>& clicked) {
  if (!dialog_) return false;
  for (SInt32 step = 0; step < kOptionsDialogStepLimit; ++step) {
    Str255 name = {0};
    UInt8 cancelled = 1;
    if (ChartOpenDialogWindow(dialog_, name, &cancelled)) return cancelled == 0;
    if (name[0] == 0) return false;
    if (clicked) clicked(name);
  }
  return false;
}

void ChartOptionsDialog::Close() {
  if (closed_) return;
  closed_ = true;
  if (dialog_) ChartDisposeDialog(dialog_);
  dialog_ = nullptr;
  if (port_) SetPort(port_);
}
