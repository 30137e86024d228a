// The application's own calls for its relocatable blocks. Subsystems never
// call the Memory Manager directly for their data: these thin wrappers store
// the outcome of every call (successes too) in LastFileError, which callers
// test right after the call, and the quiet variants keep the low-memory
// handler from alarming the user while an allocation may legitimately fail
// (they clear LowMemoryAlertFlag for the duration of the platform call).
//
// Whoever allocates a handle disposes it. Handles here never move on their
// own, so the lock and purge stubs have no effect; callers still bracket
// their dereferences with them so an implementation may give them one.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/Pictures.h"

// The program-wide result of the last memory, resource or file call made
// through a wrapper; 0 is success. Kept per process by the process switch.
inline OSErr& LastFileError() { return platform::gProcessGlobals.lastFileError; }

// 1 normally; 0 while a quiet wrapper runs. The low-memory handler gives up
// the emergency reserve and alerts the user only when it finds it at 1.
inline UInt8 LowMemoryAlertFlag = 1;

// A new handle of `size` bytes, nil when the size is negative or memory is
// short. A negative size attempts nothing but still copies the platform's
// current MemError into LastFileError.
Handle AllocHandle(Size size);
// As AllocHandle, with LowMemoryAlertFlag 0 during the allocation and 1 after.
Handle AllocHandleQuiet(Size size);
// Sets the handle's size; returns the result that it also stores.
OSErr ResizeHandle(Handle h, Size newSize);
OSErr ResizeHandleQuiet(Handle h, Size newSize);
// Same size: LastFileError 0 and nothing else. Otherwise resizes; bytes added
// by growth are set to `fill`. Returns LastFileError.
OSErr ResizeHandleFilled(Handle h, Size newSize, UInt8 fill);
// Draws the picture into the current port's rectangle after limiting its
// direct pixels' component sizes to 8 (ClampPictComponentSize), with
// LowMemoryAlertFlag 0 throughout; the flag then gets back the value it had
// (a caller's quiet section stays quiet).
void DrawPictureQuiet(PicHandle picture, const Rect* dstRect);
// Disposes the handle; nil frees nothing.
void FreeHandle(Handle h);
// Clears *variable first, then frees the handle it held.
void FreeHandleVar(Handle* variable);

// *out = a new handle with a copy of the source's bytes, nil when it could not
// be made. The quiet forms allocate with LowMemoryAlertFlag 0 and leave *out
// nil whenever LastFileError is not 0.
void DuplicateHandle(Handle source, Handle* out);
void DuplicateHandleQuiet(Handle source, Handle* out);
// As DuplicateHandleQuiet; true when a copy was made.
bool DuplicateHandleChecked(Handle source, Handle* out);
// As DuplicateHandleQuiet, measuring the source with the cache pool's size call
// so a block that lives in the database cache is measured correctly.
void DuplicateHandleNilSafe(Handle source, Handle* out);
// The copy is made in the database cache pool with the given purge level;
// LastFileError is left as the pool leaves it; *out nil when the pool fails.
void DuplicateHandleFlagged(Handle source, Handle* out, SInt16 purgeLevel);
void DuplicateHandleFlaggedNilSafe(Handle source, Handle* out, SInt16 purgeLevel);

// No effect on this platform; each returns its argument.
Handle LockHandleStub(Handle h);
Handle UnlockHandleStub(Handle h);
Handle PurgeHandleStub(Handle h);
Handle NoPurgeHandleStub(Handle h);

// The platform's GetResource, with ResError stored in LastFileError.
Handle GetResourceChecked(ResType type, SInt16 id);

// The database cache pool's calls are the members getCacheHandleSize and
// newCacheHandle of HostHooks() (FrameworkGlobals.h), which the engine's
// start-up installs. Until then handles are measured by the Memory Manager
// and copies are plain handles.
