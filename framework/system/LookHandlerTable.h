// The framework's side of the look-handler table: registering handlers and
// finding the one of the look the host reports as default. The table itself
// and the VLookHandler base live in framework/core/VLookHandler.h; the
// handlers draw, so they come with the drawing framework, and until one is
// registered the callers fall back to their built-in answers.
#pragma once

#include "framework/core/VLookHandler.h"
#include "platform/MacTypes.h"

constexpr int kLookHandlerCount = 8;

// Fills the table with the framework's looks (through the host's
// makeLookHandlers hook, which registers them with SetLookHandler; without
// it the table stays empty) and empties FrameworkQDProcs; called by
// InitFramework.
void InitLookHandlerTable();
// TermLookHandlerTable (VLookHandler.h); called by TermFramework.
void ReleaseLookHandlerTable();
// Registers a handler for a look number (1-7); the table takes ownership.
void SetLookHandler(int look, VLookHandler* handler);
// The handler of the look the host reports as default (host selector 164);
// a look number below 1 or above 7, and no answer (-1), count as 6. Null
// when that look has no handler.
VLookHandler* GetDefaultLookHandler();
// GetDefaultLookHandler.
VLookHandler* GetCurrentLookHandler();
