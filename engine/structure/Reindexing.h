// Re-indexing at opening. Index keys are built with the database's text sort
// order and comparison mode; when either changed since the data file's keys
// were built, or the structure or data file was just converted, every index
// must be rebuilt. CheckSortOrderChange decides this while the data file
// opens; QueueMissingIndexBuilds queues a build for every indexed field
// whose index is missing. The builds run later in the background index
// process, reached through IndexServices.
//
// The question "RIndex" is asked through a policy: on a server nobody is at
// the console, so the default answer is cancel (the opening is refused and
// the old keys stay untouched) unless the settings say otherwise.
#pragma once

#include <vector>

#include "engine/structure/TableStructure.h"
#include "platform/MacTypes.h"

// Answers of the "RIndex" question.
enum ReindexAnswer : SInt16 {
  kReindexKeepKeys = 0,  // the keys stay in use; the new sort order is recorded
  kReindexRefuse = 1,    // the opening fails (error 3)
  kReindexRebuild = 2,   // every index is rebuilt
};

// What re-indexing needs of the index layer and the settings:
// engine/index/jobs/IndexJobs.cpp installs the queueing, and
// app/PreferenceServices.cpp, app/StructureStartup.cpp and
// app/OpeningAnswers.cpp the rest. Each has a default that works before its
// owner is wired in.
struct IndexServices {
  // Queues the deletion of index header n (from 1). Default: none (logged).
  void (*queueIndexDeletion)(SInt32 index) = nullptr;
  // Queues the build of a field's index: the table number and the field's
  // path (subtable fields walked, then the field). Default: none (logged).
  void (*queueIndexBuild)(SInt16 table, const std::vector<SInt16>& path) = nullptr;
  // The current sort order id (chosen from 'TRI2').
  SInt16 (*currentSortOrder)() = [] { return SInt16(0); };
  // True when the application carries 'BROM' 128: a sort order change
  // alone never invalidates the keys.
  bool (*sortOrderFixed)() = [] { return false; };
  // The "RIndex" question. Default: cancel (kReindexRefuse), logged.
  ReindexAnswer (*askReindex)() = nullptr;
};
IndexServices& StructureIndexServices();

// Set by the opening when 'cmps' -1 and 'cmps' -2 differ.
bool& ComparisonModeChanged();
// Set while the structure being opened was converted from the typed older format.
bool& StructureConvertedFromTyped();

// Answers kReindexKeepKeys when the keys are fine (or, with no index at all,
// after silently recording the new sort order at offset 12 of the table
// header block), kReindexRebuild without asking after a conversion, else
// the answer to "RIndex" (keeping the keys records the new sort order).
SInt16 CheckSortOrderChange(bool dataFileConverted);

// Queues a build for every field of types 0, 1, 4, 6, 8, 9, 11 and 25 that
// is indexed with its index missing, descending into loaded subtables; path
// holds the subtable fields walked so far.
void QueueMissingIndexBuilds(SInt16 table, const TableStructure& structure,
                             std::vector<SInt16>* path);
