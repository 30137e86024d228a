// The file that holds a large selection: pages of 1024 record numbers
// (4,096 bytes, big-endian) named "<table>$<process>.sel" in the temporary
// folder. It belongs to one table's selection in one process; it is deleted
// when the selection empties or moves back into memory, and when the process
// ends (its table states are freed).
#pragma once

#include <memory>

#include "platform/Files.h"
#include "platform/MacTypes.h"

constexpr SInt32 kSelectionPageEntries = 1024;
constexpr SInt32 kSelectionPageBytes = kSelectionPageEntries * 4;

class SelectionPageFile {
 public:
  SelectionPageFile() = default;
  SelectionPageFile(const SelectionPageFile&) = delete;
  SelectionPageFile& operator=(const SelectionPageFile&) = delete;
  // Closes and deletes the file.
  ~SelectionPageFile();

  // Creates (or takes over and empties a leftover) file for the table and
  // process and opens it for writing.
  // A serial other than 0 names a file of a selection kept aside.
  [[nodiscard]] OSErr Create(SInt16 table, SInt16 process, SInt32 serial = 0);
  // Reads page n into numbers (1024 entries, host order); entries past the
  // end of the file read as -1.
  [[nodiscard]] OSErr ReadPage(SInt32 page, SInt32* numbers);
  // Writes page n from numbers.
  [[nodiscard]] OSErr WritePage(SInt32 page, const SInt32* numbers);
  // Closes and deletes the file; nothing when none is open.
  [[nodiscard]] OSErr Remove();
  // Renames the open file: serial 0 gives the table's own name, any other
  // the name of a selection kept aside (a named selection) with that serial.
  [[nodiscard]] OSErr Rename(SInt16 table, SInt16 process, SInt32 serial);

  bool IsOpen() const { return refNum_ != 0; }
  const FSRef& Ref() const { return ref_; }

 private:
  SInt16 refNum_ = 0;
  FSRef ref_;
};

// The folder page files are made in; null returns to the temporary folder.
void SetSelectionPageFolder(const FSRef* folder);
// The reference a table's page file of a process has (whether it exists or not).
[[nodiscard]] OSErr SelectionPageFileRef(SInt16 table, SInt16 process, FSRef* ref,
                                         SInt32 serial = 0);
