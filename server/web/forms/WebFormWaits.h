// Waiting for a browser's answer: what a contextual session's process does
// between requests. It sleeps until a web process hands it a request (or its
// time-out passes, or the session is closed), does the work (runs a method,
// applies posted values, renders its form page into the connection's reply)
// and sleeps again; the web process sends the reply once the session sleeps.
//
// A session alternates between sleeping (asleep 1, busy 0) and working on
// one handed request (asleep 0, busy 1); the flags live in its WebSession
// record. A time-out ends the session with OK 0; a closed session ends with
// the language's abort code -1000.
//
// Posted values without a form (a method called from a page) go to process
// variables only: names without a separator are converted to the variable's
// type, other names have "." made "_"; the prefixed names of form pages
// ("Q7var", "Q7radio", "Q7field") mean nothing without a form and are
// ignored. The form pages themselves (rendering, posted answers with a form)
// are reached through WebFormHooks.
#pragma once

#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"
#include "server/web/forms/WebPostedForm.h"

namespace server {

struct WebSession;
struct WebTaskFields;

// The language's abort code, which a closed session leaves.
inline constexpr SInt16 kWebWaitAborted = -1000;

// Runs project method `method` with `count` parameters (`parameters` holds
// count + 1 values, $0 first; may be null): its code is loaded and called on
// the process's call chain.
void RunSessionProjectMethod(SInt16 method, SInt16 count, Handle parameters);
// Stores one posted value into a process variable (AssignFormVariable).
void AssignPostedValue(const std::string& name, const std::string& value);

// The form waits' calls to the methods and the form pages. runMethod and assignVariable default to
// the two functions above, which the form wait tests replace; renderFormPage is installed by
// server/web/forms/ui/SessionFormPages.cpp (InstallWebFormPages, called from app/),
// renderSelectionPage by server/web/forms/ui/SessionSelectionPage.cpp (InstallWebSelectionPage,
// called from app/). The two defaults are called without a check for empty; an empty form
// page member renders nothing.
struct WebFormHooks {
  // Runs a project method of the session (its parameters as above).
  void (*runMethod)(SInt16 method, SInt16 count, Handle parameters) = &RunSessionProjectMethod;
  // Stores one posted value into a process variable.
  void (*assignVariable)(const std::string& name, const std::string& value) = &AssignPostedValue;
  // The form pages: render the reply (head and page) of the shown form, or
  // of its display-selection page, into the buffer, which goes out as it is.
  // Null: nothing is rendered.
  void (*renderFormPage)(void* formContext, HandleBuffer* page) = nullptr;
  void (*renderSelectionPage)(void* formContext, HandleBuffer* page) = nullptr;
};
WebFormHooks& CurrentWebFormHooks();

// The session's command loop after its start: serves 1 and 11 (a method
// without parameters), 8 (with them), 9 (a page to show) and 10 (posted
// values, then a method). The form codes belong to the form loops, which
// wait in WaitWebFormAnswer while a form is shown (16 and 17 render its
// pages there, 3, 6, 14 and 15 are its answers); one that arrives while no
// form is shown is acknowledged and logged. Ends when the session ends.
void ServeSessionCommands(WebSession& session);

// One sleep of the running session: true when it is to end (closed,
// non-contextual, timed out: then OK 0 and any pending page dropped).
bool WaitForSessionRequest();
// `page` (may be null) becomes the pending page; in a session the process
// then waits until a web process has sent it (running the methods handed to
// it meanwhile) or the session ends.
void WaitWhilePagePending(Handle page);
// The wait of a process that shows `formContext`: renders its pages on
// request and runs handed methods until another command arrives (returned)
// or the session ends (0). Outside a session (a request without one) the
// wait ends at once with the language's abort code -1000; a dialog form
// (`dialogMode`) is first sent whole as the request's reply, unless a SOAP
// call is served, so that a dialog opened by a method called without a
// session still reaches the browser once.
SInt16 WaitWebFormAnswer(void* formContext, bool dialogMode = false);
// Runs the method handed with command 8, 10 or 11 (1 counts as 11).
void RunMethodForWebRequest(SInt16 command);

// A web process has the session render its form page (or selection page)
// into the reply and sends it; 0 without sending when the session ends.
SInt16 AskSessionForFormPage(WebTaskFields& web, WebSession& session, bool selection);

// Decodes a posted body and applies it: without a form (null) every name is
// a process variable (the prefixed names of form pages are ignored); with
// one the prefixed names, image clicks and the reserved words "cancel" and
// "accept" go to the form (WebPostedForm.h). A final CR LF, LF CR, CR or LF
// is dropped first.
void ApplyPostedFormValues(WebPostedForm* form, const HandleBuffer* body);

// Fills the sessions' command loop and form page request.
void InstallWebFormWaits();

}  // namespace server
