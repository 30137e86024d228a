// The checks the data requests make on the table and field numbers a client
// sends, before any of them reaches the engine: a table outside 1..count
// answers -9972 and a field outside its table -9971, with no data.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// True when the number names a table of the open structure (1..count).
bool RequestTableExists(SInt16 table);
// True when the table exists and the field lies within 1..its field count.
bool RequestFieldExists(SInt16 table, SInt16 field);
// As above; when false, the request has been answered with -9972 (or
// -9971 for the field) and no data.
bool CheckRequestTable(SInt16 table);
bool CheckRequestField(SInt16 table, SInt16 field);

}  // namespace server
