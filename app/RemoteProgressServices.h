// The progress of long operations as the server runs them: the indicator of
// a process that serves a client workstation, and the engine's progress and
// stop hook over the shell's progress calls and its interrupt flag.
#pragma once

namespace app {

// Name of the setting that makes every progress update of a client's
// indicator due ("1"), so that tests see progress without waiting.
inline constexpr const char* kProgressEveryUpdateSetting = "progress-every-update";
// Name of the setting that makes each progress message wait for the
// client's answer ("1") instead of collecting it at a later update.
inline constexpr const char* kProgressSynchronousSetting = "progress-synchronous";

void InstallRemoteProgressServices();

}  // namespace app
