#include "framework/ui/views/VCommandMgr.h"

#include <cstdint>
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VCommand.h"
#include "platform/Endian.h"

namespace {

constexpr ResType kCommandTableType = MakeOSType("XCOM");
constexpr SInt32 kRecordSize = 36;
constexpr SInt32 kNameFieldSize = 32;
// Loading makes room for this many numbers past the one read, so a table
// read in ascending order grows a few times, not at every record.
constexpr SInt64 kLoadHeadroom = 100;
// Names are kept to this many characters once resolved.
constexpr UInt8 kNameLimit = 63;

// One 'XCOM' resource, locked while it is read.
class CommandRecords {
 public:
  // A resource already held by an enclosing reader (a group naming the
  // table's own resource) is left to it: released is false.
  CommandRecords(VResourceFile* file, Handle resource, bool release = true)
      : file_(file), resource_(resource), release_(release) {
    bytes_ = static_cast<const UInt8*>(file->LockResource(resource));
    const SInt32 size = bytes_ ? file->GetResourceSize(resource) : 0;
    const SInt32 declared = size >= 2 ? SInt16(platform::ReadBE16(bytes_)) : 0;
    // Records the resource is too short to hold are not read.
    const SInt32 held = size >= 2 ? (size - 2) / kRecordSize : 0;
    count_ = declared < 0 ? 0 : (declared < held ? declared : held);
  }
  ~CommandRecords() {
    if (!release_) return;
    file_->UnlockResource(resource_);
    file_->ReleaseResource(resource_);
  }
  CommandRecords(const CommandRecords&) = delete;
  CommandRecords& operator=(const CommandRecords&) = delete;

  SInt32 Count() const { return count_; }
  SInt32 Number(SInt32 i) const { return SInt32(platform::ReadBE32(Record(i))); }
  // The record's name field as a length-prefixed string; a length byte
  // beyond the field is cut to what the field holds.
  void RawName(SInt32 i, Str255 out) const {
    const UInt8* field = Record(i) + 4;
    const UInt8 length = field[0] < kNameFieldSize ? field[0] : kNameFieldSize - 1;
    out[0] = length;
    std::memcpy(out + 1, field + 1, length);
  }

 private:
  const UInt8* Record(SInt32 i) const { return bytes_ + 2 + kRecordSize * i; }

  VResourceFile* file_;
  Handle resource_;
  bool release_;
  const UInt8* bytes_ = nullptr;
  SInt32 count_ = 0;
};

// The record's name resolved through the file's strings, kept to 63
// characters, as a length-prefixed string in the file's character set.
void ResolvedName(VResourceFile* file, const CommandRecords& records, SInt32 i, Str255 out) {
  Str255 raw;
  records.RawName(i, raw);
  file->ResolveStringRef(out, raw);
  if (out[0] > kNameLimit) out[0] = kNameLimit;
}

SInt32 Magnitude(SInt32 n) { return n == INT32_MIN ? INT32_MAX : (n < 0 ? -n : n); }

}  // namespace

VCommandMgr::VCommandMgr(VResourceFile* file, SInt16 id) {
  if (file) LoadFromResource(file, id);
}

VCommandMgr::~VCommandMgr() { DeleteAll(); }

void VCommandMgr::DeleteAll() {
  // The commands go together, so their group links need not be undone.
  for (SInt32 i = 0; i < count; ++i) delete table[i];
  if (tableHandle) {
    VMemoryMgr* memory = Framework().memoryMgr;
    memory->UnlockHandle(tableHandle);
    memory->DisposeHandle(tableHandle);
  }
  tableHandle = nullptr;
  table = nullptr;
  count = 0;
}

bool VCommandMgr::Resize(SInt32 slots) {
  if (slots == count) return true;
  const SInt64 bytes = SInt64(slots) * SInt64(sizeof(VCommand*));
  if (slots < 0 || bytes > INT32_MAX) return false;
  VMemoryMgr* memory = Framework().memoryMgr;
  if (!memory) return false;
  if (!tableHandle) {
    Handle made = memory->NewHandleClear(SInt32(bytes), 0);
    if (!made) return false;
    tableHandle = made;
  } else {
    // A locked block cannot move, so it is unlocked for the resize and
    // locked again wherever it lands.
    memory->UnlockHandle(tableHandle);
    const bool resized = memory->SetHandleSizeClear(tableHandle, UInt32(bytes));
    table = static_cast<VCommand**>(memory->LockHandle(tableHandle));
    if (!resized) return false;
  }
  table = static_cast<VCommand**>(memory->LockHandle(tableHandle));
  count = slots;
  return true;
}

void VCommandMgr::Store(SInt32 n, VCommand* command) {
  VCommand*& slot = table[n - 1];
  if (slot) {
    // A command replaced alone must not stay behind in a group's members.
    slot->LeaveGroups();
    delete slot;
  }
  slot = command;
}

void VCommandMgr::LoadFromResource(VResourceFile* file, SInt16 id) {
  DeleteAll();
  if (!file) return;
  Handle resource = file->GetResource(kCommandTableType, id, nullptr);
  if (!resource) return;
  // The highest number the table made room for. However the load ends (a
  // table that cannot grow, object memory refused), the table is cut to it,
  // so no slot lies beyond the last number read.
  struct CutAtEnd {
    VCommandMgr* table;
    SInt32 highest = 0;
    ~CutAtEnd() {
      if (highest < table->count) table->Resize(highest);
      if (table->count == 0) table->DeleteAll();
    }
  } end{this};
  // Makes room for number n; false when the table cannot grow.
  auto makeRoom = [&](SInt32 n) {
    if (SInt64(n) + kLoadHeadroom > count) {
      const SInt64 wanted = SInt64(n) + kLoadHeadroom;
      if (wanted > INT32_MAX || !Resize(SInt32(wanted))) return false;
    }
    if (n > end.highest) end.highest = n;
    return true;
  };
  CommandRecords records(file, resource);
  for (SInt32 i = 0; i < records.Count(); ++i) {
    const SInt32 n = records.Number(i);
    if (n == 0) continue;
    const SInt32 a = Magnitude(n);
    if (!makeRoom(a)) return;
    Str255 name;
    ResolvedName(file, records, i, name);
    VStr<63> text;
    text.FromPStringInCharSet(name, file->GetCharSet());
    auto* command = new VCommand(a, text, n < 0);
    Store(a, command);
    if (n > 0) continue;
    Handle memberResource = file->GetNamedResource(kCommandTableType, name, nullptr);
    if (!memberResource) continue;
    CommandRecords members(file, memberResource, memberResource != resource);
    for (SInt32 j = 0; j < members.Count(); ++j) {
      const SInt32 b = Magnitude(members.Number(j));
      // A group is never a member of itself: storing it there would delete
      // the group while its members are being read.
      if (b == 0 || b == a) continue;
      if (!makeRoom(b)) return;
      Str255 memberName;
      ResolvedName(file, members, j, memberName);
      VStr<63> memberText;
      memberText.FromPStringInCharSet(memberName, file->GetCharSet());
      auto* member = new VCommand(b, memberText, false);
      Store(b, member);
      member->JoinGroup(command);
    }
  }
}

VCommand* VCommandMgr::GetCommand(SInt32 n) const {
  if (n < 1 || n > count) return nullptr;
  return table[n - 1];
}

VCommand* VCommandMgr::AddCommand(SInt32 n, const VString& name) {
  if (n < 1) return nullptr;
  if (n <= count && table[n - 1]) return nullptr;
  if (n > count && !Resize(n)) return nullptr;
  auto* command = new VCommand(n, name, false);
  table[n - 1] = command;
  return command;
}

void VCommandMgr::RemoveCommand(SInt32 n) {
  if (n < 1 || n > count || !table[n - 1]) return;
  table[n - 1]->LeaveGroups();
  delete table[n - 1];
  table[n - 1] = nullptr;
}

SInt32 VCommandMgr::GetEditCommandBits() const {
  SInt32 bits = 0;
  for (SInt32 n = kCommandUndo; n <= kCommandSelectAll; ++n) {
    const VCommand* command = GetCommand(n);
    if (command && command->IsEnabled()) bits |= 1 << (n - 1);
  }
  return bits;
}

bool VCommandMgr::UpdateEditCommands(SInt32 enabledBits, const VString& undoName,
                                     const VString& redoName, SInt32 mode) {
  const SInt32 current = GetEditCommandBits();
  if (VCommand* undo = GetCommand(kCommandUndo)) undo->SetName(undoName);
  if (VCommand* redo = GetCommand(kCommandRedo)) redo->SetName(redoName);
  if (mode == 0 && (enabledBits & kEditBitsAll) == current) return false;
  for (SInt32 n = kCommandUndo; n <= kCommandSelectAll; ++n)
    if (VCommand* command = GetCommand(n)) command->SetEnabled((enabledBits >> (n - 1)) & 1, mode);
  return true;
}
