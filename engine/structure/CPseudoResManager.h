// CPseudoResManager: the one manager of pseudo-resource files. It keeps the
// chain of open files (newest first) with a current file, and the list of
// every constructed file object. A search for a resource starts at the
// current file and walks the chain to its end, so files opened after the
// current one are hidden until made current. The list of all files (in
// order of construction) traces a data handle back to its file.
//
// The current file is program-wide, not per process: code that changes it
// for a moment restores it before it yields.
#pragma once

#include <vector>

#include "engine/structure/CPseudoResFile.h"

class CPseudoResManager {
 public:
  // From the current file along the chain; -4 when there is no current file.
  bool AddResource(Handle data, ResType type, SInt16 id);
  bool WriteResourceData(const void* data, SInt32 length, ResType type, SInt16 id, SInt32 stamp);
  Handle GetResource(ResType type, SInt16 id, bool includeHidden);
  bool VisitResource(ResType type, SInt16 id, bool includeHidden, PseudoResVisitor* visitor);
  SInt16 GetNamedResource(ResType type, ConstStringPtr name, bool includeHidden);
  bool GetResourceName(ResType type, SInt16 id, StringPtr name32);
  bool SetResourceName(ResType type, SInt16 id, ConstStringPtr name);
  Handle GetResourceNames(ResType type);
  std::vector<SInt16> GetResourceIds(ResType type);
  std::vector<ResType> GetTypes();
  SInt32 GetResourceSize(ResType type, SInt16 id);
  bool ChangedResource(Handle data);
  Handle GetEntryHandle(ResType type, SInt16 id);
  // The file that holds a data handle, last registered first; -3 when none.
  CPseudoResFile* FindFileOfHandle(Handle data);
  // The first file from the current one that has the entry (hidden included).
  CPseudoResFile* FindFileWithEntry(ResType type, SInt16 id);

  CPseudoResFile* Current() const { return current_; }
  void SetCurrent(CPseudoResFile* file) { current_ = file; }
  CPseudoResFile* Head() const { return head_; }
  bool InChain(const CPseudoResFile* file) const;
  // Puts the file at the head of the chain and makes it current.
  void Link(CPseudoResFile* file);
  // Takes the file out of the chain; the current file moves to the next
  // file, or to the previous one when the file was the last.
  void Unlink(CPseudoResFile* file);

  void Register(CPseudoResFile* file) { all_.push_back(file); }
  void Unregister(CPseudoResFile* file);
  const std::vector<CPseudoResFile*>& AllFiles() const { return all_; }
  // Last registered first; null (without error) for 0.
  CPseudoResFile* FindByRefNum(SInt16 refNum) const;

 private:
  CPseudoResFile* current_ = nullptr;
  CPseudoResFile* head_ = nullptr;
  std::vector<CPseudoResFile*> all_;
};

// The manager; made by InitPseudoResources (or on first use).
CPseudoResManager& PseudoResManager();
