// The look handlers of the framework, one per interface look (1 and 7 the
// Mac look, 2 and 3 the Windows look, 4 to 6 the theme look), and the one
// that serves the current look. The handlers themselves draw, so they come
// with the drawing framework; until one is registered the table is empty
// and the callers fall back to their built-in answers.
#pragma once

#include "platform/MacTypes.h"

// The colour packing of the looks: 0x00BBGGRR, red in the low byte. A type
// of its own, so it never mixes with the 0x00RRGGBB colours of the toolbox
// helpers.
enum class PackedRGB : UInt32 {};

class VLookHandler {
 public:
  virtual ~VLookHandler();
  // The look's colour of a colour kind.
  virtual PackedRGB GetColor(UInt32 kind) = 0;
  // The look's font of a font kind; 1 when it filled the outputs, else 0.
  virtual SInt16 GetFont(SInt32 context, SInt32 kind, StringPtr name, SInt16* size, UInt8* bold,
                         UInt8* italic) = 0;
};

constexpr int kLookHandlerCount = 8;
// Entries 0 to 7, owned by the table; null where no handler is registered.
extern VLookHandler* LookHandlerTable[kLookHandlerCount];

// Fills the table with the framework's looks (none yet); called by InitFramework.
void InitLookHandlerTable();
// Deletes every registered handler; called by TermFramework.
void ReleaseLookHandlerTable();
// Registers a handler for a look number (1-7); the table takes ownership.
void SetLookHandler(int look, VLookHandler* handler);
// The handler of the look the host reports as default (host selector 164);
// a look number below 1 or above 7 counts as 6. Null when none.
VLookHandler* GetCurrentLookHandler();
