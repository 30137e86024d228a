// The small commands the dispatcher carries out in place of a routine: most
// read one parameter or a program-wide or per-process value and answer it, or
// set one such value. They run where a routine would, between the debug log's
// lines and before the dispatcher's error hand-over and yield.
//
// A number answered is a longint when the result value is already a longint,
// else a real. A parameter taken as an integer is a longint's 32-bit value,
// any other value rounded.
//
// The commands whose owners are not built act through seams whose empty
// members answer "not available" in the commands' own terms.
#pragma once

#include "platform/MacTypes.h"

namespace language {

struct CommandArgs;

// True for the numbers carried out here.
bool IsInlineCommand(SInt16 number);
// Carries out the inline command args->number.
void RunInlineCommand(CommandArgs* args);

// Objects handed to methods as numbers (a hierarchical list, for one) are
// named by 32-bit ids from this registry, never by their address: a method
// can only name what was registered and is still live. Ids start at 1; 0 is
// none.
SInt32 RegisterObjectId(void* object);
void* ObjectForId(SInt32 id);  // null when not live
void ReleaseObjectId(SInt32 id);

// The data forks the document commands opened for methods. 267 closes only
// one of these (still open on the file it was opened on), so a number a
// method makes up never closes a file the program holds itself.
void RememberDocumentFork(SInt16 reference);
bool IsDocumentFork(SInt16 reference);

// Whether the current user belongs to the group by the structure's users
// and groups.
bool CurrentUserInGroup(SInt16 group);

// The owners of inline commands above the language core: app/WebServerServices.cpp and
// app/WebPagesServices.cpp the web server's, app/NetworkServices.cpp the SSL bundle's,
// app/XmlStreamServices.cpp the XML close, app/DispatcherServices.cpp and
// app/LanguageCommandServices.cpp the semaphores, beep and tool bar,
// language/commands/UserCommands.cpp the users', server/services/soap/SoapServer.cpp the SOAP flag;
// userBelongsToGroup defaults to CurrentUserInGroup. An empty member does what its comment says
// (mostly nothing, 0 or false); app/FormsRuntimeServices.cpp the running form's, the
// other form members wait for the forms.
struct InlineCommandHooks {
  // 617: starts the web server; empty: it cannot start (false).
  bool (*startWebServer)(SInt16 mode) = nullptr;
  // 618: empty: nothing.
  void (*stopWebServer)() = nullptr;
  // 634: sets the running process's web folder from a path (a new handle the
  // command frees); 0 or the error, reported with 104. Empty: nothing.
  OSErr (*setProcessWebFolder)(Handle path) = nullptr;
  // 688 to 691: the SSL bundle's operation; empty: no bundle is loaded.
  bool (*sslBundleLoaded)() = nullptr;
  void (*sslBundleCommand)(CommandArgs* args) = nullptr;
  // 375 and 621: makes a hierarchical list and answers its reference (the
  // id the list registered when it was made; empty or out of memory: 0),
  // and answers whether a reference names a live list. Both deal in
  // references alone, so no number a method gives is read as an address.
  // app/FormsRuntimeServices.cpp installs them.
  SInt32 (*newHierarchicalList)() = nullptr;
  bool (*hierarchicalListValid)(SInt32 reference) = nullptr;
  // 267: the XML close routine; true when it took the reference.
  bool (*xmlClose)(SInt32 reference) = nullptr;
  // 269, 270, 250, 251, 389, 390: the running form; empty: none runs.
  // app/FormsRuntimeServices.cpp installs it with the two below, which act
  // on the form it answered: 269 and 270 end it cancelled or accepted (as
  // its Cancel and OK buttons do, without the mandatory tests), 250 and 251
  // ask for its first or last page after the event. Empty: nothing.
  void* (*runningForm)() = nullptr;
  void (*endRunningForm)(void* form, bool accepted) = nullptr;
  void (*requestRunningFormPage)(void* form, bool lastPage) = nullptr;
  // 270: a running record-list display takes an accept request; empty:
  // none runs (false).
  bool (*acceptRecordListDisplay)() = nullptr;
  // 275: the page of the print job in progress; empty: 0.
  SInt32 (*printPageNumber)() = nullptr;
  // 849: the users and groups exported into a handle; empty: refused.
  bool (*currentUserIsAdmin)() = nullptr;
  OSErr (*exportUsersAndGroups)(Handle into) = nullptr;
  // 182: the running process's user's name; empty: "".
  void (*currentUserName)(Str255 name) = nullptr;
  // 826: the database's default user; empty: 0.
  SInt32 (*defaultUser)() = nullptr;
  // 616: whether a user or group id exists; empty: none exists.
  bool (*isValidUserId)(SInt32 id) = nullptr;
  // 144: releases the named semaphore the process holds; empty: nothing.
  void (*releaseSemaphore)(ConstStr255Param name) = nullptr;
  // 62: group membership of the current user for operator 2062.
  bool (*userBelongsToGroup)(SInt16 group) = &CurrentUserInGroup;
  // 151 and 440: the system beep and the menu bar's height; empty: no beep,
  // no menu bar.
  void (*beep)(SInt16 duration) = nullptr;
  SInt16 (*menuBarHeight)() = nullptr;
  // 433 and 434: shows and closes the application's tool bar window; 452
  // (outside a web process): drags the window under the mouse. Empty:
  // nothing.
  void (*showToolBar)() = nullptr;
  void (*closeToolBar)() = nullptr;
  void (*dragWindowUnderMouse)() = nullptr;
  // 783: whether the running process is serving a SOAP request; empty:
  // false.
  bool (*servingSoapRequest)() = nullptr;
};
InlineCommandHooks& InlineCommandSeams();

// The web time-out of processes that set none of their own, in ticks.
SInt32& DefaultWebTimeOut();

void ResetInlineCommandsForTests();

}  // namespace language
