// The commands that stop a method to ask the person something: an alert
// with one button (41), a confirmation (162) and a request for a line of
// text (163). Each runs the application's dialog form of its kind ("runAlert",
// "doconfirm", "Ask2"), whose "mess0" variable shows the message; a server
// has nobody at the screen, so the form's question goes to the Responder
// (platform/Responder.h) with the message and the button titles as its
// texts.
//
// A confirmation or a request agrees on someone's behalf to what the method
// goes on to do, so both are asked as questions whose default destroys
// data: the daemon's policy cancels them (OK 0, an empty answer). An alert
// has one button, which the policy takes.
//
// While the process draws a list form's header the three raise error 79 and
// ask nothing.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The dialog forms and the lengths their texts are cut to.
inline constexpr const char* kAlertForm = "runAlert";
inline constexpr const char* kConfirmForm = "doconfirm";
inline constexpr const char* kRequestForm = "Ask2";
inline constexpr SInt16 kDialogMessageLength = 255;
inline constexpr SInt16 kRequestTextLength = 80;  // request message, answer, titles
// Raised while the process draws a list form's header.
inline constexpr SInt16 kErrNoDialogNow = 79;

// 41 (mode 1): the alert; OK unchanged. Mode 0 is the text output command
// sharing the routine's number group.
void Command41(CommandArgs* args, const CommandConstants& constants);
// 162: OK 0, then 1 when accepted.
void Command162(CommandArgs* args, const CommandConstants& constants);
// 163: the answer when accepted, else ""; OK 1 or 0.
void Command163(CommandArgs* args, const CommandConstants& constants);

// The request dialog behind 163 and the plug-in host's request entry: the
// message is shown cut to 80 characters, `answer` proposes at most 80
// characters and receives the answer (cut to 80, never splitting a
// double-byte character) when accepted; an empty or nil title keeps the
// form's. True when accepted; `answer` is unchanged when cancelled.
bool RunRequestDialog(ConstStr255Param message, Str255 answer, ConstStr255Param acceptTitle,
                      ConstStr255Param cancelTitle);

}  // namespace language::commands
