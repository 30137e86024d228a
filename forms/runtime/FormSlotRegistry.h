// The registry of live objects that form records name. A record keeps the
// 4-byte layout of its handle and object slots on every host by storing an
// id from here instead of an address; whoever disposes of a registered
// handle or object takes it out first (DisposeObjectList does for records
// and what they own), so an id left behind in a slot reads as none and never
// reaches freed memory.
//
// These ids are not the language's object numbers (RegisterObjectId): a
// method can name only what was handed to it, never a form's records.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// The object's id, registering it on first use; 0 for null. Ids start at 1
// and are never handed out twice while the registry lives.
SInt32 FormSlotId(void* object);
// The live object of an id; null for 0 or an id whose object was forgotten.
void* FormSlotObject(SInt32 id);
// Takes the object out: every id it had reads as none from now on.
void ForgetFormSlotObject(void* object);
// Objects registered now (tests: nothing stays behind a disposed form).
SInt32 LiveFormSlotCount();
// Forgets every object (tests).
void ResetFormSlotRegistry();

}  // namespace forms
