// What the selection layers do when a transaction ends: the record numbers
// they hold for its new records (18,000,000 + k) follow it. At a validation
// they become the final numbers the records were given, in the running
// process's current selections, its own named selections and the sets; at a
// cancellation they leave those selections (the records never existed for
// anyone) and the sets' copies go.
#pragma once

#include <vector>

#include "engine/data/txn/Transactions.h"
#include "platform/MacTypes.h"

// Called after the validation's commit in the validating process.
void FollowValidatedTransaction(const std::vector<TransactionRenumbering>& map);
// Called when the process's transaction is cancelled (or its process ends
// inside it); only the running process's selections are its own to change.
void ForgetCancelledTransaction(SInt16 process);
