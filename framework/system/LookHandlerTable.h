// The framework's side of the look-handler table: registering handlers and
// finding the one of the look the host reports as default. The table itself
// and the VLookHandler base live in framework/core/VLookHandler.h; the
// handlers draw, so they come with the drawing framework, and until one is
// registered the callers fall back to their built-in answers.
#pragma once

#include "framework/core/VLookHandler.h"
#include "platform/MacTypes.h"

constexpr int kLookHandlerCount = 8;

// Fills the table with the framework's looks (none yet); called by InitFramework.
void InitLookHandlerTable();
// Deletes every registered handler; called by TermFramework.
void ReleaseLookHandlerTable();
// Registers a handler for a look number (1-7); the table takes ownership.
void SetLookHandler(int look, VLookHandler* handler);
// The handler of the look the host reports as default (host selector 164);
// a look number below 1 or above 7 counts as 6. Null when none.
VLookHandler* GetCurrentLookHandler();
