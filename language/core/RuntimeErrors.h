// Language runtime errors. A runtime error is a code left pending in
// LanguageErrorCode (shell/ErrorReporting.h): the interpreter stops the
// running method after the current line when it finds one, and the first
// error wins: while one is pending no later error replaces it and nothing
// more is asked.
//
// ReportRuntimeError is the one place the language raises such an error.
// When the process may interact and nothing else handles the error, it asks
// the Responder the runtime error dialog's question ("s_mess": the message,
// the offending line, and the buttons Trace, Edit and Continue). Trace and
// Continue clear the error (the method goes on with the next line, under
// trace after Trace); Edit and closing the dialog leave it pending. The
// daemon's policy closes it, so a server that nobody watches stops the
// method as it would without a dialog.
//
// A negative code (a system or engine error) is kept as 1000 + its
// magnitude: -108 becomes 1108.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace language {

struct MethodFrame;

// The string lists of the messages.
inline constexpr SInt16 kLanguageErrorTexts = 29;   // by the error's own number
inline constexpr SInt16 kSystemErrorTexts = 35;     // by a code's magnitude; "^": a table's name
inline constexpr SInt16 kSyntaxMessageTexts = 142;  // items 3, 4, 5: opening, closing, separator
inline constexpr SInt16 kExpectedItemTexts = 143;   // by the expected item's code

// The dialog's answers: its buttons by item, and its close box, which the
// daemon's policy takes.
enum RuntimeErrorItem : SInt32 {
  kRuntimeErrorTrace = 1,     // "bTrace"
  kRuntimeErrorEdit = 2,      // "bEdit"
  kRuntimeErrorContinue = 3,  // "bContinue"
  kRuntimeErrorClosed = 4,
};
inline constexpr const char* kRuntimeErrorForm = "s_mess";

// Records `code` and, when the dialog may show, asks what to do with it.
// `index` names the table whose name fills the first "^" of a system error's
// text (0 none); `line` is the offending line of tokenized code (nil none)
// and `position` the token to select in it (-1 none); `items` holds `count`
// codes of the items a syntax error expected (nil for other errors).
void ReportRuntimeError(SInt16 code, SInt16 index, Handle line, SInt16 position, const UInt8* items,
                        SInt16 count);
// The runtime error dialog for the running process's pending error, after
// a form window's event (the form window's error step): nothing when no
// error is pending, when ReportRuntimeError asked about this one where it
// was raised, or when the dialog may not show (the process may not
// interact, dialogs are suppressed, or one is up). While a stack overflow
// (-9996, kept as 10996 too) is shown the stack reserve is 4,000 bytes, and
// 0 again after. Answers whether the dialog was asked; the error stays
// pending either way (the caller decides what becomes of it).
bool ShowPendingError();
// The short form of argument and element checks: reports `code` on the
// current frame's line; outside any method frame it records nothing.
// Answers the code.
SInt16 RaiseArgumentError(SInt16 code);

// The message the dialog shows (at most 255 characters): the syntax message
// of the expected items when there are any, else the text of the code.
std::string RuntimeErrorMessage(SInt16 code, SInt16 index, const UInt8* items, SInt16 count);
// The offending line as "mess1" shows it: its text, and the characters of
// the token at `position` selected (start to end, -1 none); an empty
// selection is widened to one character.
struct ErrorLineText {
  std::string text;
  SInt32 start = -1;
  SInt32 end = -1;
};
ErrorLineText ShownErrorLine(Handle line, SInt16 position);
// The code as it is kept and shown: 1000 + the magnitude of a negative one.
SInt16 DisplayedErrorCode(SInt16 code);

// The text of a code as the interpreter keeps it in LanguageErrorCode and a
// client is told it: a language error's own text (1 to 999), a system or
// engine error's by its magnitude (a negative code, or 1000 + the
// magnitude), a table name's "^" shown as "?". Empty for the codes that stop
// a method on request and for a code the lists have no text for.
std::string LanguageErrorText(SInt16 kept);

// Where a line of a running method is, as the log names it: the kind of
// code and its name as the debugger shows it (from the level of the
// process's call chain that runs `frame`), the line's number and its text
// as the method's text reads (tokens to text, with the frame's default
// table); `line` may be nil. In the structure's character set.
//   project method "Name", line 3: $total:=$count+1
std::string MethodLineLocation(const MethodFrame* frame, SInt16 lineNumber, Handle line);

// The interpreter's log of runtime errors. Every method run calls
// BeginMethodErrorLog as it starts, and LogErrorOfLine after each line with
// the line it ran: a line that left a runtime error pending logs it (an
// error line: "runtime error N (its text) in " + the location), once per
// error, in the innermost method it stopped; the codes that stop a method on
// request are not logged.
void BeginMethodErrorLog();
void LogErrorOfLine(const MethodFrame* frame, SInt16 lineNumber, Handle line);

}  // namespace language
