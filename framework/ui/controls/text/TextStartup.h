// The text steps of the framework's start and end, and the input-method
// hooks of the styled editors' zones.
//
// The start makes the zones' hooks, starts the text engine and makes the
// plain fields' hooks (CreateZoneHooks, InitTextEngine, CreateFieldHooks of
// TextEditFields.h); the end disposes the zones' hooks, ends the engine and
// disposes the fields' hooks, in this order. The controls' start and end
// hooks (ControlsStartup.h) run them after the look handler table is filled
// and before it is released. A zone makes its inline-input document with
// the hooks that exist then: none before the start or after the end.
#pragma once

#include "platform/ui/TextServices.h"

// The zones' hooks: the pre-update hook opens an undo step on the zone of
// the record's reference constant, the post-update hook commits it and
// marks the zone's editor changed, so inline input is one undoable change.
void CreateZoneHooks();
void DisposeZoneHooks();
TSMTEPreUpdateUPP GetZonePreUpdateHook();
TSMTEPostUpdateUPP GetZonePostUpdateHook();

// The three start steps and the three end steps, each said in the log.
void StartFrameworkText();
void EndFrameworkText();
