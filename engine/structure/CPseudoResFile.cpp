// CPseudoResFile: reading, placing and writing back the resources of one
// pseudo-resource file.
//
// The in-memory picture of a file is: the header's four numbers, the map
// table (one file offset per map page), the map pages read so far (each
// with a changed mark), and the type list with one PseudoResEntry per
// resource. Resource data in memory is always big-endian and unscrambled;
// the file's byte order and the scrambling are applied only on the way to
// and from the fork, so every caller reads the same bytes whatever the file.
//
// Space is handed out first fit over the allocation map in 64-byte units;
// the file only grows. A write-back never writes into the file it
// replaces: its writes (changed data, type list, header, pages, map table)
// are staged in memory, a copy of the file with them is written beside it
// and made durable, and the copy moves over the file, its folder synced. A
// crash at any write leaves the old file or the new one, whole. Data
// written at once between write-backs goes into space the file on disk
// does not use: blocks freed in between are freed only when the next
// write-back begins.
#include "engine/structure/CPseudoResFile.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <utility>

#include "engine/structure/ResourceByteOrder.h"
#include "engine/structure/StructureKeys.h"
#include "engine/structure/StructureServices.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/InitApplication.h"

using namespace pseudores;
using platform::ByteOrder;

namespace {

// Pages of a staged write-back, and the chunk its copy is written in.
constexpr SInt64 kStagePage = 4096;
// One mebibyte is held at a time while the copy is filled, so the memory needed for the chunk does
// not grow with the file.
constexpr SInt64 kCopyChunk = 1 << 20;
// The copy a write-back fills beside the file: its name and this.
constexpr const char* kReplacementSuffix = ".saving";

// The clock's unsigned seconds are kept in a signed word with the same bits, so a value from 2^31
// up shows as negative. Stamps serve as scrambling keys too, where the bits count and not the
// sign.
SInt32 NowStamp() {
  UInt32 secs = 0;
  GetDateTime(&secs);
  return SInt32(secs);
}

// For values of zero and up: 130 with a unit of 64 gives 193 / 64 = 3 units, so 192, while 128
// stays 128.
SInt64 RoundUp(SInt64 value, SInt64 unit) { return (value + unit - 1) / unit * unit; }

// The version of the structure whose preferences ('PRQ7' 0) are loaded in
// the chain, for the users resource's scrambling; -1 when none are. Nothing
// is read from a file: a resource is being read or written.
SInt16 LoadedStructureVersion() {
  return StructureVersionOf(PseudoResManager().GetEntryHandle('PRQ7', 0));
}

// Sets the program's result code and turns it into the method's own answer, so one return
// statement reports both. Passing noErr also wipes a code that an inner lookup left behind.
bool Result(OSErr err) {
  SetPseudoResError(err);
  return err == noErr;
}

// An entry's length counts the block header before the data. An entry that never had data has
// length 0, which must not come out as a negative size.
SInt32 DataSize(const PseudoResEntry& e) {
  return e.length >= kBlockHeaderSize ? e.length - kBlockHeaderSize : 0;
}

bool InTagRange(UInt32 tag) { return tag >= kTagFirst && tag <= kTagLast; }

// A resource as the damage reports name it: 'TYPE' id at address (length).
std::string EntryText(ResType type, const PseudoResEntry& e) {
  char name[5] = {};
  // The type's highest byte is its first character, so the shifts run 24, 16, 8, 0. The fifth byte
  // stays 0 and ends the string.
  for (int k = 0; k < 4; ++k) name[k] = char((type >> (24 - 8 * k)) & 0xFF);
  return "resource '" + std::string(name) + "' " + std::to_string(e.id) + " at " +
         std::to_string(e.address) + " (" + std::to_string(e.length) + " bytes)";
}

// XOR undoes itself, so the same call scrambles and unscrambles. Whole four-byte words are changed
// and a remainder is left plain: of 10 bytes, 8 are changed and the last 2 are not. The table
// repeats after 16 words, that is, after 64 bytes. Words are taken big-endian on every machine, so
// the result does not depend on the host.
void Scramble(UInt8* data, SInt32 size, UInt32 key) {
  for (SInt32 i = 0; i + 4 <= size; i += 4) {
    UInt32 word = platform::ReadBE32(data + i);
    platform::WriteBE32(data + i,
                        word ^ key ^ structurekeys::kPseudoResScrambleTable[(i / 4) % 16]);
  }
}

// The names list 'NAM#' 128 parsed into host values. A damaged list parses
// as far as its bytes go.
struct NameRecord {
  SInt16 id;
  std::string name;
};
// The names of one resource type. Groups and records keep the order they had in the list, so that
// a list parsed and encoded again changes only where it was edited.
struct NameGroup {
  ResType type;
  std::vector<NameRecord> records;
};

// The list is a four-byte group count, then for each group its type, a record count and that many
// records of fixed size: an id, a length byte and the characters. Numbers are big-endian, as
// resource data in memory is.
std::vector<NameGroup> ParseNames(Handle h) {
  std::vector<NameGroup> groups;
  if (!h || !*h) return groups;
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  SInt64 size = GetHandleSize(h);
  if (size < 4) return groups;
  SInt64 count = SInt32(platform::ReadBE32(p));
  SInt64 pos = 4;
  // Counts come from the data and are not relied on: a group or record is read only while it fits
  // in the handle, and a negative count reads nothing.
  for (SInt64 g = 0; g < count && pos + 8 <= size; ++g) {
    NameGroup group{platform::ReadBE32(p + pos), {}};
    SInt64 n = SInt32(platform::ReadBE32(p + pos + 4));
    pos += 8;
    for (SInt64 r = 0; r < n && pos + kNameRecordSize <= size; ++r, pos += kNameRecordSize) {
      // A length byte above the limit is cut to it, the same limit EncodeNames writes with.
      UInt8 len = std::min<UInt8>(p[pos + 2], kMaxNameLength);
      group.records.push_back({SInt16(platform::ReadBE16(p + pos)),
                               std::string(reinterpret_cast<const char*>(p + pos + 3), len)});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// The inverse of ParseNames. Names over the limit are cut, and the zero fill from the resize
// leaves the unused end of a record as zeros.
std::vector<UInt8> EncodeNames(const std::vector<NameGroup>& groups) {
  std::vector<UInt8> out(4);
  platform::WriteBE32(out.data(), UInt32(groups.size()));
  for (const NameGroup& g : groups) {
    // The place is kept as an index because the resize below may move the buffer, which would
    // leave a pointer dangling.
    size_t at = out.size();
    out.resize(at + 8 + g.records.size() * kNameRecordSize, 0);
    platform::WriteBE32(&out[at], g.type);
    platform::WriteBE32(&out[at + 4], UInt32(g.records.size()));
    at += 8;
    for (const NameRecord& r : g.records) {
      platform::WriteBE16(&out[at], UInt16(r.id));
      size_t len = std::min<size_t>(r.name.size(), kMaxNameLength);
      out[at + 2] = UInt8(len);
      std::memcpy(&out[at + 3], r.name.data(), len);
      at += kNameRecordSize;
    }
  }
  return out;
}

// The first byte of a Pascal string is its length. Cutting it here keeps what is stored the same
// as what EncodeNames can write.
std::string NameFromPString(ConstStringPtr name) {
  return std::string(reinterpret_cast<const char*>(name + 1),
                     std::min<size_t>(name[0], kMaxNameLength));
}

// Fills all 32 bytes, not just the name, so that GetResourceNames can copy the buffer whole
// without carrying over stack contents.
void StringToName32(const std::string& s, StringPtr name32) {
  std::memset(name32, 0, 32);
  size_t len = std::min<size_t>(s.size(), kMaxNameLength);
  name32[0] = UInt8(len);
  std::memcpy(name32 + 1, s.data(), len);
}

}  // namespace

// Nothing is opened here. The object gets its number and is registered, so it can be found by
// number or by handle, but it joins the search chain only through JoinChain after an opening or a
// creation.
CPseudoResFile::CPseudoResFile(const std::string& colonPath, bool readOnly)
    : path_(colonPath), file_(colonPath), readOnly_(readOnly) {
  refNum_ = NextPseudoResRefNum();
  PseudoResManager().Register(this);
}

// The alternate goes first, because its destructor still calls back into this object. Nothing is
// written on this path: unsaved changes are lost unless Close wrote them before. Unlinking also
// moves the manager's current file off this one.
CPseudoResFile::~CPseudoResFile() {
  delete alternate_;
  alternate_ = nullptr;
  PseudoResManager().Unlink(this);
  Shutdown();
  if (GetBaseFile() == this) SetBaseFile(nullptr);
  PseudoResManager().Unregister(this);
}

// ---------------------------------------------------------------------------
// I/O

OSErr CPseudoResFile::ForkEnd(SInt64* end) {
  // During staging the end includes what has been staged, so that later steps of a write-back see
  // the file at the size it is about to have.
  if (!fork_) return kPseudoResNoFileErr;
  OSErr err = fork_->GetEOF(end);
  if (err == noErr && Staging()) *end = std::max(*end, stagedEnd_);
  return err;
}

// Moves no file position; it makes sure the file reaches the position about to be written, filling
// the gap with zeros. With 1000 bytes held and position 1600, blocks go in at 1000 and 1512, and
// the end becomes 2024.
OSErr CPseudoResFile::Seek(SInt64 position) {
  SInt64 eof = 0;
  OSErr err = ForkEnd(&eof);
  if (err != noErr) return err;
  if (position <= eof) return noErr;
  // A position this far past the stated total is refused, so that a bad offset cannot make the
  // file grow without limit.
  if (position >= SInt64(totalSize_) + 512) return eofErr;
  static const UInt8 kZeros[512] = {};
  for (SInt64 at = eof; at < position; at += 512) {
    err = Staging() ? StageWrite(at, 512, kZeros) : fork_->Write(at, 512, kZeros);
    if (err != noErr) return err;
  }
  return noErr;
}

// The seek rule is for writes only: a read of bytes the fork does not hold
// fails, so a file whose header promises more than it holds is refused
// rather than read as zeros (and a read never writes, so a refused file is
// left as it was). A staged write-back reads the file as it will be.
OSErr CPseudoResFile::ReadAt(SInt64 position, SInt32 count, void* buffer) {
  SInt64 end = 0;
  if (OSErr err = ForkEnd(&end)) return err;
  // An empty read moves no bytes but still checks the position: one at the very end passes, one
  // beyond it fails.
  if (count <= 0) return position > end ? OSErr(eofErr) : OSErr(noErr);
  if (position + count > end) return eofErr;
  if (!Staging()) return fork_->Read(position, count, buffer);
  SInt64 forkEnd = 0;
  if (OSErr err = fork_->GetEOF(&forkEnd)) return err;
  UInt8* out = static_cast<UInt8*>(buffer);
  std::memset(out, 0, size_t(count));
  // Three layers make up a staged read: zeros, then what the fork holds, then staged pages over
  // both. With a fork of 5000 bytes, reading 300 at 4900 takes 100 from the fork and leaves 200 to
  // the staged pages.
  const SInt64 fromFork = std::clamp<SInt64>(forkEnd - position, 0, count);
  if (fromFork > 0)
    if (OSErr err = fork_->Read(position, SInt32(fromFork), out)) return err;
  PatchStaged(position, count, out);
  return position + count > end ? OSErr(eofErr) : OSErr(noErr);
}

// The gap before the position is filled first. A count of zero therefore still extends the file to
// the position, and writes nothing else.
OSErr CPseudoResFile::WriteAt(SInt64 position, SInt32 count, const void* buffer) {
  OSErr err = Seek(position);
  if (err != noErr || count <= 0) return err;
  if (Staging()) return StageWrite(position, count, static_cast<const UInt8*>(buffer));
  return fork_->Write(position, count, buffer);
}

// Keeps the bytes in memory as whole pages keyed by page number. A write of 200 bytes at 4000 puts
// 96 into page 0 and 104 into page 1. The fork is read here but not written.
OSErr CPseudoResFile::StageWrite(SInt64 position, SInt32 count, const UInt8* bytes) {
  SInt64 forkEnd = 0;
  if (OSErr err = fork_->GetEOF(&forkEnd)) return err;
  for (SInt64 at = position; at < position + count;) {
    const SInt64 index = at / kStagePage;
    const SInt64 start = index * kStagePage;
    auto [page, fresh] = staged_.try_emplace(index);
    if (fresh) {
      // A page starts as the file holds it.
      page->second.assign(size_t(kStagePage), 0);
      const SInt64 held = std::clamp<SInt64>(forkEnd - start, 0, kStagePage);
      if (held > 0)
        if (OSErr err = fork_->Read(start, SInt32(held), page->second.data())) {
          // The half-made page must go: left in the map, it would count as loaded next time and
          // its zeros would replace the file's bytes.
          staged_.erase(page);
          return err;
        }
    }
    const SInt64 n = std::min(position + count, start + kStagePage) - at;
    std::memcpy(page->second.data() + (at - start), bytes + (at - position), size_t(n));
    at += n;
  }
  // The staged end does not fall below the fork's end, so a small write in the middle does not
  // make the file look shorter.
  stagedEnd_ = std::max({stagedEnd_, forkEnd, position + count});
  return noErr;
}

// Lays the staged bytes over a buffer that already holds the fork's. For 200 bytes at 4000 with
// only page 1 staged, bytes 4096 to 4199 are copied to buffer offset 96, and the first 96 bytes
// stay as they were.
void CPseudoResFile::PatchStaged(SInt64 position, SInt64 count, UInt8* buffer) const {
  for (auto page = staged_.lower_bound(position / kStagePage);
       page != staged_.end() && page->first * kStagePage < position + count; ++page) {
    const SInt64 start = page->first * kStagePage;
    const SInt64 from = std::max(position, start);
    const SInt64 to = std::min(position + count, start + kStagePage);
    std::memcpy(buffer + (from - position), page->second.data() + (from - start),
                size_t(to - from));
  }
}

// Builds the new file from fork and staged pages, flushes it, and moves it over the old one. A
// failure at a step before the move deletes the copy and leaves the file and its open fork as they
// were.
OSErr CPseudoResFile::ReplaceWithStaged() {
  if (staged_.empty()) return noErr;
  if (!fork_) return kPseudoResNoFileErr;
  PseudoResVolume& volume = CurrentPseudoResVolume();
  const std::string copyPath = file_ + kReplacementSuffix;
  SInt64 forkEnd = 0;
  OSErr err = fork_->GetEOF(&forkEnd);
  if (err == noErr) err = volume.CreateReplacement(file_, copyPath);
  std::unique_ptr<PseudoResFork> copy;
  if (err == noErr) err = volume.OpenFork(copyPath, true, &copy);
  // The copy holds every byte up to the total its header states, so the
  // file's size always answers for its header.
  const SInt64 end = std::max({forkEnd, stagedEnd_, SInt64(totalSize_)});
  std::vector<UInt8> chunk;
  for (SInt64 at = 0; err == noErr && at < end; at += kCopyChunk) {
    const SInt32 n = SInt32(std::min<SInt64>(kCopyChunk, end - at));
    // The chunk is cleared each time, so bytes that neither the fork nor a staged page holds are
    // written as zeros and not as the last chunk's contents.
    chunk.assign(size_t(n), 0);
    const SInt64 fromFork = std::clamp<SInt64>(forkEnd - at, 0, n);
    if (fromFork > 0) err = fork_->Read(at, SInt32(fromFork), chunk.data());
    PatchStaged(at, n, chunk.data());
    if (err == noErr) err = copy->Write(at, n, chunk.data());
  }
  if (err == noErr) err = copy->Flush();
  copy.reset();
  if (err == noErr) {
    // Neither file may be open while one moves over the other.
    fork_.reset();
    const OSErr replaced = volume.Replace(copyPath, file_);
    // The file is opened again whether or not the move worked, since its fork was closed for it.
    // If the move failed, the staged pages are kept: their changed marks were already cleared, so
    // the next write-back must still carry them.
    const OSErr reopened = volume.OpenFork(file_, true, &fork_);
    if (replaced == noErr) {
      staged_.clear();
      stagedEnd_ = 0;
      return reopened;
    }
    err = replaced;
  }
  IgnoreError(volume.DeleteFile(copyPath),
              "a copy left behind is replaced by the next write-back's");
  return err;
}

// Needs writingBack_ to be set: otherwise Free would queue the blocks again instead of clearing
// their units. The queue is swapped out first, so the loop does not run over a list that Free can
// append to.
OSErr CPseudoResFile::ApplyPendingFrees() {
  std::vector<std::pair<SInt32, SInt32>> frees;
  frees.swap(pendingFrees_);
  for (const auto& [address, length] : frees)
    if (OSErr err = Free(address, length)) return err;
  return noErr;
}

// ---------------------------------------------------------------------------
// Opening, creating, closing

namespace {

// STR# 1017 item 39, the question asked before a structure that cannot be
// written is opened.
std::string ReadOnlyConfirmationText() {
  std::string text = shell::ApplicationStringText(1017, 39);
  if (text.empty())
    text =
        "The structure file cannot be written: changes made to it will not be saved. Open it "
        "anyway?";
  return text;
}

}  // namespace

// Opens the file and, if it cannot be written, may ask the user before it joins the chain. The
// order matters: a declined file has not yet become the current one, so Shutdown is enough to drop
// it.
bool CPseudoResFile::Open() {
  if (!OpenFile(false)) return false;
  if (!headerWritable_) {
    // The designer may ask to be warned when the structure opens read-only.
    SInt32 ti = 0, ei = 0;
    // The lookup includes scrambled entries. A first data byte other than 0 asks for the question;
    // a resource that is absent, empty or starts with 0 lets the file open without it.
    if (FindEntry('RWDB', -2, &ti, &ei, true)) {
      Handle h = LoadAt(ti, ei, false);
      if (h && GetHandleSize(h) > 0 && (*h)[0] != 0 &&
          !structure::ConfirmWithUser(ReadOnlyConfirmationText())) {
        Shutdown();
        return Result(userCanceledErr);
      }
    }
  }
  // Joining comes last, when nothing can refuse the file any more. The result is then set to
  // noErr, because a lookup that found no 'RWDB' resource left its own code.
  JoinChain();
  return Result(noErr);
}

// Takes big-endian files with the first tag alone, whose entries have the old, shorter size. It
// neither asks about read-only files nor marks the file open.
bool CPseudoResFile::OpenOld() {
  if (!OpenFile(true)) return false;
  JoinChain();
  return Result(noErr);
}

// Linking also makes the file the current one. The alternate file overrides this with nothing,
// which is what keeps it out of chain searches.
void CPseudoResFile::JoinChain() { PseudoResManager().Link(this); }

// Reads header, map table and type list, and checks each before the next one depends on it. On
// failure everything read is dropped, the result code is set and the fork is closed. Map pages and
// resource data are not read here; GetPage and LoadEntryData fetch them when needed.
bool CPseudoResFile::OpenFile(bool oldFormat) {
  const SInt32 openTime = NowStamp();
  PseudoResVolume& volume = CurrentPseudoResVolume();
  // An earlier opening's state is dropped first, so calling this on an open object starts afresh
  // and invalidates the handles it had given out.
  Shutdown();
  headerWritable_ = true;
  damage_.clear();
  file_ = volume.FileBehind(path_);
  OSErr err = noErr;
  // Writing is tried first, then reading. A missing file returns at once with fnfErr, the code by
  // which GetAlternateFile decides to create it; other errors lead to the read-only try.
  if (!readOnly_) {
    err = volume.OpenFork(file_, true, &fork_);
    if (err == fnfErr) return Result(err);
  }
  if (!fork_) {
    err = volume.OpenFork(file_, false, &fork_);
    if (err != noErr) return Result(err);
    if (!readOnly_) headerWritable_ = false;
  }

  UInt8 header[kHeaderSize];
  err = ReadAt(0, kHeaderSize, header);
  if (err == eofErr) err = kPseudoResNotAFileErr;
  if (err == noErr) {
    // The tag tells the byte order: it is tried as big-endian, then as little-endian, and the
    // order in which it falls in the known range becomes the file's. Old-format files are accepted
    // as big-endian only.
    if (InTagRange(platform::ReadBE32(header)))
      native_ = true;
    else if (InTagRange(platform::ReadLE32(header)) && !oldFormat)
      native_ = false;
    else
      err = kPseudoResNotAFileErr;
  }
  if (err == noErr) {
    const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
    versionTag_ = platform::Read32(header + kHeaderTag, o);
    totalSize_ = SInt32(platform::Read32(header + kHeaderTotalSize, o));
    typeListOffset_ = SInt32(platform::Read32(header + kHeaderTypeListOffset, o));
    mapTableOffset_ = SInt32(platform::Read32(header + kHeaderMapTableOffset, o));
    typeListLength_ = SInt32(platform::Read32(header + kHeaderTypeListLength, o));
    UInt32 flags = platform::Read32(header + kHeaderFlags, o);
    // The flags word counts only beside the magic number. A file just created has no magic yet, so
    // it reads as not having been left open.
    if (platform::Read32(header + kHeaderMagic, o) != kMagic) flags = 0;
    wasOpen_ = (flags & kFlagOpenForWriting) != 0;
    if (oldFormat && versionTag_ != kTagFirst) err = kPseudoResNotAFileErr;
  }
  // The real size must be known first: ValidateLayout and both readers compare offsets with held_,
  // and ReadMapTable sizes its buffer from a total that ValidateLayout has accepted.
  if (err == noErr) err = fork_->GetEOF(&held_);
  if (err == noErr) err = ValidateLayout();
  if (err == noErr) err = ReadMapTable();
  if (err == noErr) err = ReadTypeList(oldFormat ? kOldEntrySize : kEntrySize, openTime);
  if (err != noErr) {
    if (!damage_.empty())
      platform::Logf(platform::LogLevel::kError,
                     "the file %s is damaged: %s; nothing was changed in it. Restore it from a "
                     "backup before it is opened again (error %d)",
                     path_.c_str(), damage_.c_str(), int(err));
    Shutdown();
    return Result(err);
  }
  // A file that already carries the mark needs no second one. With openMarkDeferred_ set, the mark
  // waits for MarkOpenForWriting or the first write-back.
  if (!oldFormat && !readOnly_ && !wasOpen_ && !openMarkDeferred_) {
    // Mark the file open for writing once it is known to be one; a file that
    // cannot take the write opens all the same, as one that cannot be
    // written. A refused file is never written.
    if (WriteHeader(true) != noErr) headerWritable_ = false;
  }
  // ReadTypeList has just cleared this mark, so it is set here, after it. Old entries are shorter
  // than the ones EncodeTypeList writes, and the next write-back must therefore write the list
  // anew.
  if (oldFormat) typeListChanged_ = true;
  return Result(noErr);
}

// Notes what is wrong with the file being opened (logged with its path when
// the opening fails) and answers the code.
OSErr CPseudoResFile::Damage(OSErr code, std::string what) {
  damage_ = std::move(what);
  return code;
}

OSErr CPseudoResFile::ValidateLayout() {
  // Damaged numbers would otherwise be followed through the seek rule, which
  // extends the fork with zeros: refuse the file instead. Whatever the header
  // names must lie inside the header's total and inside the bytes the file
  // really holds (a file cut short is refused, not read as zeros).
  const SInt64 total = totalSize_;
  const std::string held = " (the file holds " + std::to_string(held_) + " bytes, its header " +
                           "promises " + std::to_string(total) + ")";
  // The total must at least cover the header's block and be a whole number of units, since the
  // allocation map can describe nothing finer.
  if (total < kHeaderBlockSize || total % kUnitSize != 0)
    return Damage(kPseudoResNotAFileErr,
                  "its header's total size at offset 4 (" + std::to_string(total) + ") is invalid");
  // The division rounds up: a total one byte over what a page covers needs two pages and a table
  // of 8 bytes. Sums are made in 64 bits, so large offsets cannot wrap around and pass the checks.
  const SInt64 pages = (total + kBytesPerPage - 1) / kBytesPerPage;
  const SInt64 mapEnd = SInt64(mapTableOffset_) + 4 * pages;
  if (mapTableOffset_ < kHeaderSize || mapEnd > total || mapEnd > held_)
    return Damage(kPseudoResNotAFileErr, "its map table at " + std::to_string(mapTableOffset_) +
                                             " lies outside the file" + held);
  const SInt64 listEnd = SInt64(typeListOffset_) + typeListLength_;
  // Two bytes are the least a list can take: its type count, with no types after it.
  if (typeListOffset_ < kHeaderSize || typeListLength_ < 2 || listEnd > total || listEnd > held_)
    return Damage(kPseudoResTypeListErr, "its type list at " + std::to_string(typeListOffset_) +
                                             " (" + std::to_string(typeListLength_) +
                                             " bytes) lies outside the file" + held);
  return noErr;
}

// Reads where the map pages lie, but not the pages. The page slots are left empty for GetPage to
// fill on first use.
OSErr CPseudoResFile::ReadMapTable() {
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  const SInt64 count = (SInt64(totalSize_) + kBytesPerPage - 1) / kBytesPerPage;
  std::vector<UInt8> bytes(size_t(count * 4));
  OSErr err = ReadAt(mapTableOffset_, SInt32(bytes.size()), bytes.data());
  if (err != noErr) return err;
  mapTable_.resize(size_t(count));
  pages_.clear();
  pages_.resize(size_t(count));
  for (SInt64 i = 0; i < count; ++i) {
    SInt32 place = SInt32(platform::Read32(&bytes[size_t(i * 4)], o));
    // An offset is checked against both the header's total and the bytes held, as GetPage will
    // later read a whole page there.
    if (place < kHeaderSize || place % kUnitSize != 0 ||
        SInt64(place) + kMapPageSize > totalSize_ || SInt64(place) + kMapPageSize > held_)
      return Damage(kPseudoResNotAFileErr, "its allocation map page " + std::to_string(i + 1) +
                                               " at " + std::to_string(place) +
                                               " lies outside the file");
    mapTable_[size_t(i)] = place;
  }
  mapTableChanged_ = false;
  return noErr;
}

// The list is a type count, then for each type an entry count, the type and its entries. The
// caller gives the entry size, old or current. Entries without a usable stamp take the opening
// time. The parsed list replaces types_ only after the checks pass, so a refused list leaves none.
OSErr CPseudoResFile::ReadTypeList(SInt32 entrySize, SInt32 openTime) {
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  DisposeTypeList();
  UInt8 two[2];
  if (ReadAt(typeListOffset_, 2, two) != noErr) return kPseudoResTypeListErr;
  const SInt32 typeCount = SInt16(platform::Read16(two, o));
  if (typeCount < 0) return kPseudoResTypeListErr;
  SInt64 pos = SInt64(typeListOffset_) + 2;
  std::vector<PseudoResTypeRecord> types;
  for (SInt32 t = 0; t < typeCount; ++t) {
    if (pos + 2 > totalSize_ || ReadAt(pos, 2, two) != noErr) return kPseudoResTypeListErr;
    const SInt32 n = SInt16(platform::Read16(two, o));
    const SInt64 bytes = 4 + SInt64(entrySize) * n;
    // The entry count is checked against the total before a buffer of that size is made.
    if (n < 0 || pos + 2 + bytes > totalSize_) return kPseudoResTypeListErr;
    std::vector<UInt8> buf(static_cast<size_t>(bytes));
    if (ReadAt(pos + 2, SInt32(bytes), buf.data()) != noErr) return kPseudoResTypeListErr;
    PseudoResTypeRecord record;
    record.type = platform::Read32(buf.data(), o);
    record.entries.resize(size_t(n));
    for (SInt32 i = 0; i < n; ++i) {
      const UInt8* p = &buf[size_t(4 + SInt64(entrySize) * i)];
      PseudoResEntry& e = record.entries[size_t(i)];
      e.data = nullptr;
      e.address = SInt32(platform::Read32(p + kEntryAddress, o));
      e.length = SInt32(platform::Read32(p + kEntryLength, o));
      // Bits that mean something only at run time are masked off, so an entry starts as not
      // loaded, not changed and not locked for editing.
      e.attributes = platform::Read16(p + kEntryAttributes, o) & kAttrStoredMask;
      e.id = SInt16(platform::Read16(p + kEntryId, o));
      e.stamp = entrySize >= kEntrySize ? SInt32(platform::Read32(p + kEntryStamp, o)) : openTime;
      if (e.stamp == kUnknownStamp) e.stamp = openTime;
      // An entry whose block does not lie inside the file is damage.
      if (e.length != 0 &&
          (e.length < kBlockHeaderSize || e.address < kHeaderBlockSize ||
           e.address % kUnitSize != 0 || SInt64(e.address) + e.length > totalSize_ ||
           SInt64(e.address) + e.length > held_)) {
        return Damage(kPseudoResTypeListErr, "its " + EntryText(record.type, e) +
                                                 " lies outside the file (which holds " +
                                                 std::to_string(held_) + " bytes)");
      }
    }
    types.push_back(std::move(record));
    pos += 2 + bytes;
  }
  // A block whose length reaches into the next one: reading it returns the
  // other's bytes, and writing either overwrites the other.
  std::vector<std::pair<ResType, const PseudoResEntry*>> blocks;
  for (const PseudoResTypeRecord& t : types)
    for (const PseudoResEntry& e : t.entries)
      if (e.length != 0) blocks.emplace_back(t.type, &e);
  // In address order an overlap shows up between two neighbours, so one pass is enough. A block at
  // 640 with 100 bytes ends at 740 and collides with one at 704. The pointers stay valid because
  // the parsed types are not changed meanwhile.
  std::sort(blocks.begin(), blocks.end(),
            [](const auto& a, const auto& b) { return a.second->address < b.second->address; });
  for (size_t i = 1; i < blocks.size(); ++i) {
    const PseudoResEntry& before = *blocks[i - 1].second;
    if (SInt64(before.address) + before.length > blocks[i].second->address)
      return Damage(kPseudoResTypeListErr, "its " + EntryText(blocks[i - 1].first, before) +
                                               " overlaps its " +
                                               EntryText(blocks[i].first, *blocks[i].second));
  }
  types_ = std::move(types);
  typeListChanged_ = false;
  return noErr;
}

// Writes the fields as they now stand, through WriteAt, so during a write-back the header is
// staged with everything else. The magic number is always included, which makes the flags word
// count from then on.
OSErr CPseudoResFile::WriteHeader(bool openForWriting) {
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  UInt8 header[kHeaderSize] = {};
  platform::Write32(header + kHeaderTag, versionTag_, o);
  platform::Write32(header + kHeaderTotalSize, UInt32(totalSize_), o);
  platform::Write32(header + kHeaderTypeListOffset, UInt32(typeListOffset_), o);
  platform::Write32(header + kHeaderMapTableOffset, UInt32(mapTableOffset_), o);
  platform::Write32(header + kHeaderTypeListLength, UInt32(typeListLength_), o);
  platform::Write32(header + kHeaderFlags, openForWriting ? kFlagOpenForWriting : 0, o);
  platform::Write32(header + kHeaderMagic, kMagic, o);
  return WriteAt(0, kHeaderSize, header);
}

bool CPseudoResFile::Create(OSType creator, OSType fileType) {
  if (!CreateFile(creator, fileType)) return false;
  JoinChain();
  return Result(noErr);
}

// Writes the whole image of an empty file and sets up the same state in memory, so no reading
// follows. It does not join the chain; Create does that, and the alternate file relies on it.
bool CPseudoResFile::CreateFile(OSType creator, OSType fileType) {
  PseudoResVolume& volume = CurrentPseudoResVolume();
  OSErr err = volume.CreateFile(path_, creator, fileType);
  if (err == dupFNErr) {
    // An existing file is opened, not overwritten. If that fails, the caller gets dupFNErr
    // whatever the opening's own error was.
    if (OpenFile(false)) return true;
    return Result(dupFNErr);
  }
  if (err != noErr) return Result(err);
  Shutdown();
  file_ = path_;
  err = volume.OpenFork(file_, true, &fork_);
  if (err != noErr) return Result(err);
  native_ = true;
  writeBack_ = true;
  wasOpen_ = false;
  headerWritable_ = true;
  versionTag_ = kTagNew;
  totalSize_ = kNewTotalSize;
  typeListOffset_ = kNewTypeListOffset;
  mapTableOffset_ = kInitialMapTableOffset;
  typeListLength_ = 2;

  // The layout of a new file. The header carries no magic yet and flags 0:
  // the file is marked open for writing at its first write-back.
  std::vector<UInt8> image(kNewTotalSize, 0);
  platform::WriteBE32(&image[kHeaderTag], versionTag_);
  platform::WriteBE32(&image[kHeaderTotalSize], UInt32(totalSize_));
  platform::WriteBE32(&image[kHeaderTypeListOffset], UInt32(typeListOffset_));
  platform::WriteBE32(&image[kHeaderMapTableOffset], UInt32(mapTableOffset_));
  platform::WriteBE32(&image[kHeaderTypeListLength], UInt32(typeListLength_));
  platform::WriteBE32(&image[kInitialMapTableOffset], kNewMapPageOffset);
  auto page = std::make_unique<MapPage>();
  std::memset(page->bits, 0, sizeof page->bits);
  page->changed = false;
  // The lowest bit of a byte stands for the first of its eight units: unit 10 is bit 2 of byte 1.
  // The units of the whole new file are marked used, the map page's own among them.
  for (SInt32 u = 0; u < kNewTotalSize / kUnitSize; ++u) page->bits[u / 8] |= UInt8(1 << (u % 8));
  std::memcpy(&image[kNewMapPageOffset], page->bits, kMapPageSize);
  // This goes straight to the fork, as a new file has no earlier contents to protect. The page is
  // not marked changed because the image already holds it.
  err = fork_->Write(0, SInt32(image.size()), image.data());
  if (err != noErr) {
    Shutdown();
    return Result(err);
  }
  mapTable_.assign(1, kNewMapPageOffset);
  pages_.clear();
  pages_.push_back(std::move(page));
  mapTableChanged_ = false;
  DisposeTypeList();
  return Result(noErr);
}

// Drops the fork and everything read or staged, without writing. The object stays alive and
// registered, and can be opened again.
void CPseudoResFile::Shutdown() {
  fork_.reset();
  staged_.clear();
  stagedEnd_ = 0;
  pendingFrees_.clear();
  DisposeTypeList();
  pages_.clear();
  mapTable_.clear();
  mapTableChanged_ = false;
}

// Handles still held by entries are disposed of, so pointers to them outside go stale. One
// detached with kOpDetach is no longer in its entry and survives.
void CPseudoResFile::DisposeTypeList() {
  for (PseudoResTypeRecord& t : types_)
    for (PseudoResEntry& e : t.entries)
      if (e.data) DisposeHandle(e.data);
  types_.clear();
  typeListChanged_ = false;
}

// Does the marking that an opening put off. A file already marked on disk is not written again.
// After a failed write the file counts as one that cannot be written.
bool CPseudoResFile::MarkOpenForWriting() {
  if (!openMarkDeferred_) return Result(noErr);
  if (!fork_) return Result(kPseudoResNoFileErr);
  if (!IsWritable()) return Result(wrPermErr);
  if (!wasOpen_) {
    if (OSErr err = WriteHeader(true)) {
      headerWritable_ = false;
      return Result(err);
    }
  }
  openMarkDeferred_ = false;
  return Result(noErr);
}

// Closes the alternate, writes back if asked, clears the open mark and deletes the object. A
// caller must not touch the object afterwards.
void CPseudoResFile::Close(bool writeFirst) {
  if (alternate_) {
    CPseudoResFile* alternate = alternate_;
    // The pointer is cleared first, because the alternate deletes itself in its own Close and this
    // object's destructor would otherwise delete it again. The alternate is written even when the
    // structure is not.
    alternate_ = nullptr;
    alternate->Close(true);
  }
  OSErr err = noErr;
  // Without a write-back the header is touched only if the mark was not deferred; a file never
  // marked open has no mark to clear.
  if (writeBack_ && fork_ && (writeFirst || !openMarkDeferred_)) {
    if (writeFirst) {
      WriteTypeList();
      err = PseudoResError();
    }
    if (!readOnly_) {
      // The copy made by the write-back still carries the open mark, so the closed state has to be
      // written after it. An error here counts only for a file whose header could be written, and
      // does not hide an earlier one.
      OSErr headerErr = WriteHeader(false);
      if (err == noErr && headerWritable_) err = headerErr;
    }
  }
  Shutdown();
  delete this;
  // The code is set last, because closing the alternate and the write-back set it too. The value
  // is a local, so it outlives the object.
  SetPseudoResError(err);
}

// ---------------------------------------------------------------------------
// Allocation map

OSErr CPseudoResFile::GetPage(SInt32 index, MapPage** page) {
  // Map pages are read on first use and kept. A page whose read fails is not stored, so a later
  // call tries again instead of finding an empty page that calls its units free.
  if (index < 0 || size_t(index) >= pages_.size()) return paramErr;
  if (!pages_[size_t(index)]) {
    auto fresh = std::make_unique<MapPage>();
    std::memset(fresh->bits, 0, sizeof fresh->bits);
    fresh->changed = false;
    const SInt32 place = mapTable_[size_t(index)];
    // A table entry that names no place in the file, such as the -1 of a page not yet placed,
    // gives a page of free units.
    if (place >= kHeaderSize && place < totalSize_) {
      OSErr err = ReadAt(place, kMapPageSize, fresh->bits);
      if (err != noErr) return err;
    }
    pages_[size_t(index)] = std::move(fresh);
  }
  *page = pages_[size_t(index)].get();
  return noErr;
}

// Marks a run of 64-byte units used or free. Marking past the last page adds pages, whose place
// stays -1 until PlaceNewPages finds one; freeing past it has nothing to clear.
OSErr CPseudoResFile::SetUnits(SInt64 firstUnit, SInt64 count, bool used) {
  for (SInt64 u = firstUnit; u < firstUnit + count; ++u) {
    const SInt64 index = u / kUnitsPerPage;
    if (size_t(index) >= pages_.size()) {
      if (!used) return noErr;
      while (pages_.size() <= size_t(index)) {
        auto fresh = std::make_unique<MapPage>();
        std::memset(fresh->bits, 0, sizeof fresh->bits);
        fresh->changed = true;
        pages_.push_back(std::move(fresh));
        mapTable_.push_back(-1);
        mapTableChanged_ = true;
      }
    }
    MapPage* page = nullptr;
    OSErr err = GetPage(SInt32(index), &page);
    if (err != noErr) return err;
    const SInt64 bit = u % kUnitsPerPage;
    const UInt8 mask = UInt8(1 << (bit % 8));
    UInt8& byte = page->bits[bit / 8];
    const UInt8 before = byte;
    byte = used ? UInt8(byte | mask) : UInt8(byte & ~mask);
    // The page counts as changed only if a bit really flipped, which keeps untouched pages out of
    // the write-back.
    if (byte != before) page->changed = true;
  }
  return noErr;
}

// Gives new map pages their place at the end of the file. The size of pages_ is read again in each
// round, because marking a page's own units can itself add a page that then needs a place too.
OSErr CPseudoResFile::PlaceNewPages(size_t firstNewPage) {
  for (size_t i = firstNewPage; i < pages_.size(); ++i) {
    if (mapTable_[i] != -1) continue;
    const SInt64 place = RoundUp(totalSize_, kMapPageAlignment);
    if (place + kMapPageSize > 0x7FFFFFFF) return dskFulErr;
    mapTable_[i] = SInt32(place);
    totalSize_ = SInt32(place + kMapPageSize);
    mapTableChanged_ = true;
    OSErr err = SetUnits(place / kUnitSize, kMapPageSize / kUnitSize, true);
    if (err != noErr) return err;
  }
  return noErr;
}

// Takes the first free run that is long enough, or extends the file. Sizes round up to units: 64
// bytes take 1, 65 take 2, and 0 still takes 1. The address stays 0 when it fails.
OSErr CPseudoResFile::Allocate(SInt32 size, SInt32* address) {
  *address = 0;
  const SInt64 units = std::max<SInt64>(1, (SInt64(size) + kUnitSize - 1) / kUnitSize);
  SInt64 runStart = -1, runLength = 0, found = -1;
  for (size_t p = 0; p < pages_.size() && found < 0; ++p) {
    MapPage* page = nullptr;
    OSErr err = GetPage(SInt32(p), &page);
    if (err != noErr) return err;
    for (SInt32 bit = 0; bit < kUnitsPerPage; ++bit) {
      // Outside a run, eight used units are skipped at once: 7 is added here and the loop's own
      // step adds the eighth.
      if (runLength == 0 && bit % 8 == 0 && page->bits[bit / 8] == 0xFF) {
        bit += 7;
        continue;
      }
      if (page->bits[bit / 8] & (1 << (bit % 8))) {
        runLength = 0;
        continue;
      }
      // The run length is not reset between pages, so a free run may start in one page and end in
      // the next.
      if (runLength++ == 0) runStart = SInt64(p) * kUnitsPerPage + bit;
      if (runLength >= units) {
        found = runStart;
        break;
      }
    }
  }
  // A free run at the end of the last page continues beyond it.
  if (found < 0) found = runLength > 0 ? runStart : SInt64(totalSize_) / kUnitSize;
  const SInt64 end = (found + units) * kUnitSize;
  // Room for two further map pages is kept below the 31-bit limit of file offsets, since the
  // allocation may add pages after its block.
  if (end > 0x7FFFFFFF - kMapPageSize * 2) return dskFulErr;
  // The total must include the new block before pages are placed: PlaceNewPages starts from the
  // total and would otherwise put a page into the block.
  if (end > totalSize_) totalSize_ = SInt32(end);
  const size_t oldPages = pages_.size();
  OSErr err = SetUnits(found, units, true);
  if (err == noErr) err = PlaceNewPages(oldPages);
  if (err != noErr) return err;
  *address = SInt32(found * kUnitSize);
  return noErr;
}

// Between write-backs the block is only queued, because the file on disk still uses it and new
// data is written at once. During a write-back its units are cleared directly. For address 640 and
// length 130 these are units 10 to 12.
OSErr CPseudoResFile::Free(SInt32 address, SInt32 length) {
  if (length <= 0) return noErr;
  if (writeBack_ && !writingBack_) {
    pendingFrees_.emplace_back(address, length);
    return noErr;
  }
  const SInt64 first = address / kUnitSize;
  const SInt64 last = (SInt64(address) + length - 1) / kUnitSize;
  return SetUnits(first, last - first + 1, false);
}

// ---------------------------------------------------------------------------
// Entries and data

PseudoResEntry* CPseudoResFile::EntryAt(SInt32 typeIndex, SInt32 entryIndex) {
  // Indices count from 1, so the 0 that a failed lookup leaves gives null here. The pointer lasts
  // only until entries or types are added or removed.
  if (typeIndex < 1 || size_t(typeIndex) > types_.size()) return nullptr;
  auto& entries = types_[size_t(typeIndex - 1)].entries;
  if (entryIndex < 1 || size_t(entryIndex) > entries.size()) return nullptr;
  return &entries[size_t(entryIndex - 1)];
}

// A key from the provider wins, and 0 means it has none. Otherwise the key is the entry's stamp,
// multiplied for the variant. Stored scrambled data can thus be read only with the stamp it was
// written under: whoever changes the stamp must also get the data written again.
UInt32 CPseudoResFile::ScrambleKey(ResType type, const PseudoResEntry& entry) {
  if (keyProvider_) {
    UInt32 key = keyProvider_->GetResourceKey(type, entry.id);
    if (key != 0) return key;
  }
  UInt32 key = UInt32(entry.stamp);
  if (entry.attributes & kAttrKeyVariant) key *= structurekeys::kPseudoResKeyFactor;
  return key;
}

// Makes sure the entry has its data in memory, plain and big-endian, and records that it was asked
// for. Data already there is kept, except that a file without write-back reads a changed resource
// again and so drops the change.
OSErr CPseudoResFile::LoadEntryData(ResType type, PseudoResEntry* e) {
  OSErr err = noErr;
  if (!e->data || ((e->attributes & kAttrChanged) && !writeBack_)) {
    const bool loading = PseudoResLoadEnabled();
    // With loading switched off the entry gets an empty handle and nothing is read. LoadAt can
    // later replace it when asked to reread empty ones.
    const SInt32 size = loading ? DataSize(*e) : 0;
    Handle h = e->data;
    if (h) {
      // The same handle is reused, so callers who already hold it see the data read again.
      SetHandleSize(h, size);
      err = MemError();
    } else {
      h = NewHandle(size);
      err = h ? OSErr(noErr) : MemError();
    }
    if (err == noErr && size > 0) {
      err = ReadAt(SInt64(e->address) + kBlockHeaderSize, size, *h);
      // Unscrambling comes before the byte-order conversion, the reverse of WriteEntryData,
      // because the scrambling was laid over bytes in the file's order.
      if (err == noErr && (e->attributes & kAttrScrambled))
        Scramble(reinterpret_cast<UInt8*>(*h), size, ScrambleKey(type, *e));
      if (err == noErr && !native_) ConvertFromFileOrder(type, e->id, size, *h);
    }
    if (err == noErr) {
      e->data = h;
      HUnlock(h);
      e->attributes = UInt16((e->attributes & ~(kAttrChanged | kAttrLocked)) | kAttrPurgeable);
    } else {
      // A handle that could not be filled is thrown away, so the entry does not keep partly read
      // data, and a handle held from before is gone too.
      if (h) DisposeHandle(h);
      e->data = nullptr;
      e->attributes &= UInt16(~(kAttrChanged | kAttrLocked | kAttrPurgeable));
    }
  }
  // Getting a resource pins it: the purgeable bit is cleared so that Purge passes it by. The
  // fetched bit records that it was purgeable, or newly loaded, just before this get. A second get
  // finds it pinned and clears the fetched bit, which WasFetched reports.
  if (e->attributes & kAttrPurgeable)
    e->attributes = UInt16((e->attributes | kAttrFetched) & ~kAttrPurgeable);
  else
    e->attributes &= UInt16(~kAttrFetched);
  if (err == noErr && !e->data) err = kPseudoResNotFoundErr;
  return err;
}

// Returns the entry's own handle, which stays the file's property, or null with the reason in the
// result code. The reread of empty handles is left to the caller, since an empty one may also be a
// truly empty resource.
Handle CPseudoResFile::LoadAt(SInt32 typeIndex, SInt32 entryIndex, bool rereadEmpty) {
  PseudoResEntry* e = EntryAt(typeIndex, entryIndex);
  if (!e) {
    Result(kPseudoResNotFoundErr);
    return nullptr;
  }
  // An empty handle left by a get while loading was off is read again; an
  // emptied resource that still has to be written is kept.
  if (rereadEmpty && e->data && GetHandleSize(e->data) == 0 && !(e->attributes & kAttrChanged)) {
    DisposeHandle(e->data);
    e->data = nullptr;
  }
  OSErr err = LoadEntryData(types_[size_t(typeIndex - 1)].type, e);
  Result(err);
  return err == noErr ? e->data : nullptr;
}

OSErr CPseudoResFile::WriteEntryData(ResType type, PseudoResEntry* e) {
  const SInt32 size = GetHandleSize(e->data);
  if (size + kBlockHeaderSize != e->length) {
    // The handle changed size after it was last marked changed: give it a
    // block of its size, or the write would run over its neighbour.
    if ((SInt64(size) + kBlockHeaderSize + kUnitSize - 1) / kUnitSize !=
        (SInt64(e->length) + kUnitSize - 1) / kUnitSize) {
      // The old block is given up before a new one is sought. During a write-back its units are
      // free at once, so the new block may start in the same place.
      OSErr err = Free(e->address, e->length);
      if (err == noErr) err = Allocate(size + kBlockHeaderSize, &e->address);
      if (err != noErr) return err;
    }
    e->length = size + kBlockHeaderSize;
    typeListChanged_ = true;
  }
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  // The block is built in a separate buffer, so conversion and scrambling do not touch the handle
  // that callers may be reading.
  std::vector<UInt8> block(size_t(size) + kBlockHeaderSize);
  platform::Write16(&block[0], kBlockMarker, o);
  platform::Write32(&block[2], type, o);
  platform::Write16(&block[6], UInt16(e->id), o);
  if (size > 0) std::memcpy(&block[kBlockHeaderSize], *e->data, size_t(size));
  // The data goes into the file's byte order first and is scrambled after that; loading undoes the
  // two in the opposite order.
  if (!native_) ConvertToFileOrder(type, e->id, size, &block[kBlockHeaderSize]);
  if (e->attributes & kAttrScrambled)
    Scramble(&block[kBlockHeaderSize], size, ScrambleKey(type, *e));
  return WriteAt(e->address, SInt32(block.size()), block.data());
}

void CPseudoResFile::ConvertFromFileOrder(ResType type, SInt16 id, SInt32 size, void* data) {
  ConvertResourceFromFile(true, type, size, data, LoadedStructureVersion);
  if (ConversionOverrun()) NoteConversionStop(type, id);
}

void CPseudoResFile::ConvertToFileOrder(ResType type, SInt16 id, SInt32 size, void* data) {
  ConvertResourceToFile(true, type, size, data, LoadedStructureVersion);
  if (ConversionOverrun()) NoteConversionStop(type, id);
}

void CPseudoResFile::NoteConversionStop(ResType type, SInt16 id) {
  // The set remembers type and id, so a resource that is read and written many times is reported
  // once for this file object.
  if (!conversionStopsSaid_.insert({type, id}).second) return;
  const char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
  platform::Logf(platform::LogLevel::kWarning,
                 "the resource '%s' %d of %s is not wholly converted between this machine's byte "
                 "order and the file's: %s; the rest of its data is left as it was and may read "
                 "as damaged",
                 code, int(id), path_.c_str(),
                 ConversionLackedTemplate() ? "no byte-order template describes its layout yet"
                                            : "its data is shorter than its layout says");
}

bool CPseudoResFile::FindEntry(ResType type, SInt16 id, SInt32* typeIndex, SInt32* entryIndex,
                               bool includeHidden) {
  *typeIndex = 0;
  *entryIndex = 0;
  // The search runs from the last type record to the first, as in FindTypeIndex, so both settle on
  // the same record if a type occurs twice.
  for (size_t t = types_.size(); t >= 1; --t) {
    if (types_[t - 1].type != type) continue;
    *typeIndex = SInt32(t);
    const auto& entries = types_[t - 1].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].id != id) continue;
      // A scrambled entry counts as absent for callers that did not ask for hidden ones. The type
      // index stays set even when the id is not found, and AddResource uses it to append to the
      // existing type.
      if ((entries[i].attributes & kAttrScrambled) && !includeHidden) break;
      *entryIndex = SInt32(i + 1);
      return Result(noErr);
    }
    break;
  }
  return Result(kPseudoResNotFoundErr);
}

// Compares handles, not their contents. On failure both indices are 0, which EntryAt answers with
// null.
bool CPseudoResFile::FindHandle(Handle data, SInt32* typeIndex, SInt32* entryIndex) {
  *typeIndex = 0;
  *entryIndex = 0;
  if (data) {
    for (size_t t = 0; t < types_.size(); ++t) {
      const auto& entries = types_[t].entries;
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].data == data) {
          *typeIndex = SInt32(t + 1);
          *entryIndex = SInt32(i + 1);
          return Result(noErr);
        }
      }
    }
  }
  return Result(kPseudoResNotAResourceErr);
}

SInt32 CPseudoResFile::FindTypeIndex(ResType type) {
  for (size_t t = types_.size(); t >= 1; --t)
    if (types_[t - 1].type == type) return SInt32(t);
  return 0;
}

// On success the entry takes over the handle; on failure it stays with the caller. An existing
// entry of the same type and id is given the new data, scrambled ones included. The data itself
// reaches the file at the next write-back; only its block is reserved now.
bool CPseudoResFile::AddResource(Handle data, ResType type, SInt16 id) {
  if (!PrepareWrite()) return false;
  // Listeners are called before the lookup, so indices found below cannot be made stale by a
  // listener that changes the list.
  structure::NotifyResourceListeners(type, id, structure::kResourceAdded);
  SInt32 ti = 0, ei = 0;
  const bool found = FindEntry(type, id, &ti, &ei, true);
  typeListChanged_ = true;
  const SInt32 now = NowStamp();
  OSErr err = noErr;
  if (found) {
    PseudoResEntry* e = EntryAt(ti, ei);
    if (!data) {
      // The stored data of a scrambled entry not in memory is keyed by its
      // stamp: a new stamp would make it unreadable.
      if (!(e->attributes & kAttrScrambled) || e->data || e->length <= kBlockHeaderSize)
        e->stamp = now;
      e->attributes |= kAttrChanged;
    } else {
      // The new block is placed before the old one is given up, so that a
      // failure leaves the entry naming its old data and block.
      const SInt32 length = GetHandleSize(data) + kBlockHeaderSize;
      SInt32 address = 0;
      err = Allocate(length, &address);
      if (err == noErr) {
        err = Free(e->address, e->length);
        // The units just taken were read to be taken: giving them back
        // cannot fail.
        if (err != noErr) IgnoreError(Free(address, length), "the new block is not used");
      }
      if (err != noErr) return Result(err);
      // The old handle is disposed of unless the same one is being added again, where that would
      // destroy the new data.
      if (e->data && e->data != data) DisposeHandle(e->data);
      e->attributes |= kAttrChanged;
      e->data = data;
      e->length = length;
      e->address = address;
      e->stamp = now;
    }
    return Result(err);
  }
  // The block is placed before the entry is made: a failure adds nothing,
  // and the caller keeps `data`.
  PseudoResEntry e;
  if (data) {
    e.length = GetHandleSize(data) + kBlockHeaderSize;
    err = Allocate(e.length, &e.address);
    if (err != noErr) return Result(err);
    // An entry added without data gets no block and is not marked changed, so the write-back
    // stores the entry and no data for it.
    e.attributes = kAttrChanged;
  }
  e.data = data;
  e.stamp = now;
  e.id = id;
  if (ti == 0) {
    types_.push_back(PseudoResTypeRecord{type, {}});
    ti = SInt32(types_.size());
  }
  types_[size_t(ti - 1)].entries.push_back(e);
  return Result(err);
}

bool CPseudoResFile::WriteResourceHandle(Handle data, ResType type, SInt16 id, SInt32 stamp) {
  if (!data) return Result(nilHandleErr);
  // The bytes are copied first: the handle may be the entry's own data.
  std::vector<UInt8> bytes(*data, *data + GetHandleSize(data));
  // A stamp of 0 stands for the present time, so 0 itself cannot be stored through this method.
  return WriteResourceData(bytes.data(), SInt32(bytes.size()), type, id,
                           stamp ? stamp : NowStamp());
}

// Writes the data to the file at once and keeps no handle for it, so the next get reads it back.
// The caller's buffer is only read. The type list that points to the new block still waits for a
// write-back; until then the list on disk names the old block.
bool CPseudoResFile::WriteResourceData(const void* data, SInt32 length, ResType type, SInt16 id,
                                       SInt32 stamp) {
  if (!PrepareWrite()) return false;
  if (length < 0) return Result(paramErr);
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  std::vector<UInt8> block(size_t(length) + kBlockHeaderSize);
  platform::Write16(&block[0], kBlockMarker, o);
  platform::Write32(&block[2], type, o);
  platform::Write16(&block[6], UInt16(id), o);
  if (length > 0) std::memcpy(&block[kBlockHeaderSize], data, size_t(length));
  if (!native_) ConvertToFileOrder(type, id, length, &block[kBlockHeaderSize]);

  SInt32 ti = 0, ei = 0;
  PseudoResEntry* e = nullptr;
  OSErr err = noErr;
  if (FindEntry(type, id, &ti, &ei, true)) {
    e = EntryAt(ti, ei);
    // With write-back on, the old block is only queued, so the new one cannot land on it and the
    // file on disk keeps its old data. A handle given out earlier for this resource is disposed of
    // and must not be used again.
    err = Free(e->address, e->length);
    if (e->data) DisposeHandle(e->data);
    e->data = nullptr;
  } else {
    if (ti == 0) {
      types_.push_back(PseudoResTypeRecord{type, {}});
      ti = SInt32(types_.size());
    }
    types_[size_t(ti - 1)].entries.push_back(PseudoResEntry{});
    e = &types_[size_t(ti - 1)].entries.back();
  }
  typeListChanged_ = true;
  e->id = id;
  e->stamp = stamp;
  // The attributes are replaced, not added to: scrambling bits go, as the bytes are stored plain,
  // and so does an edit lock. The changed bit stays only if the write fails.
  e->attributes = kAttrChanged;
  e->length = length + kBlockHeaderSize;
  if (err == noErr) err = Allocate(e->length, &e->address);
  if (err == noErr) err = WriteAt(e->address, SInt32(block.size()), block.data());
  if (err == noErr) e->attributes &= UInt16(~kAttrChanged);
  return Result(err);
}

Handle CPseudoResFile::GetResource(ResType type, SInt16 id, bool includeHidden) {
  if (!MayRead()) return nullptr;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, includeHidden)) return nullptr;
  return LoadAt(ti, ei, false);
}

// Indices count from 1 in list order and include scrambled resources. Empty handles are read
// again, so one left by a get with loading off does not stand for the data.
Handle CPseudoResFile::GetIndResource(ResType type, SInt32 index) {
  if (!MayRead()) return nullptr;
  const SInt32 ti = FindTypeIndex(type);
  if (!EntryAt(ti, index)) {
    Result(kPseudoResNotFoundErr);
    return nullptr;
  }
  return LoadAt(ti, index, true);
}

bool CPseudoResFile::VisitResource(ResType type, SInt16 id, bool includeHidden,
                                   PseudoResVisitor* visitor) {
  if (!MayRead()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, includeHidden)) return false;
  // Noted before loading, because LoadAt clears the purgeable bit; a visit should leave that bit
  // as it found it.
  const bool wasPurgeable = (EntryAt(ti, ei)->attributes & kAttrPurgeable) != 0;
  Handle data = LoadAt(ti, ei, false);
  if (!data) return false;
  const bool ok = visitor->Visit(this, ti, ei, data);
  // The visitor may have added or removed entries, so the entry is found again by type and id. If
  // it is gone, there is no bit to restore.
  if (FindEntry(type, id, &ti, &ei, true)) {
    PseudoResEntry* e = EntryAt(ti, ei);
    e->attributes = wasPurgeable ? UInt16(e->attributes | kAttrPurgeable)
                                 : UInt16(e->attributes & ~kAttrPurgeable);
  }
  // A visitor that answers false must not look like a resource that was not found: the manager's
  // search goes on to the next file only for that code.
  Result(noErr);
  return ok;
}

// Reads the block from the file into a new handle that the caller owns. Changes still in memory
// are not in it, the entry's own handle is left alone, and scrambled data is not unscrambled.
Handle CPseudoResFile::ReadResourceCopy(ResType type, SInt16 id, SInt32* stamp) {
  if (!MayRead()) return nullptr;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return nullptr;
  const PseudoResEntry* e = EntryAt(ti, ei);
  const SInt32 size = DataSize(*e);
  Handle h = NewHandle(size);
  if (!h) {
    Result(MemError());
    return nullptr;
  }
  OSErr err = size > 0 ? ReadAt(SInt64(e->address) + kBlockHeaderSize, size, *h) : OSErr(noErr);
  if (err != noErr) {
    DisposeHandle(h);
    Result(err);
    return nullptr;
  }
  if (!native_) ConvertFromFileOrder(type, id, size, *h);
  if (stamp) *stamp = e->stamp;
  Result(noErr);
  return h;
}

// Appends exactly as many items as asked for. Asking for 3 where 2 exist gives a null handle, id 0
// and an empty name in third place, so the lists stay in step. Names are collected only together
// with ids.
SInt32 CPseudoResFile::ListResources(ResType type, SInt32 count, std::vector<Handle>* handles,
                                     std::vector<SInt16>* ids, std::vector<std::string>* names) {
  if (!MayRead()) return 0;
  const SInt32 ti = FindTypeIndex(type);
  for (SInt32 index = 1; index <= count; ++index) {
    Handle h = EntryAt(ti, index) ? LoadAt(ti, index, false) : nullptr;
    if (handles) handles->push_back(h);
    if (ids) {
      SInt16 id = h ? EntryAt(ti, index)->id : 0;
      ids->push_back(id);
      if (names) {
        Str31 name32 = {0};
        if (h) GetResourceName(type, id, name32);
        names->push_back(std::string(reinterpret_cast<char*>(name32 + 1), name32[0]));
      }
    }
  }
  Result(noErr);
  return count;
}

// Marks the data as changed and adjusts its block to the handle's present size; the bytes are
// written later. The indices are only a hint checked against the handle, and callers without them
// pass 0, 0.
bool CPseudoResFile::ChangedResource(Handle data, SInt32 typeIndex, SInt32 entryIndex) {
  if (!PrepareWrite()) return false;
  PseudoResEntry* e = EntryAt(typeIndex, entryIndex);
  if (!e || e->data != data) {
    if (!FindHandle(data, &typeIndex, &entryIndex)) return false;
    e = EntryAt(typeIndex, entryIndex);
  }
  // A change made under another process's editing lock is refused, not
  // silently dropped.
  const UInt16 owner = e->attributes & kAttrLockMask;
  if (owner != 0 && owner != (UInt16(structure::CurrentProcessNumber()) & kAttrLockMask))
    return Result(kPseudoResLockedByOtherErr);
  const ResType type = types_[size_t(typeIndex - 1)].type;
  // A new stamp also means a new scrambling key. That works because the plain data is in memory
  // and is marked below to be written again with it.
  e->stamp = NowStamp();
  typeListChanged_ = true;
  structure::NotifyResourceListeners(type, e->id, structure::kResourceChanged);
  e = EntryAt(typeIndex, entryIndex);  // a listener may have changed the list
  if (!e || e->data != data) {
    if (!FindHandle(data, &typeIndex, &entryIndex)) return false;
    e = EntryAt(typeIndex, entryIndex);
  }
  const SInt32 size = GetHandleSize(data);
  OSErr err = noErr;
  // Sizes are compared in units, not bytes. With its header, data growing from 100 to 120 bytes
  // keeps its 2 units; at 130 it needs 3 and gets a new block.
  if ((SInt64(size) + kBlockHeaderSize + kUnitSize - 1) / kUnitSize !=
      (SInt64(e->length) + kUnitSize - 1) / kUnitSize) {
    err = Free(e->address, e->length);
    if (err == noErr) err = Allocate(size + kBlockHeaderSize, &e->address);
  }
  e->attributes |= kAttrChanged;
  e->length = size + kBlockHeaderSize;
  return Result(err);
}

bool CPseudoResFile::HandleOperation(Handle data, SInt16 operation) {
  if (!MayRead()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) return false;
  PseudoResEntry* e = EntryAt(ti, ei);
  UInt16& a = e->attributes;
  switch (operation) {
    case kOpLock:
      a |= kAttrLocked;
      HLock(data);
      break;
    case kOpUnlock:
      a &= UInt16(~kAttrLocked);
      HUnlock(data);
      break;
    case kOpPurgeable: a |= kAttrPurgeable; break;
    case kOpNonPurgeable: a &= UInt16(~kAttrPurgeable); break;
    // The handle passes to the caller and the entry stays. The changed bit is cleared with it, so
    // changes made in the detached handle are not written, and the next get loads the stored data
    // again.
    case kOpDetach:
      e->data = nullptr;
      a &= UInt16(~(kAttrChanged | kAttrLocked | kAttrPurgeable));
      break;
    // The scrambling bits are stored in the entry: the list must be written
    // with the data, or the next reader would take scrambled bytes as plain.
    case kOpScrambleVariant:
      a |= kAttrScrambled | kAttrKeyVariant | kAttrChanged;
      typeListChanged_ = true;
      break;
    case kOpScramble:
      a = UInt16((a | kAttrScrambled | kAttrChanged) & ~kAttrKeyVariant);
      typeListChanged_ = true;
      break;
    case kOpUnscramble:
      a = UInt16((a | kAttrChanged) & ~(kAttrScrambled | kAttrKeyVariant));
      typeListChanged_ = true;
      break;
    default: break;
  }
  return Result(noErr);
}

// ---------------------------------------------------------------------------
// Removal and names

bool CPseudoResFile::RemoveEntryAt(SInt32 typeIndex, SInt32 entryIndex, ResType type, SInt16 id) {
  structure::NotifyResourceListeners(type, id, structure::kResourceRemoved);
  // A listener may have changed the list: find the entry again.
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) {
    (void)typeIndex;
    (void)entryIndex;
    return Result(kPseudoResNotAResourceErr);
  }
  // Without write-back the entry leaves the list in memory only: its block is not freed, and
  // neither its name nor the stored list is touched.
  TakeEntryOut(ti, ei, writeBack_);
  if (writeBack_) {
    typeListChanged_ = true;
    RemoveName(type, id);
  }
  return Result(noErr);
}

// The entry is copied before it is erased, and its handle is not disposed of, so one held by a
// caller stays valid. A type left without entries goes as well, which shifts the index of the
// types after it.
void CPseudoResFile::TakeEntryOut(SInt32 typeIndex, SInt32 entryIndex, bool freeBlock) {
  auto& entries = types_[size_t(typeIndex - 1)].entries;
  PseudoResEntry e = entries[size_t(entryIndex - 1)];
  if (freeBlock)
    IgnoreError(Free(e.address, e.length),
                "the entry goes either way; a block not freed only leaves its space unused");
  entries.erase(entries.begin() + (entryIndex - 1));
  if (entries.empty()) types_.erase(types_.begin() + (typeIndex - 1));
}

void CPseudoResFile::RemoveName(ResType type, SInt16 id) {
  // The names list has no name of its own to remove. The early return also keeps the removal of
  // the list from searching for the list.
  if (type == kNameListType && id == kNameListId) return;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(kNameListType, kNameListId, &ti, &ei, true)) return;
  Handle list = LoadAt(ti, ei, false);
  if (!list) return;
  std::vector<NameGroup> groups = ParseNames(list);
  bool changed = false;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].type != type) continue;
    auto& records = groups[g].records;
    for (size_t r = 0; r < records.size(); ++r) {
      if (records[r].id == id) {
        records.erase(records.begin() + SInt64(r));
        changed = true;
        break;
      }
    }
    // A group without records is dropped, so the list does not collect types that have no names.
    if (records.empty()) groups.erase(groups.begin() + SInt64(g));
    break;
  }
  if (!changed) return;
  std::vector<UInt8> bytes = EncodeNames(groups);
  // The list's handle is refilled in place and stays the entry's data, so ChangedResource can find
  // it by handle. If the refill fails, the list is not marked changed.
  if (PtrToXHand(bytes.data(), list, Size(bytes.size())) == noErr) ChangedResource(list, 0, 0);
}

bool CPseudoResFile::RemoveResourceByHandle(Handle data) {
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) return false;
  const PseudoResEntry* e = EntryAt(ti, ei);
  return RemoveEntryAt(ti, ei, types_[size_t(ti - 1)].type, e->id);
}

bool CPseudoResFile::RemoveResource(ResType type, SInt16 id, bool includeHidden) {
  SInt32 ti = 0, ei = 0;
  // A failed lookup is reported as kPseudoResNotAResourceErr here, not with the not-found code
  // that FindEntry sets.
  if (!FindEntry(type, id, &ti, &ei, includeHidden)) return Result(kPseudoResNotAResourceErr);
  return RemoveEntryAt(ti, ei, type, id);
}

bool CPseudoResFile::RemoveAllOfType(ResType type) {
  SInt32 ti = FindTypeIndex(type);
  if (ti == 0) return Result(kPseudoResNotAResourceErr);
  // The type is looked up again in each round, since a removal can shift or drop types and
  // listeners may change the list. Taking the last entry avoids moving the others. The loop ends
  // when the type's record goes with its last entry.
  while ((ti = FindTypeIndex(type)) != 0) {
    const SInt32 last = SInt32(types_[size_t(ti - 1)].entries.size());
    if (!RemoveEntryAt(ti, last, type, types_[size_t(ti - 1)].entries.back().id)) return false;
  }
  return Result(noErr);
}

// The quiet removal: no listener is told, the resource's name stays in the names list, and an
// entry that does not exist counts as success.
bool CPseudoResFile::DeleteEntry(ResType type, SInt16 id) {
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return Result(noErr);
  TakeEntryOut(ti, ei, true);
  typeListChanged_ = true;
  return Result(noErr);
}

SInt16 CPseudoResFile::GetNamedResource(ResType type, ConstStringPtr name, bool includeHidden) {
  // The names list comes from the manager's chain, starting at the current file, and so need not
  // be this file's own.
  Handle list = PseudoResManager().GetResource(kNameListType, kNameListId, true);
  if (list) {
    for (const NameGroup& g : ParseNames(list)) {
      if (g.type != type) continue;
      Str31 candidate;
      for (const NameRecord& r : g.records) {
        StringToName32(r.name, candidate);
        if (!structure::ResourceNamesEqual(candidate, name)) continue;
        SInt32 ti = 0, ei = 0;
        // An id whose entry is missing or hidden in this file is passed over unless hidden ones
        // are included; in that case the id from the list is returned without a lookup. An answer
        // of 0 means that no name matched.
        if (includeHidden || FindEntry(type, r.id, &ti, &ei, false)) {
          Result(noErr);
          return r.id;
        }
        break;
      }
      break;
    }
  }
  Result(kPseudoResNotFoundErr);
  return 0;
}

bool CPseudoResFile::GetResourceName(ResType type, SInt16 id, StringPtr name32) {
  if (!MayRead()) return false;
  // Cleared first, so a caller who ignores a failure finds an empty name. An existing resource
  // without a name also gives an empty one, but with success.
  std::memset(name32, 0, 32);
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return false;
  if (FindEntry(kNameListType, kNameListId, &ti, &ei, true)) {
    if (Handle list = LoadAt(ti, ei, false)) {
      for (const NameGroup& g : ParseNames(list)) {
        if (g.type != type) continue;
        for (const NameRecord& r : g.records)
          if (r.id == id) {
            StringToName32(r.name, name32);
            break;
          }
        break;
      }
    }
  }
  return Result(noErr);
}

// All types share one names list, so the whole list is parsed, edited and encoded again. The
// resource must exist; the list is created with the first name.
bool CPseudoResFile::SetResourceName(ResType type, SInt16 id, ConstStringPtr name) {
  if (!PrepareWrite()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return false;
  const std::string text = NameFromPString(name);
  Handle list = nullptr;
  if (FindEntry(kNameListType, kNameListId, &ti, &ei, true)) list = LoadAt(ti, ei, false);
  std::vector<NameGroup> groups = list ? ParseNames(list) : std::vector<NameGroup>{};
  NameGroup* group = nullptr;
  for (NameGroup& g : groups)
    if (g.type == type) {
      group = &g;
      break;
    }
  if (!group) {
    groups.push_back(NameGroup{type, {}});
    group = &groups.back();
  }
  bool replaced = false;
  for (NameRecord& r : group->records)
    if (r.id == id) {
      r.name = text;
      replaced = true;
      break;
    }
  if (!replaced) group->records.push_back(NameRecord{id, text});
  std::vector<UInt8> bytes = EncodeNames(groups);
  if (list) {
    OSErr err = PtrToXHand(bytes.data(), list, Size(bytes.size()));
    if (err != noErr) return Result(err);
    return ChangedResource(list, 0, 0);
  }
  Handle fresh = nullptr;
  OSErr err = PtrToHand(bytes.data(), &fresh, Size(bytes.size()));
  if (err != noErr) return Result(err);
  if (!AddResource(fresh, kNameListType, kNameListId)) {
    // The add can fail before an entry takes the handle. It is disposed of only when no entry
    // holds it, or the entry would be left with a dead handle.
    SInt32 fti = 0, fei = 0;
    if (!FindHandle(fresh, &fti, &fei)) DisposeHandle(fresh);
    return false;
  }
  return true;
}

Handle CPseudoResFile::GetResourceNames(ResType type) {
  if (!MayRead()) return nullptr;
  std::vector<SInt16> ids = GetResourceIds(type);
  // The result holds 32 bytes for each id, in the order of GetResourceIds, so the third name
  // starts at byte 64.
  Handle h = NewHandleClear(Size(ids.size() * 32));
  if (!h) {
    Result(MemError());
    return nullptr;
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    Str31 name32;
    GetResourceName(type, ids[i], name32);
    // The handle is dereferenced anew in each round, because the name lookup may allocate memory
    // and move the block.
    std::memcpy(*h + i * 32, name32, 32);
  }
  Result(noErr);
  return h;
}

// ---------------------------------------------------------------------------
// Lists and reports

std::vector<SInt16> CPseudoResFile::GetResourceIds(ResType type) {
  std::vector<SInt16> ids;
  if (!MayRead()) return ids;
  // Scrambled resources are listed too. A type the file does not have gives an empty list with
  // noErr, unlike CountResources, which sets an error for it.
  if (SInt32 ti = FindTypeIndex(type))
    for (const PseudoResEntry& e : types_[size_t(ti - 1)].entries) ids.push_back(e.id);
  Result(noErr);
  return ids;
}

std::vector<ResType> CPseudoResFile::GetTypes() {
  std::vector<ResType> types;
  if (!MayRead()) return types;
  for (const PseudoResTypeRecord& t : types_) types.push_back(t.type);
  Result(noErr);
  return types;
}

SInt32 CPseudoResFile::CountTypes() {
  if (!MayRead()) return 0;
  Result(noErr);
  return SInt32(types_.size());
}

ResType CPseudoResFile::GetIndType(SInt32 index) {
  if (!MayRead()) return kUnknownType;
  if (index < 1 || size_t(index) > types_.size()) {
    Result(kPseudoResNotFoundErr);
    return kUnknownType;
  }
  Result(noErr);
  return types_[size_t(index - 1)].type;
}

SInt32 CPseudoResFile::CountResources(ResType type, bool includeHidden) {
  if (!MayRead()) return 0;
  const SInt32 ti = FindTypeIndex(type);
  // A missing type is an error, while a type whose resources are all hidden counts 0 with noErr;
  // callers tell the two apart by the result code.
  if (ti == 0) {
    Result(kPseudoResNotFoundErr);
    return 0;
  }
  SInt32 count = 0;
  for (const PseudoResEntry& e : types_[size_t(ti - 1)].entries)
    if (includeHidden || !(e.attributes & kAttrScrambled)) ++count;
  Result(noErr);
  return count;
}

bool CPseudoResFile::GetIndResourceInfo(ResType type, SInt32 index, UInt16* attributes,
                                        SInt16* id) {
  if (!MayRead()) return false;
  const PseudoResEntry* e = EntryAt(FindTypeIndex(type), index);
  if (!e) return Result(kPseudoResNotFoundErr);
  if (attributes) *attributes = e->attributes;
  if (id) *id = e->id;
  return Result(noErr);
}

// Answers -1 when there is no entry, since 0 is a real size. The size comes from the entry, so a
// handle resized without ChangedResource still shows its old one.
SInt32 CPseudoResFile::GetResourceSize(ResType type, SInt16 id) {
  if (!MayRead()) return 0;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return -1;
  return DataSize(*EntryAt(ti, ei));
}

SInt32 CPseudoResFile::GetStamp(ResType type, SInt16 id, bool includeHidden) {
  if (!MayRead()) return 0;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, includeHidden)) return 0;
  return EntryAt(ti, ei)->stamp;
}

SInt32 CPseudoResFile::GetStampByHandle(Handle data) {
  if (!MayRead()) return 0;
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) {
    Result(kPseudoResNotFoundErr);
    return 0;
  }
  return EntryAt(ti, ei)->stamp;
}

bool CPseudoResFile::GetResInfo(Handle data, SInt16* id, ResType* type) {
  // The outputs get these values first, so a failed lookup does not leave the caller's old
  // contents looking like an answer.
  if (id) *id = -10000;
  if (type) *type = '!!!!';
  if (!MayRead()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) return Result(kPseudoResNotFoundErr);
  if (id) *id = EntryAt(ti, ei)->id;
  if (type) *type = types_[size_t(ti - 1)].type;
  return true;
}

// Does not load: null can mean that the resource is not in memory. LoadedStructureVersion needs
// this, as it runs in the middle of another resource's reading or writing.
Handle CPseudoResFile::GetEntryHandle(ResType type, SInt16 id) {
  if (!MayRead()) return nullptr;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return nullptr;
  return EntryAt(ti, ei)->data;
}

bool CPseudoResFile::WasFetched(Handle data) {
  if (!MayRead()) return false;
  SInt32 ti = 0, ei = 0;
  if (!FindHandle(data, &ti, &ei)) return false;
  return (EntryAt(ti, ei)->attributes & kAttrFetched) != 0;
}

// Only sets the result: the data stays in memory until Purge or the end of the type list takes it.
bool CPseudoResFile::ReleaseResource(Handle) {
  if (!MayRead()) return false;
  return Result(noErr);
}

Handle CPseudoResFile::GetDirectory() {
  if (!MayRead()) return nullptr;
  std::vector<UInt8> out;
  for (const PseudoResTypeRecord& t : types_) {
    for (const PseudoResEntry& e : t.entries) {
      // A record is 18 bytes: type at 0, id at 4, data size at 6, address at 10 and stamp at 14.
      // It is big-endian whatever the file's order, like other data handed to callers.
      UInt8 rec[18];
      platform::WriteBE32(rec, t.type);
      platform::WriteBE16(rec + 4, UInt16(e.id));
      platform::WriteBE32(rec + 6, UInt32(DataSize(e)));
      platform::WriteBE32(rec + 10, UInt32(e.address));
      platform::WriteBE32(rec + 14, UInt32(e.stamp));
      out.insert(out.end(), rec, rec + 18);
    }
  }
  Handle h = nullptr;
  OSErr err = PtrToHand(out.data(), &h, Size(out.size()));
  Result(err);
  return h;
}

Handle CPseudoResFile::FindDuplicateIds(PseudoResProgressProc progress, void* userValue) {
  if (!MayRead()) return nullptr;
  SInt32 total = 0;
  for (const PseudoResTypeRecord& t : types_) total += SInt32(t.entries.size());
  // An answer other than zero from the progress function cancels the search. The first call with 0
  // allows that before any work is done.
  if (progress && progress(0, total, userValue)) {
    Result(userCanceledErr);
    return nullptr;
  }
  std::vector<UInt8> out;
  SInt32 n = 0;
  for (const PseudoResTypeRecord& t : types_) {
    for (size_t i = 0; i < t.entries.size(); ++i) {
      if (progress && progress(++n, total, userValue)) {
        Result(userCanceledErr);
        return nullptr;
      }
      // Each entry is compared with those after it and stops at the first match, so three entries
      // with one id give two records.
      for (size_t j = i + 1; j < t.entries.size(); ++j) {
        if (t.entries[j].id != t.entries[i].id) continue;
        UInt8 rec[18];
        platform::WriteBE32(rec, t.type);
        platform::WriteBE16(rec + 4, UInt16(t.entries[i].id));
        platform::WriteBE32(rec + 6, UInt32(DataSize(t.entries[j])));
        platform::WriteBE32(rec + 10, UInt32(t.entries[i].address));
        platform::WriteBE32(rec + 14, UInt32(t.entries[i].stamp));
        out.insert(out.end(), rec, rec + 18);
        break;
      }
    }
  }
  if (progress) progress(total, total, userValue);
  Handle h = nullptr;
  Result(PtrToHand(out.data(), &h, Size(out.size())));
  return h;
}

bool CPseudoResFile::CheckAllocation(PseudoResProgressProc progress, void* userValue) {
  if (!MayRead()) return true;
  damage_.clear();
  // A copy of the map as the file stands now: the pages changed since the
  // last write-back as they are in memory (a resource written at once is
  // marked there first), the others as on disk.
  std::vector<std::vector<UInt8>> pages(mapTable_.size(), std::vector<UInt8>(kMapPageSize, 0));
  for (size_t i = 0; i < mapTable_.size(); ++i) {
    MapPage* page = nullptr;
    if (OSErr err = GetPage(SInt32(i), &page); err != noErr) return Result(err);
    std::memcpy(pages[i].data(), page->bits, kMapPageSize);
  }
  SInt32 total = 0;
  for (const PseudoResTypeRecord& t : types_) total += SInt32(t.entries.size());
  if (progress && progress(0, total, userValue)) return Result(userCanceledErr);
  SInt32 n = 0;
  for (const PseudoResTypeRecord& t : types_) {
    if (progress && progress(++n, total, userValue)) return Result(userCanceledErr);
    for (const PseudoResEntry& e : t.entries) {
      if (e.length == 0) continue;  // never had data: no block
      if (e.address < 0 || e.address > totalSize_ || e.length < kBlockHeaderSize ||
          SInt64(e.address) + e.length > totalSize_)
        return Result(Damage(kPseudoResTypeListErr,
                             "its " + EntryText(t.type, e) + " lies outside the file"));
      for (SInt64 u = e.address / kUnitSize; u <= (SInt64(e.address) + e.length - 1) / kUnitSize;
           ++u) {
        const size_t page = size_t(u / kUnitsPerPage);
        const SInt64 bit = u % kUnitsPerPage;
        // A block's units are cleared from the copied map as it claims them. A unit already clear
        // was therefore either free in the map or claimed by an earlier block, and both are
        // reported alike. The file's real map is not changed.
        if (page >= pages.size() || !(pages[page][size_t(bit / 8)] & (1 << (bit % 8))))
          return Result(Damage(kPseudoResOverlapErr,
                               "its " + EntryText(t.type, e) + " takes the 64-byte unit at " +
                                   std::to_string(u * kUnitSize) +
                                   ", which the allocation map says is free or another block's"));
        pages[page][size_t(bit / 8)] &= UInt8(~(1 << (bit % 8)));
      }
    }
  }
  if (progress) progress(total, total, userValue);
  return Result(noErr);
}

// Starts with the type count. Each type then has its entry count, the type, all ids and after them
// all stamps: two resources take 6 + 4 + 8 = 18 bytes. Numbers are big-endian.
Handle CPseudoResFile::GetCatalog() {
  std::vector<UInt8> out(2);
  platform::WriteBE16(out.data(), UInt16(types_.size()));
  for (const PseudoResTypeRecord& t : types_) {
    size_t at = out.size();
    out.resize(at + 6 + t.entries.size() * 6);
    platform::WriteBE16(&out[at], UInt16(t.entries.size()));
    platform::WriteBE32(&out[at + 2], t.type);
    at += 6;
    for (const PseudoResEntry& e : t.entries) platform::WriteBE16(&out[at], UInt16(e.id)), at += 2;
    for (const PseudoResEntry& e : t.entries)
      platform::WriteBE32(&out[at], UInt32(e.stamp)), at += 4;
  }
  Handle h = nullptr;
  Result(PtrToHand(out.data(), &h, Size(out.size())));
  return h;
}

SInt16 CPseudoResFile::UniqueID(ResType type) {
  if (!MayRead()) return 1;
  std::bitset<32768> used;
  if (SInt32 ti = FindTypeIndex(type))
    for (const PseudoResEntry& e : types_[size_t(ti - 1)].entries)
      if (e.id > 0) used.set(size_t(e.id));
  // There are 32767 positive ids. This check must come before the loop below, which ends only if a
  // free id exists.
  if (used.count() >= 32767) {
    Result(kPseudoResTypeFullErr);
    return 0;
  }
  for (;;) {
    // The search runs upward from a random place. If the ids above it are all taken, it draws
    // again: with only id 5 free, a draw of 0 to 4 finds it and a higher one repeats.
    const SInt32 r = UInt16(Random()) & 0x7FFF;
    for (SInt32 candidate = r + 1; candidate <= 32767; ++candidate) {
      if (!used.test(size_t(candidate))) {
        Result(noErr);
        return SInt16(candidate);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Editing locks

Handle CPseudoResFile::GetResourceForEditing(ResType type, SInt16 id, bool* lockedByOther,
                                             bool includeHidden) {
  if (lockedByOther) *lockedByOther = false;
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, includeHidden)) return nullptr;
  PseudoResEntry* e = EntryAt(ti, ei);
  if (!e->data) {
    if (!LoadAt(ti, ei, false)) return nullptr;
  } else if (e->attributes & kAttrPurgeable) {
    e->attributes = UInt16((e->attributes | kAttrFetched) & ~kAttrPurgeable);
  } else {
    e->attributes &= UInt16(~kAttrFetched);
  }
  // The lock is the process number, kept in the low-level attribute bits under kAttrLockMask,
  // where 0 means unlocked. It is left out of the stored list, so it lives only in memory.
  const UInt16 me = UInt16(structure::CurrentProcessNumber()) & kAttrLockMask;
  const UInt16 owner = e->attributes & kAttrLockMask;
  // A lock held by another process does not withhold the data: the handle is returned, the flag
  // warns the caller, and ChangedResource later refuses the change.
  if (owner != 0 && owner != me) {
    if (lockedByOther) *lockedByOther = true;
  } else {
    e->attributes = UInt16((e->attributes & ~kAttrLockMask) | me);
  }
  Result(noErr);
  return e->data;
}

bool CPseudoResFile::ReleaseEditLock(ResType type, SInt16 id) {
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return false;
  PseudoResEntry* e = EntryAt(ti, ei);
  const UInt16 me = UInt16(structure::CurrentProcessNumber()) & kAttrLockMask;
  // Only the process's own lock is lifted. Another's stays, and the call still succeeds.
  if ((e->attributes & kAttrLockMask) == me) e->attributes &= UInt16(~kAttrLockMask);
  return Result(noErr);
}

SInt16 CPseudoResFile::GetEditLockOwner(ResType type, SInt16 id) {
  SInt32 ti = 0, ei = 0;
  if (!FindEntry(type, id, &ti, &ei, true)) return 0;
  return SInt16(EntryAt(ti, ei)->attributes & kAttrLockMask);
}

void CPseudoResFile::ReleaseEditLocksOf(SInt16 processNumber) {
  const UInt16 number = UInt16(processNumber) & kAttrLockMask;
  // The number 0 would match unlocked entries, so there is nothing to release for it.
  if (number == 0) return;
  for (PseudoResTypeRecord& t : types_)
    for (PseudoResEntry& e : t.entries)
      if ((e.attributes & kAttrLockMask) == number) e.attributes &= UInt16(~kAttrLockMask);
}

// ---------------------------------------------------------------------------
// Write-back

std::vector<UInt8> CPseudoResFile::EncodeTypeList() const {
  // Entries are written in the current size and in list order, whatever format the file was opened
  // with. The stored bytes are in the file's own order.
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  size_t length = 2;
  for (const PseudoResTypeRecord& t : types_)
    length += kTypeRecordHeadSize + kEntrySize * t.entries.size();
  std::vector<UInt8> out(length, 0);
  platform::Write16(&out[0], UInt16(types_.size()), o);
  size_t at = 2;
  for (const PseudoResTypeRecord& t : types_) {
    platform::Write16(&out[at], UInt16(t.entries.size()), o);
    platform::Write32(&out[at + 2], t.type, o);
    at += kTypeRecordHeadSize;
    for (const PseudoResEntry& e : t.entries) {
      // The data reference, the run-time attribute bits and the edit lock
      // mean nothing on disk: they are stored as 0, so a file's bytes do not
      // depend on what was cached when it was written.
      platform::Write32(&out[at + kEntryAddress], UInt32(e.address), o);
      platform::Write32(&out[at + kEntryLength], UInt32(e.length), o);
      platform::Write16(&out[at + kEntryAttributes], e.attributes & kAttrStoredMask, o);
      platform::Write16(&out[at + kEntryId], UInt16(e.id), o);
      platform::Write32(&out[at + kEntryStamp], UInt32(e.stamp), o);
      at += kEntrySize;
    }
  }
  return out;
}

bool CPseudoResFile::WriteTypeListData() {
  if (!writeBack_) return Result(noErr);
  if (!fork_) return Result(kPseudoResNoFileErr);
  const std::vector<UInt8> bytes = EncodeTypeList();
  const SInt64 length = SInt64(bytes.size());
  if (length > 0x7FFFFFFF / 2) return Result(dskFulErr);
  const SInt64 newExtent = RoundUp(length, kTypeListExtentUnit);
  const SInt64 oldExtent = RoundUp(typeListLength_, kTypeListExtentUnit);
  OSErr err = noErr;
  // Room for the list is handed out in larger extents, so a small change in length rewrites it
  // where it lies. Otherwise a new place is found and written before the old extent is freed.
  if (newExtent == oldExtent) {
    err = WriteAt(typeListOffset_, SInt32(length), bytes.data());
  } else {
    SInt32 place = 0;
    err = Allocate(SInt32(newExtent), &place);
    if (err == noErr) err = WriteAt(place, SInt32(length), bytes.data());
    if (err == noErr) err = Free(typeListOffset_, SInt32(oldExtent));
    if (err == noErr) typeListOffset_ = place;
  }
  if (err == noErr) {
    // Length and changed mark follow only after the writing worked, so a failed attempt is made
    // again at the next write-back.
    typeListLength_ = SInt32(length);
    typeListChanged_ = false;
  }
  return Result(err);
}

OSErr CPseudoResFile::WriteMapTable() {
  const ByteOrder o = native_ ? platform::kBigEndianOrder : platform::kLittleEndianOrder;
  // The total is rounded up to pages as ReadMapTable does it; the two must agree, or the next
  // opening would read a table of another length.
  const size_t count = size_t((SInt64(totalSize_) - 1) / kBytesPerPage + 1);
  std::vector<UInt8> bytes(count * 4, 0);
  for (size_t i = 0; i < count && i < mapTable_.size(); ++i)
    platform::Write32(&bytes[i * 4], UInt32(mapTable_[i]), o);
  return WriteAt(mapTableOffset_, SInt32(bytes.size()), bytes.data());
}

bool CPseudoResFile::WriteChangedData() {
  if (!fork_) return Result(kPseudoResNoFileErr);
  for (size_t t = 0; t < types_.size(); ++t) {
    for (size_t i = 0; i < types_[t].entries.size(); ++i) {
      PseudoResEntry& e = types_[t].entries[i];
      if (!(e.attributes & kAttrChanged)) continue;
      // An entry marked changed but without data in memory has nothing to write: its stored block
      // stands and only the mark is cleared.
      if (e.data) {
        OSErr err = WriteEntryData(types_[t].type, &e);
        if (err != noErr) return Result(err);
      }
      e.attributes &= UInt16(~kAttrChanged);
    }
  }
  return Result(noErr);
}

// Does the whole write-back, not just the type list: it stages changed data, list, header and map,
// then lets ReplaceWithStaged put the new file in place.
bool CPseudoResFile::WriteTypeList() {
  if (!writeBack_) return Result(noErr);
  if (!fork_) return Result(kPseudoResNoFileErr);
  // A copy moved over a file that opened read-only would bypass what kept
  // it from being written (another writer, a lock).
  if (!IsWritable()) return Result(wrPermErr);
  // While this is set, Free clears units at once instead of queueing them. It is cleared before a
  // failure is returned, or later frees would reach space the file on disk still uses.
  writingBack_ = true;
  const bool staged = StageWriteBack();
  writingBack_ = false;
  if (!staged) return false;
  // The copy carries the open mark (StageWriteBack wrote it).
  if (OSErr err = ReplaceWithStaged()) return Result(err);
  openMarkDeferred_ = false;
  return Result(noErr);
}

// The order follows the dependencies. Queued frees come first, so their space can be used. Writing
// data may move blocks and so change the list; writing the list may allocate too. Header, map
// pages and map table come after the allocations, as they record the result.
bool CPseudoResFile::StageWriteBack() {
  if (OSErr err = ApplyPendingFrees()) return Result(err);
  if (!WriteChangedData()) return false;
  if (typeListChanged_ && !WriteTypeListData()) return false;
  OSErr err = noErr;
  // The first map table has limited room. When enough pages exist it moves to a larger block, and
  // its old room is freed. The offset then differs from the initial one, so this happens once.
  if (mapTableOffset_ == kInitialMapTableOffset && mapTableChanged_ &&
      mapTable_.size() >= size_t(kMapTableMoveEntries)) {
    SInt32 place = 0;
    err = Allocate(kMovedMapTableSize, &place);
    if (err == noErr) err = Free(kInitialMapTableOffset, kInitialMapTableRoom);
    if (err != noErr) return Result(err);
    mapTableOffset_ = place;
    mapTableChanged_ = true;
  }
  err = WriteHeader(true);
  if (err != noErr) return Result(err);
  for (size_t i = 0; i < pages_.size(); ++i) {
    MapPage* page = pages_[i].get();
    // A page that was never read is null and cannot have changed, so what the file holds for it
    // stands.
    if (!page || !page->changed) continue;
    err = WriteAt(mapTable_[i], kMapPageSize, page->bits);
    if (err != noErr) return Result(err);
    page->changed = false;
  }
  if (mapTableChanged_) {
    err = WriteMapTable();
    if (err != noErr) return Result(err);
    mapTableChanged_ = false;
  }
  return Result(noErr);
}

// ---------------------------------------------------------------------------
// Purge

SInt64 CPseudoResFile::Purge(SInt64 want) {
  // Disposes of purgeable data until more than the wanted number of bytes is freed, and returns
  // the amount. The entries stay and are read again on the next get.
  SInt64 freed = 0;
  for (PseudoResTypeRecord& t : types_) {
    for (PseudoResEntry& e : t.entries) {
      if (!e.data || !(e.attributes & kAttrPurgeable)) continue;
      // Changes that still wait for a write-back exist only in memory and must stay. Without
      // write-back they would not be stored anyway.
      if ((e.attributes & kAttrChanged) && writeBack_) continue;
      // This is the handle the Memory Manager is working on while it asks for space; disposing of
      // it would break that request.
      if (e.data == GZSaveHnd()) continue;
      freed += GetHandleSize(e.data);
      DisposeHandle(e.data);
      e.data = nullptr;
      e.attributes &= UInt16(~(kAttrPurgeable | kAttrLocked | kAttrChanged));
      if (freed > want) return freed;
    }
  }
  return freed;
}

// ---------------------------------------------------------------------------
// The manager and the program-wide values the files keep

namespace {

CPseudoResManager* gManager = nullptr;
CPseudoResFile* gBaseFile = nullptr;
bool gLoading = true;
SInt16 gNextRefNum = 1;

}  // namespace

CPseudoResManager& PseudoResManager() {
  // Made on first use and kept until the program ends, so files may register however early they
  // are constructed.
  if (!gManager) gManager = new CPseudoResManager;
  return *gManager;
}

// The result word is one of the values each process keeps as its own.
OSErr PseudoResError() { return platform::gProcessGlobals.resourceError; }
void SetPseudoResError(OSErr err) { platform::gProcessGlobals.resourceError = err; }

void SetBaseFile(CPseudoResFile* file) {
  gBaseFile = file;
  if (file) file->SetKindTag('BAS5');
}

CPseudoResFile* GetBaseFile() { return gBaseFile; }

SInt16 NextPseudoResRefNum() {
  // Numbers run from 1 to 32767 and then start again at 1; 0 is left out because FindByRefNum
  // takes it as no file.
  if (gNextRefNum <= 0) gNextRefNum = 1;
  // Numbers still held by a registered file are skipped.
  while (PseudoResManager().FindByRefNum(gNextRefNum))
    gNextRefNum = SInt16(gNextRefNum == 32767 ? 1 : gNextRefNum + 1);
  SInt16 number = gNextRefNum;
  gNextRefNum = SInt16(gNextRefNum == 32767 ? 1 : gNextRefNum + 1);
  return number;
}

// Returns the former setting, so a caller can switch loading off for a while and put back what it
// found.
bool SetPseudoResLoad(bool on) {
  bool previous = gLoading;
  gLoading = on;
  return previous;
}

bool PseudoResLoadEnabled() { return gLoading; }

// CPseudoResManager

bool CPseudoResManager::InChain(const CPseudoResFile* file) const {
  for (CPseudoResFile* f = head_; f; f = f->Next())
    if (f == file) return true;
  return false;
}

// The newest file goes to the head and becomes the current one. A file already in the chain is
// taken out first, since linking it twice would make the chain loop.
void CPseudoResManager::Link(CPseudoResFile* file) {
  if (InChain(file)) Unlink(file);
  file->SetNext(head_);
  head_ = file;
  current_ = file;
}

void CPseudoResManager::Unlink(CPseudoResFile* file) {
  CPseudoResFile* previous = nullptr;
  CPseudoResFile* f = head_;
  while (f && f != file) {
    previous = f;
    f = f->Next();
  }
  if (!f) return;
  // The current file moves on to the next, older one; the last in the chain hands over to the one
  // before it, and a sole file leaves none.
  if (current_ == file) current_ = file->Next() ? file->Next() : previous;
  if (previous)
    previous->SetNext(file->Next());
  else
    head_ = file->Next();
  file->SetNext(nullptr);
}

void CPseudoResManager::Unregister(CPseudoResFile* file) {
  all_.erase(std::remove(all_.begin(), all_.end(), file), all_.end());
}

CPseudoResFile* CPseudoResManager::FindByRefNum(SInt16 refNum) const {
  if (refNum == 0) return nullptr;
  for (auto it = all_.rbegin(); it != all_.rend(); ++it)
    if ((*it)->RefNum() == refNum) return *it;
  return nullptr;
}

// Searches the registered files, in the chain or not, so a handle of an alternate file is found as
// well.
CPseudoResFile* CPseudoResManager::FindFileOfHandle(Handle data) {
  SInt32 ti = 0, ei = 0;
  if (data) {
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
      if ((*it)->FindHandle(data, &ti, &ei)) return *it;
  }
  SetPseudoResError(kPseudoResNotAResourceErr);
  return nullptr;
}

CPseudoResFile* CPseudoResManager::FindFileWithEntry(ResType type, SInt16 id) {
  SInt32 ti = 0, ei = 0;
  // The walk starts at the current file, not the head: files ahead of the current one are not
  // searched.
  for (CPseudoResFile* f = current_; f; f = f->Next())
    if (f->FindEntry(type, id, &ti, &ei, true)) return f;
  SetPseudoResError(kPseudoResNotFoundErr);
  return nullptr;
}

bool CPseudoResManager::AddResource(Handle data, ResType type, SInt16 id) {
  CPseudoResFile* file = CurrentOrFail(kPseudoResNoFileErr);
  return file && file->AddResource(data, type, id);
}

bool CPseudoResManager::WriteResourceData(const void* data, SInt32 length, ResType type, SInt16 id,
                                          SInt32 stamp) {
  CPseudoResFile* file = CurrentOrFail(kPseudoResNoFileErr);
  return file && file->WriteResourceData(data, length, type, id, stamp);
}

// The first file that has the entry decides. If loading fails there, the error is returned and
// older files with the same resource are not tried.
Handle CPseudoResManager::GetResource(ResType type, SInt16 id, bool includeHidden) {
  SInt32 ti = 0, ei = 0;
  for (CPseudoResFile* f = current_; f; f = f->Next())
    if (f->FindEntry(type, id, &ti, &ei, includeHidden))
      return f->GetResource(type, id, includeHidden);
  SetPseudoResError(kPseudoResNotFoundErr);
  return nullptr;
}

bool CPseudoResManager::VisitResource(ResType type, SInt16 id, bool includeHidden,
                                      PseudoResVisitor* visitor) {
  SetPseudoResError(kPseudoResNotFoundErr);
  for (CPseudoResFile* f = current_; f; f = f->Next()) {
    if (f->VisitResource(type, id, includeHidden, visitor)) return true;
    // The search goes on only past files that do not have the resource. A visitor's refusal or a
    // failed read ends it.
    if (PseudoResError() != kPseudoResNotFoundErr) return false;
  }
  return false;
}

SInt16 CPseudoResManager::GetNamedResource(ResType type, ConstStringPtr name, bool includeHidden) {
  SetPseudoResError(kPseudoResNotFoundErr);
  for (CPseudoResFile* f = current_; f; f = f->Next()) {
    // The file reads the names list through the chain: keep the walk's
    // own position.
    if (SInt16 id = f->GetNamedResource(type, name, includeHidden)) return id;
  }
  return 0;
}

bool CPseudoResManager::GetResourceName(ResType type, SInt16 id, StringPtr name32) {
  std::memset(name32, 0, 32);
  SetPseudoResError(kPseudoResNotFoundErr);
  for (CPseudoResFile* f = current_; f; f = f->Next())
    if (f->GetResourceName(type, id, name32)) return true;
  return false;
}

bool CPseudoResManager::SetResourceName(ResType type, SInt16 id, ConstStringPtr name) {
  for (CPseudoResFile* f = current_; f; f = f->Next())
    if (f->GetResource(type, id, true)) return f->SetResourceName(type, id, name);
  SetPseudoResError(kPseudoResNotFoundErr);
  return false;
}

Handle CPseudoResManager::GetResourceNames(ResType type) {
  CPseudoResFile* file = CurrentOrFail(kPseudoResNoFileErr);
  return file ? file->GetResourceNames(type) : nullptr;
}

std::vector<SInt16> CPseudoResManager::GetResourceIds(ResType type) {
  CPseudoResFile* file = CurrentOrFail(kPseudoResNoFileErr);
  return file ? file->GetResourceIds(type) : std::vector<SInt16>{};
}

std::vector<ResType> CPseudoResManager::GetTypes() {
  CPseudoResFile* file = CurrentOrFail(kPseudoResNoFileErr);
  return file ? file->GetTypes() : std::vector<ResType>{};
}

SInt32 CPseudoResManager::GetResourceSize(ResType type, SInt16 id) {
  SetPseudoResError(kPseudoResNotFoundErr);
  for (CPseudoResFile* f = current_; f; f = f->Next()) {
    SInt32 size = f->GetResourceSize(type, id);
    // A size of 0 is an answer too; only the negative value sends the search on to the next file.
    if (size >= 0) {
      SetPseudoResError(noErr);
      return size;
    }
  }
  return -1;
}

bool CPseudoResManager::ChangedResource(Handle data) {
  // The change goes to the file that holds the handle, which need not be the current one.
  CPseudoResFile* file = FindFileOfHandle(data);
  return file && file->ChangedResource(data, 0, 0);
}

Handle CPseudoResManager::GetEntryHandle(ResType type, SInt16 id) {
  CPseudoResFile* file = FindFileWithEntry(type, id);
  return file ? file->GetEntryHandle(type, id) : nullptr;
}

CPseudoResFile* CPseudoResManager::CurrentOrFail(OSErr err) {
  // Sets the code only when there is no current file, so a successful caller's own result is not
  // overwritten.
  if (!current_) SetPseudoResError(err);
  return current_;
}
