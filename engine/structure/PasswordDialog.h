// Log-in on the server: a process changes the user it works for. The
// password plug-in names the user when one is loaded; otherwise the password
// dialog asks for a name (typed, or chosen from a list of the users) and a
// password, and the security manager checks them.
//
// The dialog is a form dialog of the application ("PassBootList" with the
// users in the list "listpass", "PassBootNoList" with the text "username"),
// whose window the forms layer brings. What this file owns is the loop: each
// round runs the dialog until one of its objects reports ("bSave" tries the
// name and password at once, without closing) or it closes; an accepted
// dialog that gives no token beeps and stays open, with no limit on tries.
//
// Until the forms layer installs its window (PasswordDialogHooks), each
// round is one question to the Responder (platform/Responder.h): tests
// script the answers with PasswordDialogAnswer, and the daemon's policy
// cancels, as nobody can type a password for a daemon.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/Responder.h"

class VSecurityToken;

// The application's two password forms.
inline constexpr const char* kPasswordListForm = "PassBootList";
inline constexpr const char* kPasswordNameForm = "PassBootNoList";
// The button that tries the name and password without closing the dialog.
inline constexpr const char* kPasswordTryButton = "bSave";

// 'PRQ7' 0 bytes the log-in reads.
enum : SInt32 {
  kPrPasswordOptions = 3,  // bit 1 (0x02): users may change their password ("bChange")
  kPrNoUserList = 7,       // non-zero: the name is typed, there is no list
  kPrSortUserList = 70,    // non-zero: the list is sorted
};

// One item of "listpass": the text shown and the item's reference.
struct PasswordListItem {
  std::string name;
  SInt16 number = 0;  // the user number
};

// What the dialog shows when it opens.
struct PasswordDialogForm {
  bool listMode = true;
  std::vector<PasswordListItem> users;  // list mode: "listpass"
  std::string userName;                 // name mode: "username"
  bool nameEditable = true;
  bool focusOnPassword = false;      // a name was given: the cursor starts in "password"
  bool changeButtonVisible = false;  // "bChange"
};

// What one round of the dialog reports.
struct PasswordDialogEvent {
  std::string object;  // the object that reported ("bSave"); empty when the dialog closed
  bool closed = false;
  bool cancelled = false;
  SInt32 selected = 0;   // list mode: the selected item (from 1), 0 for none
  std::string userName;  // name mode: "username" as typed
  std::string password;  // "password" as typed
};

// The password dialog's window. app/PasswordPluginServices.cpp installs beep; runRound waits for
// the form and window layer. Empty: a round asks the Responder (AskPasswordDialogRound) and a beep
// is only logged.
struct PasswordDialogHooks {
  // Runs the dialog until its next object event or its closing.
  PasswordDialogEvent (*runRound)(const PasswordDialogForm& form) = nullptr;
  // The system beep of 8 ticks.
  void (*beep)() = nullptr;
};
PasswordDialogHooks& CurrentPasswordDialogHooks();

// A round as a Responder question (kind kModalDialog, source the form's
// name, texts the listed names or the given name). The answer's item: 1
// accepts, 2 cancels (also the default, so the daemon cancels), 3 is a
// click on "bSave". Its text: the name typed (list mode: the selected
// item's position, empty for none), a line feed, the password.
enum : SInt32 {
  kPasswordDialogAccept = 1,
  kPasswordDialogCancel = 2,
  kPasswordDialogTry = 3,
};
PasswordDialogEvent AskPasswordDialogRound(const PasswordDialogForm& form);
// The answer a script gives for one round (see above).
platform::Answer PasswordDialogAnswer(SInt32 item, const std::string& nameOrSelection,
                                      const std::string& password);

// The live users of the main table, then of the second, each with its
// number; sorted by the database's text order when 'PRQ7' 0 byte 70 is set.
void FillPasswordUserList(std::vector<PasswordListItem>* list);

// Runs the password dialog. name: the name to show (name mode), or null.
// Answers the token of the user who logged in (one reference for the
// caller), or null when the dialog was cancelled.
VSecurityToken* RunPasswordDialog(ConstStr255Param name, bool nameEditable, bool listMode);

// Changes the running process's user. With the password plug-in: its
// log-in request; when it answers 0 and names a user (not -1), that user's
// token becomes the process's; answers the plug-in's result. Otherwise the
// password dialog, in list mode unless 'PRQ7' 0 byte 7 is set: -128 when it
// is cancelled (the process keeps its token), else 0 with the new token.
[[nodiscard]] OSErr LogInUser();
