/*
 * Installation registers two setting keys and fills the shell's indicator slot and the engine's
 * hooks; the work happens later, when those are called. The settings are read anew for each client
 * indicator, not at installation. The results go into variables shared program-wide, so each new
 * indicator overwrites what the previous one set.
 */
#include "app/RemoteProgressServices.h"

#include <string>

#include "engine/data/base/EngineProgress.h"
#include "server/clients/RemoteProgress.h"
#include "shell/Progress.h"
#include "shell/ServerSettings.h"

namespace app {

namespace {

shell::ProgressIndicator* RemoteProgressNewClientIndicator(ConstStr255Param message, UInt8 mode,
                                                           UInt32 flags) {
  std::string everyUpdate;
  // A false return from the lookup, or any text but exactly "1" (say "01" or "true"), turns the
  // switch off, even if an earlier indicator had turned it on.
  server::RemoteProgressEveryUpdate =
      shell::GetServerSetting(kProgressEveryUpdateSetting, &everyUpdate) && everyUpdate == "1";
  std::string synchronous;
  server::RemoteProgressSynchronous =
      shell::GetServerSetting(kProgressSynchronousSetting, &synchronous) && synchronous == "1";
  return server::NewClientProgressIndicator(message, mode, flags);
}

}  // namespace

void InstallRemoteProgressServices() {
  shell::RegisterServerSettingKey(
      kProgressEveryUpdateSetting,
      "1: every progress update goes to the client at once (tests); default 0");
  shell::RegisterServerSettingKey(
      kProgressSynchronousSetting,
      "1: each progress message waits for the client's answer before the operation goes on, "
      "so that a stop takes effect at once (tests); default 0");
  shell::CurrentProgressServices().newClientIndicator = RemoteProgressNewClientIndicator;
  EngineProgressHooks& hooks = ProgressHooks();
  hooks.begin = [](UInt8 kind) { shell::BeginProgress(nullptr, kind, 0, 255); };
  hooks.update = [](SInt32 current, SInt32 maximum) { shell::UpdateProgress(current, maximum, 0); };
  hooks.end = [] { shell::EndProgress(); };
  // Any nonzero flag counts as a stop; asking does not clear it.
  hooks.stopRequested = [] { return shell::InterruptFlag != 0; };
}

}  // namespace app
