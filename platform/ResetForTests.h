// Puts the platform's state and test hooks back to how a fresh program finds
// them: no clock or event source installed, an empty event queue and input
// state, the memory, file and virtual-memory hooks off, no volume numbers or
// folder ids handed out, no Gestalt or system
// overrides, the default international resources, the default log sink and
// level and a fresh set of process globals. The screen models (windows, menus, ports,
// fonts, keyboard layouts) keep their own sim::Reset functions. Tests call it
// between cases; the program itself never does.
#pragma once

namespace platform {

void ResetForTests();

}  // namespace platform
