// The controls library's steps of the framework's start and end. The
// framework (framework/system) cannot see this library: the program installs
// the steps as members of HostHooks() before InitFramework, beside the views
// framework's (InstallFrameworkViewsHooks).
#pragma once

// Fills HostHooks().startControls and endControls: the library starts with
// no tip owner and no group chain being cloned, and forgets both when the
// framework ends (the tip object and the controls they name go with it);
// the start runs InitMenus once and installs the text frames' drop test,
// the end runs TermMenus once.
// The start then makes the styled text boxes' shared frames
// (CreateSharedTextFrames) and the end first disposes of them.
void InstallFrameworkControlsHooks();
