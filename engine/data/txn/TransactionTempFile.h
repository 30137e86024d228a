// The transaction temporary file: ".TempCache." followed by the process
// number, in the data file's folder. When the cache is short, a transaction's
// private copies are written out there instead of being held in memory. The
// file is made on the first copy written out and deleted when the
// transaction is validated or cancelled, when its process ends, and (left
// over by a crash) when the database opens.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

class TransactionTempFile {
 public:
  explicit TransactionTempFile(SInt16 process) : process_(process) {}
  ~TransactionTempFile() { IgnoreError(Delete(), "a destructor has no one to tell"); }
  TransactionTempFile(const TransactionTempFile&) = delete;
  TransactionTempFile& operator=(const TransactionTempFile&) = delete;

  // Appends bytes; *position tells where they went. The file is created on
  // the first call.
  [[nodiscard]] OSErr Append(const void* data, SInt32 count, SInt64* position);
  [[nodiscard]] OSErr Read(SInt64 position, void* data, SInt32 count);
  // Closes and deletes the file (nothing when it was never made).
  [[nodiscard]] OSErr Delete();
  bool Exists() const { return fork_ != 0; }

 private:
  SInt16 process_;
  SInt16 fork_ = 0;
  FSRef ref_;
  SInt64 end_ = 0;
};

// The file's name for a process.
std::string TransactionTempFileName(SInt16 process);
// The file of a process in the open data file's folder.
[[nodiscard]] OSErr TransactionTempFileRef(SInt16 process, FSRef* file);
// Deletes every transaction temporary file in the open data file's folder
// (the opening calls it: any such file is a crash's leftover). Answers how
// many it deleted.
SInt32 DeleteLeftoverTransactionFiles();
