/*
 * Puts alerts, confirmations and notes to the user through platform::Ask, with texts passed in or
 * built from string lists. The functions that show something all go through the local Ask, which
 * cuts the text to 255 characters and turns the answer into a yes or no. Two further functions
 * choose a dialog's variant and its position for a given screen size.
 */
#include "shell/Alerts.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Responder.h"
#include "shell/ErrorReporting.h"

namespace shell {

namespace {

enum class AlertKind { kAlert, kConfirm, kNote };

std::string Text(ConstStr255Param p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// True when accepted (or, for an alert, closed with OK).
bool Ask(AlertKind kind, const char* form, std::string message) {
  if (message.size() > 255) message.resize(255);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = kind == AlertKind::kConfirm ? "confirm" : kind == AlertKind::kNote ? "note" : "alert";
  q.source = form;
  q.texts = {message};
  q.defaultItem = kAlertOKItem;
  // Only a confirmation gets a cancel item; it is also marked as destroying data, whatever its
  // text says.
  q.cancelItem = kind == AlertKind::kConfirm ? kAlertCancelItem : 0;
  q.destroysData = kind == AlertKind::kConfirm;
  return !platform::IsCancelAnswer(q, platform::Ask(q));
}

}  // namespace

void ShowAlert(ConstStr255Param message) { Ask(AlertKind::kAlert, "attention", Text(message)); }

bool ShowConfirmDialog(void* parent, ConstStr255Param message) {
  (void)parent;
  return Ask(AlertKind::kConfirm, "daccord", Text(message));
}

// For example, "%d of %s%%" with 3 and "x" gives "3 of x%". The argument's own type decides how it
// is written, not the letter, and a missing argument leaves nothing. Inserted text is not scanned
// for placeholders again.
std::string FormatAlertText(SInt16 list, SInt16 item, const std::vector<AlertArgument>& args) {
  Str255 pattern = {0};
  GetIndStringText(pattern, list, item);
  const std::string in = Text(pattern);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%' || i + 1 >= in.size()) {
      out += in[i];
      continue;
    }
    const char c = in[i + 1];
    if (c == '%') {
      out += '%';
    } else if (c == 's' || c == 'S' || c == 'd') {
      if (next < args.size()) {
        const AlertArgument& a = args[next];
        out += a.isNumber ? std::to_string(a.number) : a.text;
      }
      ++next;
    } else {
      // An unknown letter keeps its percent sign; the letter itself follows in the next pass.
      out += in[i];
      continue;
    }
    ++i;
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

bool ShowConfirmFromResource(void* parent, SInt16 list, SInt16 item,
                             const std::vector<AlertArgument>& args) {
  (void)parent;
  return Ask(AlertKind::kConfirm, "daccord", FormatAlertText(list, item, args));
}

bool AskAreYouSure(void* parent) {
  (void)parent;
  return Ask(AlertKind::kConfirm, "areyousur", "");
}

void ShowStandardAlert(ConstStr255Param message) {
  Ask(AlertKind::kNote, "StandardAlert", Text(message));
}

void ShowStackOverflowAlert() {
  Ask(AlertKind::kAlert, "DLOG 999", "stack overflow");
  LastFileError() = kStackOverflowError;
  LanguageErrorCode() = kStackOverflowError;
}

// Tries the larger variant first: 128 on a 1024 by 768 screen gives 6128 if that exists, else
// 5128, else 128. The bound on `id` is 26767, so that adding 6000 stays within SInt16.
SInt16 ChooseDialogVariant(SInt16 id, SInt32 screenWidth, SInt32 screenHeight,
                           const std::function<bool(SInt16)>& exists) {
  if (screenWidth >= 800 && screenHeight >= 600 && id <= 0x7FFF - 6000 && exists(SInt16(id + 6000)))
    return SInt16(id + 6000);
  if (id < 5000 && screenWidth >= 640 && screenHeight >= 480 && exists(SInt16(id + 5000)))
    return SInt16(id + 5000);
  return id;
}

// Leaves out 20 rows at the top and puts a third of the spare height above the dialog: 400 by 200
// on 800 by 600 gives left 200 and top 380 / 3 + 20 = 146.
void CenteredDialogOrigin(SInt32 screenWidth, SInt32 screenHeight, SInt32 width, SInt32 height,
                          SInt32* left, SInt32* top) {
  *left = (screenWidth - width) / 2;
  *top = (screenHeight - height - 20) / 3 + 20;
}

}  // namespace shell
