// The values relations match on: a field's value turned into a key that
// compares equal across the field types a relation may join (alpha by its
// characters, numbers by value, dates by day), and the walks that collect
// keys from a selection and find the records of a table holding them.
// Records are read without locking and without triggers, as the running
// process sees them: inside a transaction its own new, changed and deleted
// records count as it left them. Alpha values match in the database's sort
// order (case and marks aside), as the indexes hold them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "platform/MacTypes.h"

class EngineProgressScope;
class TableStructure;

struct RelationKey {
  UInt8 kind = 0;  // 0 text, 1 integer, 2 real
  std::string text;
  SInt64 integer = 0;
  double real = 0;
  bool operator<(const RelationKey& o) const;
  bool operator==(const RelationKey& o) const { return !(*this < o) && !(o < *this); }
};

// The key of a field's value in a buffer; false for a type that has none
// (text, picture, BLOB, subtable).
bool KeyOfField(const TableStructure& structure, const RecordBuffer& buffer, SInt16 field,
                RelationKey* key);
// The key of a stored record's field.
[[nodiscard]] OSErr KeyOfRecord(SInt16 table, SInt32 record, SInt16 field, RelationKey* key);
// The progress of a walk over a selection and the records of another
// table: one count over the records read in both loops. A walk given one
// reports each record read and ends with kErrOperationStopped once a stop
// is asked for; the lookups made while a record becomes current pass none.
struct RelationWalkProgress {
  EngineProgressScope* scope = nullptr;
  SInt32 done = 0;
  SInt32 total = 0;
  // Counts one record read; false once the walk should stop.
  [[nodiscard]] bool Step();
};

// Adds the keys of a field over the given records (those absent skipped).
[[nodiscard]] OSErr CollectRecordKeys(SInt16 table, SInt16 field,
                                      const std::vector<SInt32>& records,
                                      std::set<RelationKey>* keys,
                                      RelationWalkProgress* progress = nullptr);
// The records of a table whose field holds one of the keys, in record
// number order (the running transaction's new records last); stops after
// `limit` records when limit > 0. Looked up in the field's index when it
// has a usable one, else by reading every record.
[[nodiscard]] OSErr FindRecordsWithKeys(SInt16 table, SInt16 field,
                                        const std::set<RelationKey>& keys,
                                        std::vector<SInt32>* records, SInt32 limit = 0,
                                        RelationWalkProgress* progress = nullptr);
