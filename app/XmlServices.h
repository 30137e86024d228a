// Wires the XML commands into the running program: the libraries started
// with the program and ended at its final quit, a new empty XML manager for
// each database opened, and the DOM commands' routines.
#pragma once

namespace app {

void InstallXmlServices();

}  // namespace app
