// The framework's look table as the program starts it: one handler object
// per look number, classic for looks 1 and 7, Windows-style for 2 and 3,
// the theme for 4, 5 and 6 (6 also standing in for any other number).
#pragma once

// Makes the seven handlers, in the order of their look numbers, and
// registers each with SetLookHandler; TermLookHandlerTable deletes them.
void InstallFrameworkLooks();
// Lets InitFramework make them (the framework's makeLookHandlers hook);
// app/ calls it before the framework starts.
void InstallFrameworkLookHooks();
