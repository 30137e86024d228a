#include "engine/index/btree/IndexChangeUndo.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/ResetForTests.h"

namespace {

// One note, in the order taken; Restore walks them newest first, so a block
// noted by nested scopes ends up with its oldest copy.
struct Note {
  enum class What : UInt8 { kBytes, kNewBlock, kHeader } what;
  IndexBlockUndoTarget* store = nullptr;  // kBytes, kNewBlock
  IndexHeaderPutBack putBack = nullptr;   // kHeader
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
// its changes, with its scope open, so each process has its own. A process
// keeps its entry, empty, once its last scope closed: every save opens one
// again, and would otherwise make the entry and its lists anew.
struct IndexUndoState {
  std::vector<Scope> scopes;
  std::vector<Note> notes;
};
std::map<SInt16, IndexUndoState> gUndo;

// The byte copies of notes no longer needed, for the next ones: every save
// copies the same few index pages (whole pages), and would otherwise make
// and drop a vector for each.
std::vector<std::vector<UInt8>> gSpareCopies;
constexpr std::size_t kSpareCopiesKept = 64;

// The running process's scopes, null when it has none open.
IndexUndoState* Running() {
  auto it = gUndo.find(EngineProcessNumber());
  return it == gUndo.end() || it->second.scopes.empty() ? nullptr : &it->second;
}

// Drops the notes from `first` on, keeping their copies for later notes.
void DropNotes(IndexUndoState& u, std::size_t first) {
  for (std::size_t i = first; i < u.notes.size(); ++i) {
    std::vector<UInt8>& bytes = u.notes[i].bytes;
    if (bytes.capacity() == 0 || gSpareCopies.size() >= kSpareCopiesKept) continue;
    gSpareCopies.push_back(std::move(bytes));
  }
  u.notes.resize(first);
}

// A copy of size bytes at `bytes`, in a spare vector when one is kept.
std::vector<UInt8> CopyOf(const UInt8* bytes, SInt32 size) {
  std::vector<UInt8> copy;
  if (!gSpareCopies.empty()) {
    copy.swap(gSpareCopies.back());
    gSpareCopies.pop_back();
  }
  copy.assign(bytes, bytes + size);
  return copy;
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
      case Note::What::kHeader: n.putBack(n.number, n.bytes.data()); break;
    }
  }
  DropNotes(u, first);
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
  if (u->scopes.empty()) DropNotes(*u, 0);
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

void KeepIndexBlockBytes(IndexBlockUndoTarget* store, IndexBlockKind kind, SInt32 number,
                         const UInt8* bytes, SInt32 size) {
  IndexUndoState* u = Running();
  if (!u || !FirstInScope(*u, {store, UInt8(kind), number})) return;
  Note n{Note::What::kBytes};
  n.store = store;
  n.kind = kind;
  n.number = number;
  n.bytes = CopyOf(bytes, size);
  u->notes.push_back(std::move(n));
}

void KeepNewIndexBlock(IndexBlockUndoTarget* store, IndexBlockKind kind, SInt32 number,
                       SInt32 address, SInt32 size) {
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

void KeepIndexHeader(SInt32 index, const UInt8* header, IndexHeaderPutBack putBack) {
  IndexUndoState* u = Running();
  if (!header || !u || !FirstInScope(*u, {nullptr, 0xFF, index})) return;
  Note n{Note::What::kHeader};
  n.putBack = putBack;
  n.number = index;
  n.bytes.assign(header, header + kIndexHeaderSize);
  u->notes.push_back(std::move(n));
}

namespace engine_btree {
void ResetIndexChangeUndoForTests() {
  gUndo.clear();
  gSpareCopies.clear();
}
}  // namespace engine_btree
