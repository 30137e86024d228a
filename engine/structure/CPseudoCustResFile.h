// CPseudoCustResFile: the alternate resource file beside a structure
// ("Sales.Q7B" has "Sales.Q7A"): a pseudo-resource file that hangs from the
// structure's file object, is never in the chain (so no chain search finds
// its resources) and is created only when something is first written to it.
// While it is not open, reads answer nothing without setting an error.
#pragma once

#include <string>

#include "engine/structure/CPseudoResFile.h"

class CPseudoCustResFile : public CPseudoResFile {
 public:
  // The alternate file of the structure at structurePath; the file is
  // created with type 'BASA' and the given creator.
  CPseudoCustResFile(const std::string& structurePath, OSType creator);
  // Detaches itself from the structure's file object that holds it.
  ~CPseudoCustResFile() override;

  // The alternate file's colon path: the structure's name up to and
  // including its last period, then "Q7A" (63 characters at most).
  static std::string AlternatePath(const std::string& structurePath);

  // The Scrambled bit of the entry holding the handle; false when not open.
  bool IsScrambled(Handle data);
  // True when open; otherwise creates the file (out of the chain).
  bool EnsureCreated();
  // True when the type list is in memory.
  bool IsOpen() const { return IsForkOpen(); }
  void SetOwner(CPseudoResFile* owner) { owner_ = owner; }

 protected:
  bool MayRead() override { return IsOpen(); }
  bool PrepareWrite() override { return EnsureCreated(); }
  void JoinChain() override {}

 private:
  OSType creator_;
  CPseudoResFile* owner_ = nullptr;
};

// The structure's alternate file, opened (or created when missing) on first
// call and kept by the structure's file object; null when it could not be
// created (an alert is logged).
CPseudoCustResFile* GetAlternateFile(CPseudoResFile* structure, OSType creator);

// GetAlternateFile as an opening or a creation takes it: the file is made
// its owner's alone (mode 0600) when this call made it, whatever the
// process's umask would have left to its group.
CPseudoCustResFile* TakeAlternateFile(CPseudoResFile* structure, OSType creator);
