// The host's system services: a capability query (153), the program's memory
// pool and handles (433, 434), the language's short symbol texts (505),
// application folders (551, 427), opening a URL (264), the list of callable
// methods (442), a block passed to the network component (437), the spell
// checker's state (565) and the comparison of two variable names (566). The
// request dialog (407) asks a person, so app/ registers it.
//
// Where a service hands back memory or an object, the caller owns it: the
// handles of 434 code 1 and 442, the folder object of 551.
#pragma once

#include <functional>
#include <string>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each system service to `add` (selector, service).
void RegisterSystemServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// The calls of layers built later. app/WebServerServices.cpp installs openUrl. While a seam is
// empty its selector does what the interface allows without it (264 opens nothing), logged once.
struct SystemServiceSeams {
  // Opens the URL in the browser; `normalise` asks for a file URL's path to
  // be put in the form a browser accepts, with `option` as its option.
  void (*openUrl)(const std::string& url, bool normalise, SInt32 option) = nullptr;
};
SystemServiceSeams& SystemSeams();

void ResetSystemServicesForTests();

}  // namespace plugins
