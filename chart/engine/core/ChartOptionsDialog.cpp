/*
 * Loads a form into a dialog and drives it pass by pass until the host ends it, then hands the
 * current port back. The constructor remembers the port before it asks the host for a dialog, so
 * Close restores it even when none was made. A dialog_ that is null marks a failed load, and the
 * variable calls and the run loop test it first. Close does its work once, called by hand or from
 * the destructor.
 */
#include "chart/engine/core/ChartOptionsDialog.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {
constexpr SInt32 kOptionsDialogStepLimit = 1000;
// Passes in a row that end on no object before the dialog counts as
// unanswered.
constexpr SInt32 kOptionsDialogUnansweredLimit = 3;
constexpr SInt32 kTitledDialogWindow = 5;
}  // namespace

ChartOptionsDialog::ChartOptionsDialog(const char* formName, SInt16 titleItem,
                                       const std::function<void(ChartDialogRef)>& beforeLoad)
    : ChartOptionsDialog(formName, titleItem, kTitledDialogWindow, true, beforeLoad) {}

ChartOptionsDialog::ChartOptionsDialog(const char* formName, SInt16 titleItem, SInt32 windowKind,
                                       bool pushContext,
                                       const std::function<void(ChartDialogRef)>& beforeLoad) {
  GetPort(&port_);
  form_ = formName != nullptr ? formName : "";
  ChartDialogRef made = ChartNewDialog();
  if (!made) return;
  if (beforeLoad) {
    void* context = nullptr;
    if (pushContext) ChartPushDialogContext(made, &context);
    beforeLoad(made);
    if (pushContext) ChartPopDialogContext(made, context);
  }
  Str255 title = {0};
  if (titleItem > 0) GetIndString(title, kChartDialogTitlesID, titleItem);
  // The form's own placement: an empty rectangle.
  const Rect placement{0, 0, 0, 0};
  dialog_ = ChartLoadDialogForm(formName, titleItem > 0 ? title : nullptr, &placement, 1,
                                windowKind, 0, made);
  // The form did not load, so the bare dialog has no other owner and is disposed of here.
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
  return RunWithFilter(nullptr, clicked);
}

bool ChartOptionsDialog::RunWithFilter(
    HostObjectEventProc filter, const std::function<void(ConstStr255Param clicked)>& clicked) {
  if (!dialog_) return false;
  SInt32 unanswered = 0;
  for (SInt32 step = 0; step < kOptionsDialogStepLimit; ++step) {
    Str255 name = {0};
    // Starts as cancelled, so a host that ends the dialog without writing an answer does not count
    // as accepted.
    UInt8 cancelled = 1;
    const Boolean done = filter != nullptr
                             ? ChartRunDialogWithFilter(dialog_, filter, name, &cancelled)
                             : ChartOpenDialogWindow(dialog_, name, &cancelled);
    if (done) {
      // A Pascal string: the length byte and that many characters, so a name of 2 characters
      // copies 3 bytes.
      std::memcpy(endedOn_, name, size_t(name[0]) + 1);
      return cancelled == 0;
    }
    if (name[0] == 0) {
      // Passes 1 and 2 without a name go round again; the third in a row gives up.
      if (++unanswered < kOptionsDialogUnansweredLimit) continue;
      platform::Logf(platform::LogLevel::kWarning,
                     "dialog \"%s\" ended as cancelled: no answer in %d passes", form_.c_str(),
                     int(unanswered));
      return false;
    }
    // A click counts as an answer, so the count starts over.
    unanswered = 0;
    if (clicked) clicked(name);
  }
  platform::Logf(platform::LogLevel::kWarning, "dialog \"%s\" ended as cancelled after %d passes",
                 form_.c_str(), int(kOptionsDialogStepLimit));
  return false;
}

void ChartOptionsDialog::Close() {
  // Without this guard the destructor would set the port a second time after an explicit Close,
  // perhaps over one made current since.
  if (closed_) return;
  closed_ = true;
  if (dialog_) ChartDisposeDialog(dialog_);
  dialog_ = nullptr;
  if (port_) SetPort(port_);
}
