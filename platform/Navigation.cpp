/*
 * Completes a save by checking the reply's valid flag alone; disposing clears that flag and counts
 * the call, so completing a disposed reply gives paramErr.
 */
#include "platform/Navigation.h"

namespace {
SInt32 gDisposedReplies = 0;
}  // namespace

OSErr NavCompleteSave(const NavReplyRecord* reply, NavTranslationOptions) {
  return reply && reply->validRecord ? noErr : paramErr;
}

OSErr NavDisposeReply(NavReplyRecord* reply) {
  if (!reply) return paramErr;
  *reply = NavReplyRecord{};
  ++gDisposedReplies;
  return noErr;
}

namespace platform::sim {
SInt32 DisposedNavReplies() { return gDisposedReplies; }
void ResetNavigation() { gDisposedReplies = 0; }
}  // namespace platform::sim
