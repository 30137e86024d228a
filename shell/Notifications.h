// Notifications the server posts when something needs an operator's eye
// (it cannot publish itself on a network component, or start its web
// server). The desktop system showed them in its notification queue until
// answered; the headless server writes them to the log, and a posted request
// is kept until it is removed, as the queue kept it.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

struct NotificationRequest;

// Posts the text (length-prefixed, at most 255 characters); null only when
// memory is short.
NotificationRequest* PostNotification(ConstStr255Param text, bool withSound);
// Removes and frees the request; the holder is cleared in every case.
// True when there was a request to remove.
bool RemoveNotification(NotificationRequest** holder);
// Nothing for error 0. Otherwise posts item 68 (secure: 70) of the list for
// error -3212, item 67 (secure: 69) for any other error, when that item is not
// empty. Returns 0.
OSErr NotifyWebServerError(SInt16 listId, OSErr error, bool secure);
// Requests posted and not yet removed.
int CountPendingNotifications();

}  // namespace shell
