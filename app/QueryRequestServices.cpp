#include "app/QueryRequestServices.h"

#include "engine/index/sort/FieldKey.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/X80Conversions.h"
#include "language/core/CriterionKeys.h"
#include "server/clients/QueryRequests.h"

namespace app {

namespace {

bool QueryLineTableExists(SInt16 table) {
  return table >= 1 && table <= OpenTableStructures().Count() &&
         OpenTableStructures().Structure(table) != nullptr;
}

SInt32 QueryLineFieldCount(SInt16 table) {
  if (!QueryLineTableExists(table)) return 0;
  return OpenTableStructures().Structure(table)->FieldCount();
}

}  // namespace

void InstallQueryRequestServices() {
  // The criterion lines a client sends carry their reals as 80-bit values:
  // their conversion needs the open structure's tables and fields.
  QueryLineStructure& lines = CurrentQueryLineStructure();
  lines.isValidTable = QueryLineTableExists;
  lines.fieldCount = QueryLineFieldCount;
  // A query by an indexed value compares the field with a client's value
  // as a query by a variable compares it with the variable's.
  server::CurrentQueryRequestHooks().valueToKey = language::CriterionFromValue;
  server::InstallQueryRequests();
}

}  // namespace app
