// The navigation dialogs' reply record and the calls that finish and release
// it. The dialogs themselves are questions to the Responder
// (framework/system/NavFileDialogs.h); what remains of a reply after the
// dialog is this record, which a save that needs translation keeps until the
// file is written.
#pragma once

#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

// Held in memory only, as the dialogs hand it over; no one stores it.
struct NavReplyRecord {
  UInt16 version = 0;
  Boolean validRecord = false;
  Boolean replacing = false;
  Boolean isStationery = false;
  Boolean translationNeeded = false;
  SInt16 keyScript = 0;
  // The item chosen and the type its format asks for.
  FSSpec file{};
  OSType fileType = 0;
};

using NavTranslationOptions = UInt32;
enum : NavTranslationOptions {
  kNavTranslateInPlace = 0,
  kNavTranslateCopy = 1,
};

// Finishes a save: the formats this program writes are written in their own
// format when the file is written, so nothing is left to translate. paramErr
// for a reply that is not valid (never filled or disposed).
[[nodiscard]] OSErr NavCompleteSave(const NavReplyRecord* reply, NavTranslationOptions how);
// Releases what the reply holds; it is no longer valid afterwards.
OSErr NavDisposeReply(NavReplyRecord* reply);

namespace platform::sim {
// Replies disposed since the last reset.
SInt32 DisposedNavReplies();
void ResetNavigation();
}  // namespace platform::sim
