// Alerts and confirmations: the modal helpers through which the program
// talks to the person at the server. Each names the form (or classic dialog)
// the desktop program ran and the message shown in its "mess0" variable.
//
// A server has nobody to answer, so every question goes to one answerer
// (AlertServices). Without one, the headless policy applies: the text is
// written to the log and the answer is the safe one at once: OK for a plain
// alert, cancel for every confirmation, since a confirmation may guard
// something destructive. Nothing here ever waits for a person.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace shell {

enum class AlertKind {
  kAlert,          // "attention": one OK button
  kConfirm,        // "daccord": accept or cancel
  kAreYouSure,     // "areyousur": the fixed question
  kStandardNote,   // the platform's note alert
  kStackOverflow,  // 'DLOG' 999
};

struct AlertRequest {
  AlertKind kind;
  const char* form;     // the form or dialog the desktop program ran
  std::string message;  // Mac Roman, at most 255 characters; empty for some
  void* parent;         // the parent window, when one was given
};

struct AlertServices {
  // Answers true for accept (or OK). Empty: the headless policy above.
  std::function<bool(const AlertRequest&)> answer;
};
AlertServices& CurrentAlertServices();

void ShowAlert(ConstStr255Param message);
// True when the confirmation was accepted.
bool ShowConfirmDialog(void* parent, ConstStr255Param message);

// One argument for a placeholder of a string-list item: %s and %S take text,
// %d a number; %% is a percent sign. Missing arguments leave the text empty.
struct AlertArgument {
  AlertArgument(const char* text) : text(text ? text : ""), isNumber(false) {}
  AlertArgument(const std::string& text) : text(text), isNumber(false) {}
  AlertArgument(SInt32 number) : number(number), isNumber(true) {}
  std::string text;
  SInt32 number = 0;
  bool isNumber;
};
// Item `item` of 'STR#' `list` with its placeholders filled (cut at 255
// characters).
std::string FormatAlertText(SInt16 list, SInt16 item, const std::vector<AlertArgument>& args);
bool ShowConfirmFromResource(void* parent, SInt16 list, SInt16 item,
                             const std::vector<AlertArgument>& args);
bool AskAreYouSure(void* parent);
void ShowStandardAlert(ConstStr255Param message);
// Shows the stack-overflow dialog, then leaves -9996 in LastFileError and in
// the language's current error code.
void ShowStackOverflowAlert();
inline constexpr OSErr kStackOverflowError = -9996;

// The id of the variant of dialog `id` for a screen of the given size: the
// id + 6,000 on a screen of at least 800 x 600, else (ids below 5,000) the
// id + 5,000 on at least 640 x 480, each only when `exists` says the
// application has it; else the id itself.
SInt16 ChooseDialogVariant(SInt16 id, SInt32 screenWidth, SInt32 screenHeight,
                           const std::function<bool(SInt16)>& exists);
// Where a centred dialog's top-left corner goes on the main screen: centred
// across, one third of the free height down below a 20-pixel menu bar.
void CenteredDialogOrigin(SInt32 screenWidth, SInt32 screenHeight, SInt32 width, SInt32 height,
                          SInt32* left, SInt32* top);

}  // namespace shell
