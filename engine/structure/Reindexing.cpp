// Re-indexing at opening.
#include "engine/structure/Reindexing.h"

#include <string>

#include "engine/data/DataFile.h"
#include "platform/Endian.h"
#include "platform/Log.h"

namespace {

// Both flags are process-wide and set through the accessors below. CheckSortOrderChange reads them
// but never clears them, so a value stays until a caller changes it.
bool gComparisonModeChanged = false;
bool gConvertedFromTyped = false;

// Table header block: the number of index headers and the sort order id.
constexpr SInt32 kThIndexHeaderCount = 6;
// Like the one above, a byte offset to a 16-bit big-endian word in the table header block.
constexpr SInt32 kThSortOrder = 12;

// Changes the block in memory and marks it as changed; a block shorter than its head is left
// alone.
void RecordSortOrder(SInt16 sortOrder) {
  if (DataFile().tableHeaders.size() < size_t(kTableHeaderHeadSize)) return;
  SetDataFileTableHeadWord(kThSortOrder, sortOrder);
  MarkDataTableHeadersChanged();
}

}  // namespace

// Built on the first call, so a hook can be installed at any point of the start-up.
IndexServices& StructureIndexServices() {
  static IndexServices services;
  return services;
}

bool& ComparisonModeChanged() { return gComparisonModeChanged; }
bool& StructureConvertedFromTyped() { return gConvertedFromTyped; }

SInt16 CheckSortOrderChange(bool dataFileConverted) {
  IndexServices& s = StructureIndexServices();
  if (DataFile().tableHeaders.size() < size_t(kTableHeaderHeadSize)) return kReindexKeepKeys;
  const SInt16 current = s.currentSortOrder();
  const SInt16 stored = SInt16(platform::ReadBE16(DataFile().tableHeaders.data() + kThSortOrder));
  // A fixed sort order excuses only a differing id; a changed comparison mode still makes the keys
  // stale.
  const bool stale = (!s.sortOrderFixed() && current != stored) || gComparisonModeChanged;
  if (!stale) return kReindexKeepKeys;
  // Tested before the conversion flags: with no index there is nothing to rebuild, even after a
  // conversion.
  if (platform::ReadBE16(DataFile().tableHeaders.data() + kThIndexHeaderCount) == 0) {
    RecordSortOrder(current);
    return kReindexKeepKeys;
  }
  if (gConvertedFromTyped || dataFileConverted) return kReindexRebuild;
  ReindexAnswer answer = kReindexRefuse;
  if (s.askReindex) {
    answer = s.askReindex();
  } else {
    platform::Log(platform::LogLevel::kWarning,
                  "the index keys were built with another sort order; the opening is refused "
                  "(no one to ask whether to rebuild them)");
  }
  // Refusing or rebuilding leaves the stored id alone here, so after a refusal the next check
  // finds the same difference.
  if (answer == kReindexKeepKeys) RecordSortOrder(current);
  return answer;
}

// The path works as a stack: each push is popped again, so the caller gets it back unchanged.
// Field 2 of the subtable in field 15 is queued as {15, 2}, under the outer table's number.
void QueueMissingIndexBuilds(SInt16 table, const TableStructure& structure,
                             std::vector<SInt16>* path) {
  if (SInt32(path->size()) > kMaxSubtableDepth) return;
  IndexServices& s = StructureIndexServices();
  for (SInt16 n = 1; n <= structure.FieldCount(); ++n) {
    const FieldDescriptor f = structure.Field(n);
    if (f.IsSubtable()) {
      // A subtable that is not loaded is passed over, and its missing indexes are not queued.
      if (const TableStructure* sub = structure.Subtable(n)) {
        path->push_back(n);
        QueueMissingIndexBuilds(table, *sub, path);
        path->pop_back();
      }
      continue;
    }
    if (!IsIndexableFieldType(f.Type()) || !f.IsIndexed() || !f.IsIndexMissing()) continue;
    path->push_back(n);
    if (s.queueIndexBuild) {
      s.queueIndexBuild(table, *path);
    } else {
      platform::Log(platform::LogLevel::kWarning,
                    "index of table " + std::to_string(table) + " field " + std::to_string(n) +
                        " is missing and no index builder is installed");
    }
    path->pop_back();
  }
}
