/*
 * Joins the password plug-in to the server's settings and the window layer.
 */
#include "app/PasswordPluginServices.h"

#include "engine/structure/PasswordDialog.h"
#include "engine/structure/PasswordPlugin.h"
#include "platform/ui/Windows.h"
#include "shell/ServerSettings.h"

namespace app {

void ConnectPasswordPlugin() {
  shell::RegisterServerSettingKey(
      kTrustedPluginFolderSetting,
      "a folder (absolute path, writable by its owner alone) that \"PassCode.ppc\" may load from");
  // The hooks are shared state, so this replaces any beep set earlier.
  CurrentPasswordDialogHooks().beep = [] { SysBeep(8); };
}

}  // namespace app
