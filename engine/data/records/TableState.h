// Per-process engine state. Each process has a table-context block: one
// TableState per table (its current record, selection, sort and query
// settings, sequence-number reservation, record stack) and the engine values
// that belong to the process rather than to a table (the record image
// cursor, save markers, query destination, table sets).
//
// The block hangs from gProcessGlobals.tableContexts, so the process switch
// carries it with the other per-process globals and engine code always sees
// the running process's own. Code running outside any process (start-up,
// tools, tests) uses a block of its own that lives as long as the program.
//
// Everything here is a plain C++ object in host order; nothing is stored.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"

class RecordBuffer;
class TableStructure;

constexpr SInt16 kMaxTableContexts = 255;

// Current record numbers beyond real records.
enum : SInt32 {
  kNoCurrentRecord = -1,
  kKeptCurrentRecord = -2,  // the kept buffer is current again (the forms' blank record)
  kNewCurrentRecord = -3,
};

// One 24-byte entry of a table's record stack: what PopRecord restores.
struct RecordStackEntry {
  SInt32 record = kNoCurrentRecord;
  RecordBuffer* buffer = nullptr;  // a copy owned by the entry
  SInt32 selectionCount = 0;
  SInt32 position = 0;
  UInt8 loaded = 0;
  UInt8 readOnly = 0;  // loaded without this process's lock
  UInt8 modified = 0;
  UInt8 locked = 0;  // this process holds the record's lock
  SInt32 kept = 0;   // the query commands' member kept across push and pop
};

// One entry of a sort: direction first, then the field (table 0: the sorted
// table; another table: a field of a table the sorted one relates to), or a
// formula (the language's tokens) when formula is set. A formula the table's
// list owns (ownsFormula, set by AddSortCriterion) is a handle released when
// the list is cleared; any other stays its maker's.
struct SortLevel {
  UInt8 descending = 0;
  UInt8 ownsFormula = 0;
  SInt16 table = 0;
  SInt16 field = 0;
  const void* formula = nullptr;
};

// Per subtable field of the current record.
struct SubtableState {
  RecordBuffer* current = nullptr;  // the current subrecord, owned by the parent's chain
  SInt32 changes = 0;
  SInt32 selectionChanges = 0;
};

// The running process's choice for one relation field: each direction 0 as
// the structure says, 1 manual, 2 automatic. relatedMark is kept in the
// related table's state for the related field: 2 once a one-to-many
// direction towards it became automatic, 0 when it changed otherwise.
struct FieldRelationModes {
  UInt8 manyToOne = 0;
  UInt8 oneToMany = 0;
  UInt8 relatedMark = 0;
};

struct TableState {
  SInt16 table = 0;
  // The current record.
  SInt32 currentRecord = kNoCurrentRecord;
  RecordBuffer* record = nullptr;         // owned
  RecordBuffer* storedVersion = nullptr;  // owned: the record as stored, while it is modified
  RecordBuffer* storedCopy = nullptr;     // owned
  SInt32 storedSize = 0;
  UInt8 loaded = 0;
  UInt8 lockedElsewhere =
      0;                    // loaded read-only: another process holds it, or the table is read-only
  UInt8 readOnlyTable = 0;  // records load without locking
  UInt8 locked = 0;         // this process holds the current record's lock
  UInt8 modified = 0;
  UInt8 deleted = 0;
  UInt8 isNew = 0;
  UInt8 loadFailed = 0;
  UInt8 lockDialogShown = 0;
  UInt8 keepRecord = 0;
  UInt8 loadOption = 0;
  UInt8 showRecords = 1;

  // The current selection.
  Handle selection = nullptr;
  UInt8 selectionIsBitmap = 0;
  UInt8 selectionPaged = 0;
  SInt32 bitmapBits = 0;
  SInt32 firstPositionHint = 0;
  SInt32 selectionCount = 0;
  // In the order of sortLevels: set by a sort, cleared by any other change.
  UInt8 selectionSorted = 0;
  SInt32 position = 17000000;
  SInt32 selectionCounter = 0;
  SInt32 changeCounter = 0;  // every change of the selection or the current record
  SInt32 workWord = 0;
  void* selectionStore = nullptr;  // owned by the selection module (position cursor, page file)

  // The running transaction.
  void* transactionAddresses = nullptr;
  void* transactionNewAddresses = nullptr;
  SInt32 transactionRecordDelta = 0;
  SInt32 transactionNewRecords = 0;

  // Sequence numbers.
  UInt8 sequenceDrawn = 0;
  UInt8 sequenceUsed = 0;
  UInt8 sequenceTaken = 0;
  UInt8 sequencePeek = 0;
  UInt8 sequenceReserved = 0;
  UInt8 sequenceReset = 0;
  UInt8 sequenceNoAdvance = 0;
  SInt32 sequenceNumber = 0;  // the number taken or reserved for the current record

  std::vector<RecordStackEntry> recordStack;

  // Owned by the subsystems that make them.
  void* highlightedSet = nullptr;  // VUserSet
  void* inputForm = nullptr;       // TableFormRef
  void* outputForm = nullptr;
  Handle labelSettings = nullptr;
  SInt32 displaySettings = 0;

  std::vector<SortLevel> sortLevels;
  // Set when the language's field sort kept its levels for its next call
  // instead of sorting: that call continues the list.
  UInt8 sortLevelsKept = 0;
  SInt16 criteriaCount = 0;  // negative once used
  Handle criteriaLines = nullptr;
  Handle criteriaExtras = nullptr;

  SInt32 sortThreshold = 0;
  SInt32 indexThreshold = 0;
  SInt32 queryThreshold = 0;
  UInt8 thresholdFlag = 0;

  std::vector<SubtableState> subtables;           // [field - 1]
  std::vector<FieldRelationModes> relationModes;  // [field - 1], grown on first use
};

// The process's cursor over a record image being written or read.
struct RecordImageCursor {
  Handle handle = nullptr;
  SInt32 length = 0;  // bytes written (write position)
  SInt32 capacity = 0;
  SInt32 readPosition = 0;
};

// A record loaded by an automatic relation, kept on the process's record stack.
struct RelatedRecordEntry {
  SInt16 table = 0;
  SInt16 spare = 0;
  SInt32 record = -1;
  SInt32 position = 0;
};
constexpr SInt32 kRelatedRecordStackBytes = 3060;
constexpr SInt32 kRelatedRecordEntrySize = 12;

// A set of table numbers 0-255.
struct TableSet {
  std::array<UInt8, 32> bits{};
  bool Has(SInt16 table) const {
    return table >= 0 && table < 256 && (bits[size_t(table) >> 3] & (1 << (table & 7)));
  }
  void Add(SInt16 table) {
    if (table >= 0 && table < 256) bits[size_t(table) >> 3] |= UInt8(1 << (table & 7));
  }
  void Remove(SInt16 table) {
    if (table >= 0 && table < 256) bits[size_t(table) >> 3] &= UInt8(~(1 << (table & 7)));
  }
};

// One running table trigger: the record current when it started, its table
// and event.
struct TriggerStackEntry {
  SInt32 record = kNoCurrentRecord;
  SInt16 table = 0;
  UInt8 event = 0;
};

// What the engine keeps per process beside its tables.
struct EngineProcessGlobals {
  SInt16 currentIndexNumber = 0;
  RecordImageCursor imageCursor;
  // Where queries send what they find: 0 the current selection, 1 a named
  // set, 2 a named selection (both named by queryDestinationName), 3 the
  // count, kept in queryFoundCount and handed to queryDestinationVariable.
  SInt32 queryDestination = 0;
  UInt8 queryDestinationName[81] = {};       // length-prefixed, at most 80 characters
  void* queryDestinationVariable = nullptr;  // the language's variable reference
  UInt8 queryFlags = 0;                      // kQueryInSelection, kQueryFromClient
  SInt32 queryLimit = 0;     // an index search stops at this many records; 0 or less: no limit
  UInt8 queryLockAware = 0;  // wait for records locked by others, then collect them
  SInt32 queryLockWait = 0;  // ticks
  SInt32 queryFoundCount = 0;
  // The rest of the destination a client sets for its next query, stored as
  // it sent it (in its order) and left to the query engine: the int16 and
  // int32 after the kind, the reference of the client's variable that
  // receives the count, two int32 and two bytes.
  struct ClientQueryDestination {
    SInt16 word = 0;
    SInt32 value = 0;
    UInt8 variableReference[32] = {};
    SInt32 values[2] = {};
    UInt8 bytes[2] = {};
  } clientQueryDestination;
  std::shared_ptr<void> report;  // the report accumulators (ReportAccumulators.h)
  SInt32 saveMarkers[2] = {};
  std::vector<RelatedRecordEntry> relatedRecords;
  bool allManyToOneAutomatic = false;  // the process-wide overrides of the relation modes
  bool allOneToManyAutomatic = false;
  TableSet automaticRelationsOff;  // tables GotoRecord does not load related records into
  TableSet deletingFrom;           // tables being deleted from
  UInt16 lastStamp = 0;
  void* transaction = nullptr;  // the running transaction's workspace, null outside one

  // Table triggers of the process: no trigger runs while triggersSuspended
  // is above 0 (log replay, sorting and index building raise it); the
  // triggers running now, innermost last, with the deepest nesting seen;
  // the event of the innermost one (0 none) and its debugger descriptor.
  SInt16 triggersSuspended = 0;
  std::vector<TriggerStackEntry> triggerStack;
  SInt16 triggerStackHighWater = 0;
  SInt16 triggerEvent = 0;
  const void* triggerDescriptor = nullptr;
};

// Bits of EngineProcessGlobals::queryFlags.
enum : UInt8 {
  kQueryInSelection = 0x01,  // the next query searches the current selection only
  kQueryFromClient = 0x02,   // a client's query: a count stays in the process
};

struct TableContextBlock {
  std::array<TableState*, kMaxTableContexts> tables{};  // [table - 1]
  EngineProcessGlobals engine;
};

// The program's own block, used outside processes.
inline TableContextBlock& ProgramTableContexts() {
  static TableContextBlock block;
  return block;
}
// The running process's block (the program's own outside processes).
inline TableContextBlock& CurrentTableContexts() {
  void* block = platform::gProcessGlobals.tableContexts;
  return block ? *static_cast<TableContextBlock*>(block) : ProgramTableContexts();
}
// Makes the running process's state of a table (1-255) whose slot is empty.
TableState* MakeTableState(SInt16 table);
// The running process's state of a table (1-255), made on first use; null
// for a number outside 1..255. Inline: every field set and record step asks.
inline TableState* GetTableState(SInt16 table) {
  if (table < 1 || table > kMaxTableContexts) return nullptr;
  TableState* const state = CurrentTableContexts().tables[std::size_t(table - 1)];
  return state ? state : MakeTableState(table);
}
// The same, by the table number of a table structure.
TableState* GetTableContext(const TableStructure& structure);
EngineProcessGlobals& GetEngineProcessGlobals();

// Makes a block, or completes an existing one, with a state for every table
// from firstTable + 1 to the data file's table count. The shell installs
// this as its table-context maker.
void* MakeTableContexts(void* block, SInt16 firstTable);
// What the layers above the record layer keep in a table state (the
// selection and its page file, the user set) is freed by their own call,
// run for each state before FreeTableContexts (CurrentRecord.h) deletes it, while the block
// being freed is the running one. Several layers may register; a call
// registered twice runs once.
using TableStateReleaseHook = void (*)(TableState& state);
void AddTableStateReleaseHook(TableStateReleaseHook hook);
void RemoveTableStateReleaseHook(TableStateReleaseHook hook);
// Runs the registered calls for one state (FreeTableContexts does, first).
void RunTableStateReleaseHooks(TableState& state);

// The program-wide counter that stamps record buffers.
UInt16 NextRecordStamp();
