/*
 * Keeps posted requests in one static list that owns them, and logs each text as it is posted. The
 * pointer PostNotification returns leads to an entry of that list and is valid until
 * RemoveNotification erases it. NotifyWebServerError drops that pointer, so its callers have
 * nothing to remove the request with.
 */
#include "shell/Notifications.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace shell {

struct NotificationRequest {
  std::string text;
  bool withSound;
};

namespace {
// Posted requests until removed (nobody answers them on a headless server).
std::vector<std::unique_ptr<NotificationRequest>>& Pending() {
  static std::vector<std::unique_ptr<NotificationRequest>> pending;
  return pending;
}
}  // namespace

NotificationRequest* PostNotification(ConstStr255Param text, bool withSound) {
  auto* request = new (std::nothrow)
      NotificationRequest{std::string((const char*)text + 1, text[0]), withSound};
  if (!request) return nullptr;
  Pending().emplace_back(request);
  // Passing the text through "%s" keeps a percent sign in it from being read as a format.
  platform::Logf(withSound ? platform::LogLevel::kError : platform::LogLevel::kWarning, "%s",
                 request->text.c_str());
  return request;
}

bool RemoveNotification(NotificationRequest** holder) {
  NotificationRequest* request = *holder;
  *holder = nullptr;
  auto& pending = Pending();
  // Only addresses are compared, so null or a pointer that is not in the list is never followed
  // and gives false.
  auto it = std::find_if(pending.begin(), pending.end(),
                         [request](const auto& p) { return p.get() == request; });
  if (it == pending.end()) return false;
  pending.erase(it);
  return true;
}

OSErr NotifyWebServerError(SInt16 listId, OSErr error, bool secure) {
  if (error == noErr) return noErr;
  const SInt16 item = error == -3212 ? (secure ? 70 : 68) : (secure ? 69 : 67);
  Str255 text;
  GetIndString(text, listId, item);
  if (text[0] != 0) PostNotification(text, false);
  return noErr;
}

int CountPendingNotifications() { return int(Pending().size()); }

}  // namespace shell
