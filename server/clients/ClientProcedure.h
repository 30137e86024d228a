// Stored procedures: a process started on a client's request runs one
// project method with the client's parameters, on its own, and tells the
// client's machine when the method has ended.
//
// The requesting client process hands the method over through the
// program-wide slots below and starts the process; the new process takes
// them (and clears them) before its creator goes on, so two requests never
// see each other's values.
#pragma once

#include "platform/MacTypes.h"

namespace server {

struct ClientProcedureHandOver {
  SInt16 methodId = 0;       // the method's code id
  SInt16 requesterSlot = 0;  // the context slot of the client process that asked
  // parameterCount + 1 LangValues, element 0 the result; the new process
  // owns them once it has taken the slots.
  Handle parameters = nullptr;
  SInt16 parameterCount = 0;
};
ClientProcedureHandOver& ClientProcedureSlots();

// The kind of the notice entry that reports the end of a procedure: object
// id 0, the method's language error as its second id.
inline constexpr UInt8 kProcedureEndNoticeKind = 5;

// Entry of a procedure process. It joins the requester's machine (its
// component and node, its client group) and acts with the requester's
// security token, so a procedure never has more rights than the user who
// asked for it.
// Then it runs the method with $1..$n, waits until the method's commits are
// durable (a failed sync is the error the notice carries, as a reply would),
// queues the end notice while the requester is still there, disposes the
// parameters, leaves the group and ends.
void RunClientProcedure();

// Whether the running process answers a connection of its own. A
// procedure takes its requester's machine (component and node) but serves
// no connection: the progress and keep-alive replies of its long operations
// must not go out on its behalf, nor take its group's notices with them.
bool RunningProcessServesConnection();

// Disposes count + 1 values and their handle (null does nothing).
void DisposeProcedureParameters(Handle parameters, SInt16 count);

}  // namespace server
