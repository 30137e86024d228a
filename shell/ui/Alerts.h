// Alerts and confirmations: the modal helpers through which the program
// talks to the person at the server. Each names the form (or classic dialog)
// the desktop program ran and the message shown in its "mess0" variable.
//
// A server has nobody to answer, so every question goes to the platform's
// one answerer (platform/Responder.h): a test's script, or the daemon's
// policy. A confirmation is asked as one whose default may destroy data,
// since it usually guards something destructive: the policy cancels it,
// and a plain alert takes its OK. Nothing here ever waits for a person.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/Responder.h"
#include "platform/ui/Dialogs.h"

namespace shell {

// What the alerts need of the debugger: hiding the running process's debugger window before a modal
// alert. Installed nowhere yet: the headless server opens no debugger window
// (scripts/hooks-allowlist.txt). Empty: there is nothing to hide and the alert shows as it is.
struct AlertDebuggerHooks {
  void (*dismissDebugWindow)() = nullptr;
};
AlertDebuggerHooks& CurrentAlertDebuggerHooks();

// The items of the alert forms' buttons.
enum : SInt32 { kAlertOKItem = 1, kAlertCancelItem = 2 };

// ---- alerts run on their forms
// An alert, confirmation or request run on the application's form of its
// name: the message its "mess0" variable shows, the line of text of "Ent0"
// (requests), the replacement titles of its "bOK" and "bCancel" buttons,
// and the question its modal steps ask, which is the one asked without a
// form, so that scripts and the daemon's answers are the same either way
// (item 1 the accept button, item 2 the cancel button).
struct AlertFormRun {
  const char* formName = nullptr;
  std::string message;
  // Requests: in, the proposed text; out, the entered one when accepted.
  bool hasEntry = false;
  std::string entry;
  bool acceptTitleGiven = false;
  std::string acceptTitle;
  bool cancelTitleGiven = false;
  std::string cancelTitle;
  platform::Question question;
  // Out: the form ended accepted.
  bool accepted = false;
};
// The form dialog toolkit's runner, installed by app/FormsRuntimeServices.cpp.
// It answers false when it ran no form (none of that name, or the process
// may not run form dialogs). Empty, or false: the question is asked
// directly, as it always was.
struct AlertFormHooks {
  bool (*runAlertForm)(AlertFormRun* run) = nullptr;
};
AlertFormHooks& CurrentAlertFormHooks();
// Runs the alert on its form through the hook, else asks its question;
// true when accepted (for a request, run->entry then holds the answer's
// text, or the proposed text when the answer typed none).
bool AskThroughAlertForm(AlertFormRun* run);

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
// Tells that the current record of table `table` is used by another process
// (so it opens read-only): the "attention" alert with the record-locked
// error's text, the table number in the question's label for the log.
void ShowRecordLockedDialog(SInt16 table);
// The data file's code for a record another process holds.
inline constexpr OSErr kRecordLockedErrorCode = -9985;
// Closes the start-up splash window and hides the debugger window first.
void ShowStandardAlert(ConstStr255Param message);
// Runs 'DLOG' 999 until its item 1 (the Responder answers for the person),
// with the current port kept, then leaves -9996 in LastFileError and in
// the language's current error code.
void ShowStackOverflowAlert();
inline constexpr OSErr kStackOverflowError = -9996;
inline constexpr SInt16 kStackOverflowDialogID = 999;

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

// Makes the screen-size variant of 'DLOG' dialogID, centred on the main
// screen (CenteredDialogOrigin), shows it for the running process unless
// AppGlobals().skipNextDialogShow asks once to leave it hidden (the flag is
// cleared), and selects it. LastFileError is left as it was. Null when
// GetNewDialog fails.
DialogRef NewCenteredDialog(SInt16 dialogID, void* storage, WindowRef behind);
// A user item's drawing procedure: frames item 1 as a rounded rectangle
// (corners 16 x 16) 4 pixels outside it with a 3 x 3 black pen, clipped to
// the dialog's port. The port, pen and clip are left as they were.
void DrawDefaultButtonOutline(DialogRef dialog, DialogItemIndex item);
// The routine descriptor of proc, made on the first call into *cache and
// returned from there afterwards.
UserItemUPP GetCachedUserItemUPP(UserItemProcPtr proc, UserItemUPP* cache);

// A user item's drawing procedure: paints the item's rectangle with the
// grey pattern (a separator line of classic dialogs). Port and pen are left
// as they were.
void DrawGraySeparator(DialogRef dialog, DialogItemIndex item);

// The two user-item procedures of classic dialogs, made once at start-up
// (InstallDialogDrawingProcs) and kept for the program's life: the default
// button's outline and the grey separator. Null before.
struct DialogDrawingProcs {
  UserItemUPP defaultButtonOutline = nullptr;
  UserItemUPP graySeparator = nullptr;
};
const DialogDrawingProcs& CurrentDialogDrawingProcs();
// Makes both procedures; calling it again keeps those made.
void InstallDialogDrawingProcs();
// Disposes of both (tests).
void RemoveDialogDrawingProcs();

}  // namespace shell
