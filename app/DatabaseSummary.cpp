/*
 * Builds one line of text from the open tables, the main user and group table and the project
 * method list, and logs it. The text is put together anew on each call, so it gives the counts of
 * that moment. Logging converts the finished text as a whole.
 */
#include "app/DatabaseSummary.h"

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/core/MethodLookup.h"
#include "platform/Log.h"

namespace app {

namespace {

// Just 1 takes the singular, so 0 gives "0 tables".
std::string CountOf(SInt32 n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string DatabaseSummary() {
  TableStructureList& tables = OpenTableStructures();
  std::string text = "holds " + CountOf(tables.Count(), "table", "tables");
  if (tables.Count() > 0) {
    text += " (";
    for (SInt16 t = 1; t <= tables.Count(); ++t) {
      if (t > 1) text += ", ";
      // Table numbers start at 1, and one whose structure is null is still listed, with "0
      // fields".
      const TableStructure* s = tables.Structure(t);
      text += '[' + tables.Name(t) + "] " + CountOf(s ? s->FieldCount() : 0, "field", "fields");
    }
    text += ")";
  }
  const UserGroupTable& users = UsersAndGroups().main;
  text += ", " + CountOf(users.UserCount(), "user", "users") + ", " +
          CountOf(users.GroupCount(), "group", "groups") + ", " +
          CountOf(language::ProjectMethodList().count, "project method", "project methods");
  return text;
}

void LogDatabaseSummary() {
  // The table names are the structure's.
  platform::Logf(platform::LogLevel::kInfo, "the database %s",
                 platform::LogTextFromStructure(DatabaseSummary()).c_str());
}

}  // namespace app
