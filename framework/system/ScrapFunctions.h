// The application's calls over the clipboard (the Scrap Manager's current
// scrap): the language's clipboard commands, the forms' text editors and the
// debugger read a flavour into a handle, test for one, clear, put, watch for
// changes made by someone else, and move TextEdit's selection to the
// clipboard through a private buffer.
//
// Failures answer the Scrap Manager's negative code (or false); nothing
// raises, and a handle that could not be filled is left empty.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

// The flavour's size in bytes; with a handle, the handle is resized to it
// and filled. On failure the negative error, and a given handle is emptied.
// Without a handle only the size is answered.
[[nodiscard]] SInt32 GetScrapData(Handle h, OSType type);
// The size, or the Scrap Manager's error when it cannot be read.
SInt32 GetScrapFlavorSizeOrError(OSType type);
// False when the current scrap cannot be had or lacks the flavour.
bool ScrapHasFlavor(OSType type);
OSStatus ClearScrap();
// Puts size bytes as the type (a type already on the scrap is refused: the
// caller clears first). A picture is put with its direct-pixel component
// sizes limited to 8 when the system is 10.3 or later ('sysv' 0x1030), as
// the later systems' readers expect; its bytes are patched in place. A
// picture carrying the program's 6-byte trailer is passed without it.
[[nodiscard]] OSStatus PutScrapData(SInt32 size, OSType type, void* data);

// Records the current scrap's reference; ScrapChangedSinceRef then tells
// whether the clipboard was replaced or cleared since.
void GetCurrentScrapRef();
bool ScrapChangedSinceRef();

// Copies the record's selection (from the selection start to its end, or to
// the end of the text when the end is 0 or less) into the private text
// scrap, then TECut or TECopy.
void TECopyToScrap(TEHandle te, bool cut);
// Puts the private text scrap on the clipboard as 'TEXT' and empties it
// (the handle kept); before any copy, TEToScrap.
[[nodiscard]] OSErr TEScrapToSystem();

// The private text scrap (null before the first TECopyToScrap) and the end
// of both program-wide values (quit, tests).
Handle PrivateTextScrap();
void DisposeScrapState();
