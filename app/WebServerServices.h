// Wires the web server into the running program: its start as the database
// opens (after the server dropped its privileges), its stop in the quit
// sequence, what an ending process gives back, the pool's share of the low
// memory handler, the language's commands 617, 618 and 634 and the plug-in
// host's web server selectors.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

void InstallWebServerServices();
// The plug-in host's URL service (selector 264): the URL to the browser (a
// daemon logs it); with `normalise` prepared first as OPEN URL prepares it,
// the colon escaped too when `option` is not 0.
void OpenUrlForPlugin(const std::string& url, bool normalise, SInt32 option);

}  // namespace app
