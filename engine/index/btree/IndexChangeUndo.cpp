#include "engine/index/btree/IndexChangeUndo.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/DataFilePageStore.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"

namespace {

// One note, in the order taken; Restore walks them newest first, so a block
// noted by nested scopes ends up with its oldest copy.
struct Note {
  enum class What : UInt8 { kBytes, kNewBlock, kHeader } what;
  DataFilePageStore* store = nullptr;  // kBytes, kNewBlock
  IndexBlockKind kind = IndexBlockKind::kPage;
  SInt32 number = 0;             // page or address-block number; the index of a header
  SInt32 address = 0, size = 0;  // kNewBlock
  std::vector<UInt8> bytes{};    // kBytes, kHeader
};

using NoteKey = std::tuple<const void*, UInt8, SInt32>;

struct Scope {
  std::size_t firstNote = 0;
  std::set<NoteKey> noted;  // blocks and headers copied in this scope
};

// The open scopes of a process. A save may wait for an index build before
// its changes, with its scope open, so each process has its own.
struct IndexUndoState {
  std::vector<Scope> scopes;
  std::vector<Note> notes;
};
std::map<SInt16, IndexUndoState> gUndo;

// The running process's scopes, null when it has none open.
IndexUndoState* Running() {
  auto it = gUndo.find(EngineProcessNumber());
  return it == gUndo.end() ? nullptr : &it->second;
}

// True when the innermost scope has not copied key yet (and notes it now).
bool FirstInScope(IndexUndoState& u, const NoteKey& key) {
  return u.scopes.back().noted.insert(key).second;
}

void RestoreTo(IndexUndoState& u, std::size_t first) {
  for (std::size_t i = u.notes.size(); i-- > first;) {
    Note& n = u.notes[i];
    switch (n.what) {
      case Note::What::kBytes: n.store->PutBackBlock(n.kind, n.number, n.bytes); break;
      case Note::What::kNewBlock: n.store->DropNewBlock(n.kind, n.number, n.address, n.size); break;
      case Note::What::kHeader: RestoreIndexHeader(n.number, n.bytes.data()); break;
    }
  }
  u.notes.resize(first);
}

}  // namespace

void BeginKeepingIndexChanges() {
  IndexUndoState& u = gUndo[EngineProcessNumber()];
  u.scopes.push_back(Scope{u.notes.size(), {}});
}

void EndKeepingIndexChanges(bool restore) {
  IndexUndoState* u = Running();
  if (!u || u->scopes.empty()) return;
  if (restore) RestoreTo(*u, u->scopes.back().firstNote);
  u->scopes.pop_back();
  if (u->scopes.empty()) gUndo.erase(EngineProcessNumber());
}

IndexChangeUndo::IndexChangeUndo() { BeginKeepingIndexChanges(); }

IndexChangeUndo::~IndexChangeUndo() {
  if (open_) EndKeepingIndexChanges(false);
}

void IndexChangeUndo::Restore() {
  if (!open_) return;
  open_ = false;
  EndKeepingIndexChanges(true);
}

bool KeepingIndexChanges() { return Running() != nullptr; }

void KeepIndexBlockBytes(DataFilePageStore* store, IndexBlockKind kind, SInt32 number,
                         const UInt8* bytes, SInt32 size) {
  IndexUndoState* u = Running();
  if (!u || !FirstInScope(*u, {store, UInt8(kind), number})) return;
  Note n{Note::What::kBytes};
  n.store = store;
  n.kind = kind;
  n.number = number;
  n.bytes.assign(bytes, bytes + size);
  u->notes.push_back(std::move(n));
}

void KeepNewIndexBlock(DataFilePageStore* store, IndexBlockKind kind, SInt32 number, SInt32 address,
                       SInt32 size) {
  IndexUndoState* u = Running();
  if (!u) return;
  Note n{Note::What::kNewBlock};
  n.store = store;
  n.kind = kind;
  n.number = number;
  n.address = address;
  n.size = size;
  u->notes.push_back(std::move(n));
}

void KeepIndexHeader(SInt32 index) {
  const UInt8* h = IndexHeaderBytes(index);
  IndexUndoState* u = Running();
  if (!h || !u || !FirstInScope(*u, {nullptr, 0xFF, index})) return;
  Note n{Note::What::kHeader};
  n.number = index;
  n.bytes.assign(h, h + kIndexHeaderSize);
  u->notes.push_back(std::move(n));
}

namespace engine_btree {
void ResetIndexChangeUndoForTests() { gUndo.clear(); }
}  // namespace engine_btree
