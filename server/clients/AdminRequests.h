// The administration requests: the cache flush, the password questions, the
// users-and-groups change count, the log file, backups, the file probe, a
// structure resource's name, the database parameters, the external password
// plug-in's questions and the backup module's state.
//
// The ones that change what protects the data (the log file, a structure
// resource's name) need an administrator or design access; file names
// taken from a client are plain names inside the database's folders, never
// paths.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// What these requests need of the layers above: whether a shut-down is under way.
// app/AdminRequestServices.cpp installs it. Empty: never shutting down, so a backup may start.
struct AdminRequestHooks {
  // True while a confirmed shut-down waits for its end: no backup starts
  // then.
  bool (*serverShuttingDown)() = nullptr;
};
AdminRequestHooks& CurrentAdminRequestHooks();

// Answers of these requests.
enum : SInt16 {
  // A backup asked of a server without the backup module (112, 113, 197, 198).
  kNoBackupModuleError = unimpErr,
  // 112 and 113 while the server shuts down.
  kServerShuttingDownError = -9962,
  // 179, 180 and 182 without the external password plug-in, or when it
  // answers no.
  kPasswordPluginAnswerError = -5,
  // 172 with a selector the server does not know (the language's "bad
  // parameter" error).
  kUnknownParameterError = 48,
  // 133's answer when the name is taken.
  kFileNameTaken = -1,
};

// Who may ask for a backup (112, 113): the Designer and administrators;
// anyone else is answered -9991, and the first refusal of each connection is
// logged. A request while a backup is asked for or runs waits for it and
// answers its result; one within this setting's seconds of the end of the
// last backup answers that backup's result at once. Neither starts another.
inline constexpr const char* kBackupMinIntervalSetting = "backup-min-interval";
inline constexpr SInt32 kDefaultBackupMinIntervalSeconds = 60;
inline constexpr SInt32 kLongestBackupMinIntervalSeconds = 86400;
// Registers and reads the requests' settings (server start-up).
void LoadAdminRequestSettings();

// The longest password 73 compares, in characters.
inline constexpr SInt32 kCheckedPasswordCharacters = 15;

void ServeFlushCacheRequest();           // 38
void ServePasswordsInUseRequest();       // 72
void ServeCheckPasswordRequest();        // 73
void ServeUsersChangeCountRequest();     // 78
void ServeLogFileRequest();              // 111
void ServeBackupRequest();               // 112, 113
void ServeFileProbeRequest();            // 133
void ServeResourceNameRequest();         // 170
void ServeDatabaseParameterRequest();    // 172
void ServePasswordMessageRequest();      // 179
void ServeExternalGroupCheckRequest();   // 180
void ServeExternalDesignCheckRequest();  // 182
void ServeBackupSettingsRequest();       // 197
void ServeBackupStateRequest();          // 198

// Registers the handlers above with the dispatcher.
void InstallAdminRequests();

// The text 73 compares: at most `characters` characters of a
// length-prefixed text, never ending inside a double-byte character.
void CutPasswordText(ConstStr255Param text, SInt32 characters, Str255 out);

}  // namespace server
