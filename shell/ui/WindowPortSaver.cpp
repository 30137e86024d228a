/*
 * Saves the current port before switching, so RestoreSavedPort can go back.
 */
#include "shell/ui/WindowPortSaver.h"

namespace shell {

void SaveAndSetWindowPort(PortSaver* saver, WindowRef window) {
  GetPort(&saver->port);
  SetPortWindowPort(window);
}

}  // namespace shell
