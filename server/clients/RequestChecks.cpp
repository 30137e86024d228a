/*
 * Compares client-supplied table and field numbers with the open structure. The Check functions
 * build on the Exists ones and send the error reply themselves, so after false a caller must
 * return without answering again.
 */
#include "server/clients/RequestChecks.h"

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "server/clients/ClientReplies.h"

namespace server {

bool RequestTableExists(SInt16 table) {
  return table >= 1 && table <= OpenTableStructures().Count();
}

bool RequestFieldExists(SInt16 table, SInt16 field) {
  if (!RequestTableExists(table)) return false;
  TableStructure* structure = OpenTableStructures().Structure(table);
  return structure != nullptr && field >= 1 && field <= structure->FieldCount();
}

bool CheckRequestTable(SInt16 table) {
  if (RequestTableExists(table)) return true;
  SendClientReply(nullptr, 0, kErrTableOutOfRange);
  return false;
}

bool CheckRequestField(SInt16 table, SInt16 field) {
  // Table first: a bad table gets its own error, and the return keeps a second reply from
  // following.
  if (!CheckRequestTable(table)) return false;
  if (RequestFieldExists(table, field)) return true;
  SendClientReply(nullptr, 0, kErrFieldOutOfRange);
  return false;
}

}  // namespace server
