#include "server/clients/AdminRequests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VHandleStream.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/AppFolders.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The structure resource type whose change 170 announces to the other
// client machines (the names list), and its id.
constexpr ResType kAdminNamesNoticeType = 'NAM#';
constexpr SInt16 kAdminNamesNoticeId = 128;
constexpr UInt8 kAdminResourceChangedKind = 1;

// Layouts of the bodies.
constexpr SInt32 kAdminPasswordFieldBytes = 16;  // 73: text at 0, user at 16
constexpr SInt32 kAdminProbeNameBytes = 32;      // 133: name at 0, type at 34, creator at 38
constexpr SInt32 kAdminProbeTypeOffset = 34;
constexpr SInt32 kAdminResourceNameBytes = 32;  // 170: type, id, name at 6

// Selectors of 172 that name a table.
bool AdminSelectorNamesTable(SInt32 selector) {
  return selector == 1 || selector == 2 || selector == 3 || selector == 5 || selector == 31;
}

void AdminAnswerInt16(SInt16 value) {
  UInt8 answer[2];
  platform::WriteBE16(answer, UInt16(value));
  SendClientReply(answer, sizeof answer, noErr);
}

void AdminAnswerInt32(SInt32 value, SInt16 error = noErr) {
  UInt8 answer[4];
  platform::WriteBE32(answer, UInt32(value));
  SendClientReply(answer, sizeof answer, error);
}

// A plain file name: one component, no folder separator of either form, not
// a reference to a folder itself, nothing the file layer would cut short.
bool AdminIsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string(":/\0", 3)) == std::string::npos;
}

std::string AdminNameOf(const unsigned char* pascal) {
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Waits a tick, letting the other processes run; false once the client has
// gone or the process is asked to stop.
bool AdminWaitATick() {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), 1);
  shell::YieldProcess();
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->connectionLost == 0 && self->abortRequested == 0;
}

}  // namespace

AdminRequestHooks& CurrentAdminRequestHooks() {
  static AdminRequestHooks hooks;
  return hooks;
}

void CutPasswordText(ConstStr255Param text, SInt32 characters, Str255 out) {
  SInt32 length = std::min<SInt32>(text[0], characters);
  // A cut after the first byte of a double-byte character drops that byte.
  if (length > 0 && length < text[0] &&
      CharacterByteType(text + 1, SInt16(length - 1), GetSystemScript()) == smFirstByte)
    --length;
  out[0] = UInt8(length);
  std::memcpy(out + 1, text + 1, size_t(length));
}

// ---- 38: flush the cache now ----

void ServeFlushCacheRequest() {
  // While a backup holds record writes, the flush waits for it to end.
  if (!TransactionGates().recordWritesHeld) {
    IgnoreError(RequestCacheFlush(0), "waking the flush process has no failure of its own");
    shell::YieldProcess();
  }
  SendClientReply(nullptr, 0, noErr);
}

// ---- 72, 73, 78: passwords and the users-and-groups change count ----

void ServePasswordsInUseRequest() {
  if (PasswordsOff()) {
    SendClientReply(nullptr, 0, noErr);
    return;
  }
  AdminAnswerInt16(1);
}

void ServeCheckPasswordRequest() {
  RequestBodyReader body;
  unsigned char field[kAdminPasswordFieldBytes];
  SInt16 user = 0;
  if (!body.ReadPascalField(field, kAdminPasswordFieldBytes) || !body.ReadInt16(&user)) {
    RefuseShortBody();
    return;
  }
  Str255 password{};
  CutPasswordText(field, kCheckedPasswordCharacters, password);
  // Each check counts against its address and the user it names, as a
  // log-in does, so this request is no way around the log-in's wait; but
  // its answers are not failed log-ins and slow no one's log-in.
  const std::string key = PasswordCheckKey(user);
  WaitBeforePasswordCheck(key);
  const bool matches =
      CheckUserPassword(user, password, false) || CheckUserPassword(user, password, true);
  if (!matches) {
    NoteFailedPasswordCheck(key);
    SendClientReply(nullptr, 0, noErr);
    return;
  }
  NotePasswordCheckPassed(key);
  AdminAnswerInt16(1);
}

// The lists' change stamp: every change a client makes moves it by one.
void ServeUsersChangeCountRequest() { AdminAnswerInt32(UsersAndGroups().changeStamp); }

// ---- 111: a new log file or none ----

void ServeLogFileRequest() {
  // The log protects the data: only an administrator switches it.
  if (!CurrentUserIsAdmin()) {
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return;
  }
  RequestBodyReader body;
  UInt8 length = 0;
  std::string name;
  if (!body.ReadUInt8(&length) || !body.Has(length)) {
    RefuseShortBody();
    return;
  }
  name.assign(reinterpret_cast<const char*>(body.Data()) + 1, length);
  OSErr err = noErr;
  if (name.empty()) {
    err = CloseLogFile();
  } else if (!AdminIsPlainFileName(name)) {
    SendClientReply(nullptr, 0, bdNamErr);
    return;
  } else {
    IgnoreError(SelectNewLogFile(name), "its result is left in LastFileError");
    err = LastFileError();
  }
  SignalServerActivity(0);
  SendClientReply(nullptr, 0, err);
}

// ---- 112, 113: back up now ----

namespace {

struct AdminRequestSettings {
  SInt32 backupMinIntervalSeconds = kDefaultBackupMinIntervalSeconds;
  // One log line per connection for its refused backups.
  OncePerConnection backupRefusalLogged;
};
AdminRequestSettings& AdminSettings() {
  static AdminRequestSettings settings;
  return settings;
}

void AdminLogBackupRefusal() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || !AdminSettings().backupRefusalLogged.First(*self)) return;
  platform::Logf(platform::LogLevel::kWarning,
                 "process %d (user %d) may not start a backup: only the Designer and "
                 "administrators may; further refusals of this connection are not logged",
                 int(self->slot), int(GetCurrentUserID()));
}

// Whether the last backup ended less than the setting's seconds ago.
bool AdminBackupEndedRecently() {
  const SInt32 seconds = AdminSettings().backupMinIntervalSeconds;
  UInt32 end = 0;
  if (seconds <= 0 || Backup().lastBackupEnd == nullptr || !Backup().lastBackupEnd(&end))
    return false;
  return UInt32(TickCount() - end) < UInt32(seconds) * 60;
}

}  // namespace

void LoadAdminRequestSettings() {
  shell::RegisterServerSettingKey(
      kBackupMinIntervalSetting,
      "seconds after a backup during which a client's backup request answers that backup's "
      "result instead of starting another (60)");
  AdminSettings().backupMinIntervalSeconds = kDefaultBackupMinIntervalSeconds;
  std::string text;
  if (!shell::GetServerSetting(kBackupMinIntervalSetting, &text)) return;
  char* end = nullptr;
  const long seconds = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || seconds < 0 || seconds > kLongestBackupMinIntervalSeconds)
    platform::Logf(platform::LogLevel::kError,
                   "%s: \"%s\" is no count of seconds (0 to %d); %d is kept",
                   kBackupMinIntervalSetting, text.c_str(), int(kLongestBackupMinIntervalSeconds),
                   int(kDefaultBackupMinIntervalSeconds));
  else
    AdminSettings().backupMinIntervalSeconds = SInt32(seconds);
}

void ServeBackupRequest() {
  // A backup holds every other client's writes while it runs and its set
  // pushes the oldest one out: the Designer's or an administrator's to ask.
  if (!CurrentUserIsAdmin()) {
    AdminLogBackupRefusal();
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return;
  }
  const AdminRequestHooks& hooks = CurrentAdminRequestHooks();
  if (hooks.serverShuttingDown != nullptr && hooks.serverShuttingDown()) {
    SendClientReply(nullptr, 0, kServerShuttingDownError);
    return;
  }
  BackupHooks& backup = Backup();
  if (!BackupModulePresent()) {
    SendClientReply(nullptr, 0, kNoBackupModuleError);
    return;
  }
  // One backup answers every request that comes while it is asked for or
  // runs, and those that come soon after its end.
  const bool underWay =
      BackupRunning() || (backup.requestPending != nullptr && backup.requestPending());
  if (!underWay && AdminBackupEndedRecently()) {
    SendClientReply(nullptr, 0, SInt16(backup.lastResult != nullptr ? -backup.lastResult() : 0));
    return;
  }
  if (!underWay) {
    if (backup.clearResult != nullptr) backup.clearResult();
    backup.requestBackupNow();
    // The flush process starts the backup it was asked for.
    IgnoreError(RequestCacheFlush(0), "waking the flush process has no failure of its own");
  }
  bool waiting = true;
  while (waiting && !BackupRunning() &&
         (backup.requestPending == nullptr || backup.requestPending()))
    waiting = AdminWaitATick();
  while (waiting && (BackupRunning() || TransactionGates().recordWritesHeld))
    waiting = AdminWaitATick();
  const SInt16 result = backup.lastResult != nullptr ? backup.lastResult() : 0;
  SendClientReply(nullptr, 0, SInt16(-result));
}

// ---- 133: is a file name free in the database's folder ----

void ServeFileProbeRequest() {
  RequestBodyReader body;
  unsigned char field[kAdminProbeNameBytes];
  UInt32 fileType = 0, creator = 0;
  if (!body.ReadPascalField(field, kAdminProbeNameBytes) || !body.Seek(kAdminProbeTypeOffset) ||
      !body.ReadUInt32(&fileType) || !body.ReadUInt32(&creator)) {
    RefuseShortBody();
    return;
  }
  const std::string name = AdminNameOf(field);
  if (!AdminIsPlainFileName(name)) {
    SendClientReply(nullptr, 0, bdNamErr);
    return;
  }
  const FSRef folder = shell::AppFolderPlace(shell::kAppFolderStructure);
  FSRef file;
  OSErr err = folder.posixPath.empty() ? OSErr(dirNFErr) : FSMakeChildRef(folder, name, &file);
  if (err == noErr) err = FSRefExists(file);
  if (err == noErr) {
    SendClientReply(nullptr, 0, kFileNameTaken);
    return;
  }
  if (err == fnfErr) {
    // The name is free when a file of that name can be made there; the
    // probe leaves nothing behind.
    err = FSCreateFile(file, creator, fileType);
    if (err == noErr) {
      IgnoreError(FSDeleteObject(file), "a probe file that stays is only a free name lost");
    } else if (err == dupFNErr) {
      err = kFileNameTaken;
    }
  }
  SendClientReply(nullptr, 0, err);
}

// ---- 170: a structure resource's name ----

void ServeResourceNameRequest() {
  // A log-in got the request here; renaming a part of the structure also
  // needs design access.
  if (!CurrentUserHasDesignAccess()) {
    SendClientReply(nullptr, 0, kErrAccessRefused);
    return;
  }
  RequestBodyReader body;
  UInt32 type = 0;
  SInt16 id = 0;
  unsigned char name[kAdminResourceNameBytes];
  if (!body.ReadUInt32(&type) || !body.ReadInt16(&id) ||
      !body.ReadPascalField(name, kAdminResourceNameBytes)) {
    RefuseShortBody();
    return;
  }
  SetPseudoResourceName(ResType(type), id, name);
  const OSErr err = PseudoResError();
  if (err == noErr) {
    // The other machines reload the names they show; the caller's own
    // group made the change and needs no notice.
    const SInt16 own = FindClientGroupOfProcess(shell::GetCurrentProcessNumber());
    const SInt16 fileRef = StructureFileRef();
    for (SInt16 group = 2; group <= CountClientGroups(); ++group)
      if (group != own)
        NotifyClientGroup(group, kAdminNamesNoticeType, kAdminNamesNoticeId, fileRef,
                          kAdminResourceChangedKind);
  }
  SendClientReply(nullptr, 0, err);
}

// ---- 172: get or set a database parameter ----

void ServeDatabaseParameterRequest() {
  RequestBodyReader body;
  UInt8 set = 0, unused = 0;
  SInt16 table = 0;
  SInt32 selector = 0, value = 0;
  if (!body.ReadUInt8(&set) || !body.ReadUInt8(&unused) || !body.ReadInt16(&table) ||
      !body.ReadInt32(&selector) || !body.ReadInt32(&value)) {
    RefuseShortBody();
    return;
  }
  if (AdminSelectorNamesTable(selector) && (table < 1 || table > OpenTableStructures().Count())) {
    SendClientReply(nullptr, 0, kErrTableOutOfRange);
    return;
  }
  UInt8 unsupported = 0;
  Str255 text{};
  const SInt32 before = GetSetDatabaseParameter(table, selector, set, value, &unsupported, text);
  if (unsupported && shell::LanguageErrorCode() == 0)
    shell::LanguageErrorCode() = kUnknownParameterError;
  if (shell::LanguageErrorCode() != 0) {
    SendClientReply(nullptr, 0, shell::LanguageErrorCode());
    return;
  }
  AdminAnswerInt32(before);
}

// ---- 179, 180, 182: the external password plug-in ----

void ServePasswordMessageRequest() {
  const RequestBodyReader body;
  if (body.Length() == 0 || !PasswordPluginLoaded()) {
    SendClientReply(nullptr, 0, kPasswordPluginAnswerError);
    return;
  }
  // The plug-in's block counts the message in 16 bits.
  const SInt16 length = SInt16(std::min<SInt32>(body.Length(), 0x7FFF));
  PasswordPluginBlock reply{};
  const SInt16 result = ExternalClientMessage(body.Data(), length, &reply);
  const SInt32 answered = reply.secondData != nullptr && reply.second > 0 ? reply.second : 0;
  SendClientReply(answered > 0 ? reply.secondData : nullptr, answered, result);
  ExternalReleaseReply(&reply);
}

void ServeExternalGroupCheckRequest() {
  RequestBodyReader body;
  SInt16 group = 0;
  if (!body.ReadInt16(&group)) {
    RefuseShortBody();
    return;
  }
  const bool yes = PasswordPluginLoaded() && ExternalIsMember(GetCurrentUserID(), group);
  SendClientReply(nullptr, 0, yes ? OSErr(noErr) : OSErr(kPasswordPluginAnswerError));
}

void ServeExternalDesignCheckRequest() {
  RequestBodyReader body;
  SInt16 value = 0;
  if (!body.ReadInt16(&value)) {
    RefuseShortBody();
    return;
  }
  const bool yes = PasswordPluginLoaded() && ExternalHasAllRights(value);
  SendClientReply(nullptr, 0, yes ? OSErr(noErr) : OSErr(kPasswordPluginAnswerError));
}

// ---- 198: the backup module's settings and state ----

namespace {

// Answers bytes the backup module writes least significant byte first:
// the settings record (197), or its settings and state objects (198); or
// that there is no module.
void AdminServeBackupBytes(bool objects) {
  const BackupHooks& backup = Backup();
  if (!BackupModulePresent() ||
      (objects ? backup.writeSettings == nullptr || backup.writeState == nullptr
               : backup.writeSettingsRecord == nullptr)) {
    SendClientReply(nullptr, 0, kNoBackupModuleError);
    return;
  }
  // The stream's block comes from the framework's memory manager, which
  // also reads and frees it.
  VMemoryMgr* memory = Framework().memoryMgr;
  if (memory == nullptr) {
    SendClientReply(nullptr, 0, memFullErr);
    return;
  }
  Handle bytes = nullptr;
  OSErr err = noErr;
  {
    VHandleStream stream(&bytes);
    // Little-endian whatever the host: peers read it so.
    stream.SetByteOrder(VStream::kLittleEndian, -3);
    if (stream.DoOpenWriting() != kStreamNoError) err = memFullErr;
    if (err == noErr)
      err = objects ? backup.writeSettings(&stream) : backup.writeSettingsRecord(&stream);
    if (err == noErr && objects) err = backup.writeState(&stream);
    if (err == noErr && stream.GetError() != kStreamNoError) err = memFullErr;
    IgnoreStatus(stream.DoCloseWriting(true), "a failed write was already taken");
  }
  if (err != noErr || bytes == nullptr) {
    SendClientReply(nullptr, 0, err != noErr ? err : OSErr(memFullErr));
  } else {
    const SInt32 length = memory->GetHandleSize(bytes);
    SendClientReply(length > 0 ? memory->LockHandle(bytes) : nullptr, length, noErr);
    if (length > 0) memory->UnlockHandle(bytes);
  }
  if (bytes != nullptr) memory->DisposeHandle(bytes);
}

}  // namespace

void ServeBackupSettingsRequest() { AdminServeBackupBytes(false); }

void ServeBackupStateRequest() { AdminServeBackupBytes(true); }

void InstallAdminRequests() {
  SetClientRequestHandler(38, ServeFlushCacheRequest);
  SetClientRequestHandler(72, ServePasswordsInUseRequest);
  SetClientRequestHandler(73, ServeCheckPasswordRequest);
  SetClientRequestHandler(78, ServeUsersChangeCountRequest);
  SetClientRequestHandler(111, ServeLogFileRequest);
  SetClientRequestHandler(112, ServeBackupRequest);
  SetClientRequestHandler(113, ServeBackupRequest);
  SetClientRequestHandler(133, ServeFileProbeRequest);
  SetClientRequestHandler(197, ServeBackupSettingsRequest);
  SetClientRequestHandler(170, ServeResourceNameRequest);
  SetClientRequestHandler(172, ServeDatabaseParameterRequest);
  SetClientRequestHandler(179, ServePasswordMessageRequest);
  SetClientRequestHandler(180, ServeExternalGroupCheckRequest);
  SetClientRequestHandler(182, ServeExternalDesignCheckRequest);
  SetClientRequestHandler(198, ServeBackupStateRequest);
}

}  // namespace server
