// The password plug-in: a site's "PassCode.ppc" (PasswordPluginBlock.h)
// that answers log-in and group membership in place of the database's own
// users and groups. Each opening or creation of a database loads it anew;
// closing the database or quitting closes it.
//
// Where it is looked for: the application's folder, then the trusted
// plug-in folder that the server setting "trusted-plugin-folder" names
// (refused, and logged, when it fails the trust check of shell/PluginTrust.h). Never beside the
// structure: whoever can write the database's folder would otherwise run
// code inside the server. A "PassCode.ppc" found there is logged as ignored,
// so that a refusal of a bound database can be explained.
//
// Binding: the first opening with a plug-in stores the low 16 bits of the
// identifier it reports in the structure's 'PWxx' 0; from then on the
// database opens only with a plug-in reporting the same low half.
#pragma once

#include <string>

#include "engine/structure/PasswordPluginBlock.h"
#include "platform/MacTypes.h"
#include "shell/PluginTrust.h"

// The structure's binding: int16, the low 16 bits of the plug-in's identifier.
constexpr ResType kPasswordPluginBindingType = 'PWxx';
constexpr SInt16 kPasswordPluginBindingId = 0;
// The plug-in's file name, and the server setting naming the trusted folder.
inline constexpr const char* kPasswordPluginFileName = "PassCode.ppc";
using shell::kTrustedPluginFolderSetting;

// Loads the plug-in for the database being opened (its structure the
// current pseudo-resource file) or created (newDatabase: no binding is read).
// Answers 0 with or without a plug-in; kErrPasswordPluginRefused when the
// database is bound and its plug-in is missing or reports another
// identifier; the plug-in's own error when it refuses to open. On any error
// nothing stays loaded. A plug-in loaded before is closed first.
[[nodiscard]] OSErr LoadPasswordPlugin(bool newDatabase);
// Sends the close request, then unloads the plug-in. Nothing when none is loaded.
void ClosePasswordPlugin();
// Whether a plug-in is in use: it answered its open request and its
// identifier was accepted.
bool PasswordPluginInUse();
// The folder the loaded plug-in came from (colon path); empty when none.
std::string PasswordPluginFolder();

// Sends one request to the loaded plug-in and answers its result; -1
// without a loaded plug-in (the open request goes only through the loader).
SInt16 SendPasswordPluginRequest(PasswordPluginBlock* block);

// The questions of the security layer, each one request; a result other
// than 0 answers no (false, 0, an empty entry).
// Whether `user` has all rights (is treated as the Designer).
bool ExternalHasAllRights(SInt16 user);
// Whether `user` belongs to the access group `group`.
bool ExternalIsMember(SInt16 user, SInt16 group);
// The number of named entries; 0 when the request fails.
SInt16 ExternalCountEntries();
// Entry `position` (from 1): its name (length-prefixed, name holds
// PASSWORD_PLUGIN_NAME_SIZE bytes) and number. False, with the name empty
// and the number 0, when the request fails.
bool ExternalGetUserName(SInt16 position, StringPtr name, SInt16* number);
// Log-in on the server: the plug-in's result, and in *user the user number
// it named (-1 for nobody).
SInt16 ExternalLogIn(SInt16* user);
// A client's opaque message: *reply receives the block as the plug-in
// answered it (reply length at second, bytes at secondData), to be handed to
// ExternalReleaseReply once the reply is sent. Answers the reply's error
// code; -1 without a loaded plug-in.
SInt16 ExternalClientMessage(const void* data, SInt16 length, PasswordPluginBlock* reply);
void ExternalReleaseReply(PasswordPluginBlock* reply);
// The questions in the plug-in's own results (0 success or yes, any other
// value no, as without a loaded plug-in): all rights, membership, entry
// `position` (into name and number, as ExternalGetUserName).
SInt16 PasswordPluginAllRights(SInt16 user);
SInt16 PasswordPluginMembership(SInt16 user, SInt16 group);
SInt16 PasswordPluginReadEntry(SInt16 position, Str255 name, SInt16* number);

// The external password plug-in, as the security layer asks it. Each default here is this file's
// own call into the loaded library, which answers as a database without a plug-in while none is
// loaded; tests put a stand-in plug-in in its place. Results are the plug-in's: 0 means success
// or yes.
struct PasswordPluginHooks {
  bool (*loaded)() = &PasswordPluginInUse;
  // Request 7: the user has every right.
  SInt16 (*allRights)(SInt16 userNumber) = &PasswordPluginAllRights;
  // Request 4: the user belongs to the access group.
  SInt16 (*membership)(SInt16 userNumber, SInt16 accessGroup) = &PasswordPluginMembership;
  // Request 5: the number of entries of its group list.
  SInt16 (*entryCount)() = &ExternalCountEntries;
  // Request 6: entry position (1-based) into name and number.
  SInt16 (*readEntry)(SInt16 position, Str255 name, SInt16* number) = &PasswordPluginReadEntry;
};
PasswordPluginHooks& CurrentPasswordPluginHooks();
// Whether a plug-in (or the stand-in a test put) is in use.
bool PasswordPluginLoaded();

namespace password_plugin {
// Forgets the plug-in (unloading it) without sending the close request.
void ResetForTests();
}  // namespace password_plugin
