/*
 * Builds one shared service table on first call, initially empty.
 */
#include "shell/ShellServices.h"

namespace shell {

ShellServices& CurrentShellServices() {
  static ShellServices services;
  return services;
}

}  // namespace shell
