// VTextEditorImp (VViewScroller.h): the changed state, the saved selections
// and the text operations written once for every editor.
#include <cstring>
#include <vector>

#include "framework/core/VByteString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/TextEdit.h"

namespace {

constexpr ResType kTextType = 0x54455854;   // 'TEXT'
constexpr ResType kStyleType = 0x7374796C;  // 'styl'
// The mark may stand in either half of a resource type or of a stream's marker, so it is compared
// with 16 bits at a time.
constexpr UInt32 kOwnFormatHalf = 0x4845;   // "HE"
constexpr SInt32 kStreamVersion = 128;
// The run block is an image of a TextEdit style record: the run count at
// byte 0, the runs (start, style index) from byte 20.
constexpr SInt64 kRunsOffset = 20;
constexpr SInt64 kRunSize = 4;

// A resource of the file, locked for the scope; released after.
class LockedResource {
 public:
  // A missing resource leaves the handle null, and a failed lock leaves the bytes null and the
  // size 0. Both make present() false, so callers need only that one check.
  LockedResource(VResourceFile* file, ResType type, SInt16 id) : file_(file) {
    handle_ = file->GetResource(type, id, nullptr);
    if (!handle_) return;
    bytes_ = static_cast<const UInt8*>(file->LockResource(handle_));
    size_ = bytes_ ? file->GetResourceSize(handle_) : 0;
  }
  // A resource that was found but could not be locked is still released; only the unlocking
  // depends on the lock.
  ~LockedResource() {
    if (!handle_) return;
    if (bytes_) file_->UnlockResource(handle_);
    file_->ReleaseResource(handle_);
  }
  // A copy would unlock and release the same handle a second time.
  LockedResource(const LockedResource&) = delete;
  LockedResource& operator=(const LockedResource&) = delete;
  bool present() const { return handle_ && bytes_; }
  const UInt8* bytes() const { return bytes_; }
  SInt32 size() const { return size_; }
  Handle handle() const { return handle_; }

 private:
  VResourceFile* file_;
  Handle handle_ = nullptr;
  const UInt8* bytes_ = nullptr;
  SInt32 size_ = 0;
};

// What a stored styled text holds once read and checked.
struct StoredText {
  std::vector<char> text;
  std::vector<UInt8> scrap;  // empty: no styles
  // Set only by the stream format, as the block format carries no selection.
  bool hasSelection = false;
  SInt32 selStart = 0, selEnd = 0;
};

// The parsed elements are thrown away; what counts is whether the scrap's count fits its bytes.
bool ValidScrap(const std::vector<UInt8>& scrap) {
  std::vector<ScrpSTElement> elements;
  return platform::ReadStyleScrap(scrap.data(), SInt32(scrap.size()), &elements);
}

// The block format (version word 1): text, run block, style table. Every
// length and count is checked against what the resource holds.
bool ReadBlockFormat(const UInt8* p, SInt64 size, StoredText* out) {
  if (size < 5) return false;
  // Reading starts behind the version word, which the caller has already examined.
  SInt64 at = 4;
  // Reads a length and moves on. The value passes through SInt32, so one with its top bit set
  // turns negative and is refused rather than taken as a huge length.
  const auto take32 = [&](SInt64* value) {
    if (size - at < 4) return false;
    *value = SInt32(platform::ReadBE32(p + at));
    at += 4;
    return *value >= 0;
  };
  SInt64 textLength = 0;
  if (!take32(&textLength) || textLength > size - at) return false;
  out->text.assign(p + at, p + at + textLength);
  // An odd block is followed by a pad byte: 3 bytes of text move the position by 4. If that byte
  // is missing at the end, the position passes the size, which is why it is compared again before
  // the next read.
  at += textLength + (textLength & 1);
  SInt64 runBlockLength = 0;
  if (at > size || !take32(&runBlockLength) || runBlockLength > size - at) return false;
  const UInt8* runBlock = p + at;
  at += runBlockLength + (runBlockLength & 1);
  // The run count takes two bytes, so a shorter block must be refused before it is read.
  if (runBlockLength < 2) return false;
  const SInt64 runCount = SInt16(platform::ReadBE16(runBlock));
  // Two runs need 20 + 2 * 4 = 28 bytes. Without runs the bytes before the first run are not
  // required.
  if (runCount < 0 || (runCount > 0 && kRunsOffset + runCount * kRunSize > runBlockLength))
    return false;
  SInt64 tableLength = 0;
  if (at > size || !take32(&tableLength) || tableLength > size - at) return false;
  const UInt8* table = p + at;
  // The division drops a partial element at the end, so an index can reach complete elements only.
  const SInt64 styles = tableLength / kSTElementSize;
  // Without runs the scrap is still a header with a count of 0, not an empty vector, so the caller
  // does pass it on as styles.
  out->scrap.assign(size_t(kStyleScrapHeaderSize + runCount * kScrpSTElementSize), 0);
  platform::WriteBE16(out->scrap.data(), UInt16(runCount));
  for (SInt64 i = 0; i < runCount; ++i) {
    const UInt8* run = runBlock + kRunsOffset + i * kRunSize;
    const SInt64 index = SInt16(platform::ReadBE16(run + 2));
    if (index < 0 || index >= styles) return false;
    UInt8* element = out->scrap.data() + kStyleScrapHeaderSize + i * kScrpSTElementSize;
    // The run's 16-bit start is widened to the 32 bits of a scrap element.
    platform::WriteBE32(element, platform::ReadBE16(run));
    // The style element less its reference count: height, ascent, font,
    // face and pad, size, colour.
    std::memcpy(element + 4, table + index * kSTElementSize + 2, size_t(kSTElementSize - 2));
  }
  return true;
}

// The stream format: marker, version 128, style scrap, text, two unused
// values, selection.
bool ReadStreamFormat(Handle resource, StoredText* out) {
  // The stream works through a pointer to a handle; the local copy gives it one without touching
  // the caller's.
  Handle block = resource;
  VHandleStream stream(&block);
  stream.SetByteOrder(VStream::kBigEndian, -3);
  if (stream.DoOpenReading() != kStreamNoError) return false;
  bool ok = false;
  const auto remaining = [&] { return SInt64(stream.GetSize()) - stream.GetPos(); };
  // Reads a length and that many bytes. The length is compared with what remains before the buffer
  // is sized, so a damaged one cannot ask for more memory than the resource has bytes.
  const auto takeBlock = [&](std::vector<UInt8>* bytes) {
    SInt32 length = 0;
    if (stream.GetLong(&length) != kStreamNoError || length < 0 || length > remaining())
      return false;
    bytes->resize(size_t(length));
    // Goes in as the number wanted and comes back as the number read; a short read counts as a
    // failure.
    SInt32 count = length;
    return length == 0 ||
           (stream.GetData(bytes->data(), &count) == kStreamNoError && count == length);
  };
  // The loop runs once; it lets each failed check break out to the closing call below. The output
  // may then be partly filled and is only to be used when the result is true.
  do {
    SInt32 marker = 0, version = 0;
    if (stream.GetLong(&marker) != kStreamNoError) break;
    if ((UInt32(marker) >> 16) != kOwnFormatHalf && (UInt32(marker) & 0xFFFF) != kOwnFormatHalf)
      break;
    if (stream.GetLong(&version) != kStreamNoError || version != kStreamVersion) break;
    if (!takeBlock(&out->scrap)) break;
    std::vector<UInt8> text;
    if (!takeBlock(&text)) break;
    out->text.assign(text.begin(), text.end());
    SInt32 unused = 0;
    if (stream.GetLong(&unused) != kStreamNoError || stream.GetLong(&unused) != kStreamNoError ||
        stream.GetLong(&out->selStart) != kStreamNoError ||
        stream.GetLong(&out->selEnd) != kStreamNoError)
      break;
    out->hasSelection = true;
    if (!out->scrap.empty()) {
      // This has to come before the loop, which trusts the scrap's own count to walk the elements.
      if (!ValidScrap(out->scrap)) break;
      // A pad byte that is set stands for the face.
      const SInt64 count = SInt16(platform::ReadBE16(out->scrap.data()));
      for (SInt64 i = 0; i < count; ++i) {
        UInt8* element = out->scrap.data() + kStyleScrapHeaderSize + i * kScrpSTElementSize;
        // Within an element the face is at byte 10 and the pad at byte 11. A face of 0 with a pad
        // of 4 becomes a face of 4, and the pad byte itself stays.
        if (element[11] != 0) element[10] = element[11];
      }
    }
    ok = true;
  } while (false);
  stream.DoCloseReading();
  return ok;
}

// A handle goes back through the framework's memory manager when there is one, otherwise to the
// platform directly.
void DisposeFrameworkHandle(Handle h) {
  if (!h) return;
  if (VMemoryMgr* memory = Framework().memoryMgr)
    memory->DisposeHandle(h);
  else
    DisposeHandle(h);
}

}  // namespace

VTextEditorImp::VTextEditorImp(VView* parent, bool verticalBar, bool horizontalBar)
    : VViewScroller(parent, verticalBar, horizontalBar, false) {}

VTextEditorImp::~VTextEditorImp() = default;

bool VTextEditorImp::IsChanged() const { return fChanged; }

// The message goes out on each call with true, even if the state was already changed; a call with
// false is silent. A message number of 0 means that none is wanted.
void VTextEditorImp::SetChanged(bool changed) {
  fChanged = changed;
  if (changed && fChangeMessage != 0 && fParent) fParent->HandleMessage(this, fChangeMessage, 0);
}

bool VTextEditorImp::GetOwnerFlag1() const { return fOwnerFlag1; }
void VTextEditorImp::SetOwnerFlag1(bool on) { fOwnerFlag1 = on; }
bool VTextEditorImp::GetOwnerFlag2() const { return fOwnerFlag2; }
void VTextEditorImp::SetOwnerFlag2(bool on) { fOwnerFlag2 = on; }

// Mac Roman text is passed on straight from the string's buffer, other text through a Mac Roman
// copy. The buffer stays locked until PutTextBytes is done with its bytes.
bool VTextEditorImp::SetText(const VString& text, bool replaceAll) {
  if (text.IsMacRoman()) {
    const auto* bytes = static_cast<const char*>(text.LockBuffer());
    const bool result = PutTextBytes(bytes, text.GetLength(), replaceAll);
    text.UnlockBuffer();
    return result;
  }
  const VMacText mac(text);
  const auto* bytes = static_cast<const char*>(mac.LockBuffer());
  const bool result = PutTextBytes(bytes, mac.GetLength(), replaceAll);
  mac.UnlockBuffer();
  return result;
}

bool VTextEditorImp::SetTextFrom(const VString& text, bool replaceAll) {
  return SetText(text, replaceAll);
}

bool VTextEditorImp::ReservedOp1() { return false; }

// The type picks the way: a type holding "HE" is read in the framework's own formats, 'styl' loads
// text with styles, and 'TEXT' loads text alone. Content is checked in full before the editor gets
// any of it, so a damaged resource cannot leave half a text behind.
bool VTextEditorImp::LoadFromResource(VResourceFile* file, ResType type, SInt16 id,
                                      bool replaceAll) {
  bool loaded = false;
  if (file &&
      ((UInt32(type) >> 16) == kOwnFormatHalf || (UInt32(type) & 0xFFFF) == kOwnFormatHalf)) {
    StoredText stored;
    bool read = false;
    {
      // The inner scope gives the resource back before the editor is changed; by then everything
      // needed is in the stored copy.
      LockedResource resource(file, type, id);
      if (resource.present() && resource.size() >= 4) {
        // The high half of the first word tells the formats apart: 0x00010000 gives 1, the block
        // format, while a stream starting with 0x74784845 gives 0x7478. A 0 there loads nothing.
        const UInt32 version = platform::ReadBE32(resource.bytes()) >> 16;
        if (version == 1)
          read = ReadBlockFormat(resource.bytes(), resource.size(), &stored);
        else if (version != 0)
          read = ReadStreamFormat(resource.handle(), &stored);
      }
    }
    if (read) {
      // The text goes in first because the styles and the selection refer to positions in it.
      loaded = PutTextBytes(stored.text.data(), SInt32(stored.text.size()), replaceAll);
      if (loaded && !stored.scrap.empty())
        PutStyleScrap(stored.scrap.data(), SInt32(stored.scrap.size()), replaceAll);
      if (loaded && stored.hasSelection) SetSelection(stored.selStart, stored.selEnd);
    }
  } else if (file && (type == kStyleType || type == kTextType)) {
    // Styles whose count runs past their bytes load nothing, text included.
    std::vector<UInt8> scrap;
    bool withStyles = false;
    if (type == kStyleType) {
      LockedResource styles(file, kStyleType, id);
      // Missing styles are no failure; the text then loads plain.
      withStyles = styles.present();
      if (withStyles) scrap.assign(styles.bytes(), styles.bytes() + styles.size());
    }
    LockedResource text(file, kTextType, id);
    if (text.present() && (!withStyles || ValidScrap(scrap))) {
      loaded = PutTextBytes(reinterpret_cast<const char*>(text.bytes()), text.size(), replaceAll);
      if (loaded && withStyles) PutStyleScrap(scrap.data(), SInt32(scrap.size()), replaceAll);
    }
  }
  // A failed load still replaces: with replaceAll set, the editor ends up empty instead of keeping
  // its old text.
  if (!loaded) PutTextBytes(nullptr, 0, replaceAll);
  return loaded;
}

// The editor hands over a copy of its text, which is disposed of here. The handle is locked
// because the conversion works on a plain pointer into its block, which must not move meanwhile.
void VTextEditorImp::GetText(VString& out, bool wholeText) {
  Handle text = CopyTextHandle(wholeText);
  if (!text) {
    out.Clear();
    return;
  }
  HLock(text);
  out.Clear();
  out.FromBlock(*text, 0, GetHandleSize(text), kCharSetMacRoman, nullptr);
  HUnlock(text);
  DisposeFrameworkHandle(text);
}

void VTextEditorImp::ReservedOp2() {}
SInt32 VTextEditorImp::ReservedOp3() { return 0; }
// The base keeps no text, so these two refuse; an editor with storage of its own overrides them.
Handle VTextEditorImp::GetTextHandle(bool) { return nullptr; }
bool VTextEditorImp::SetTextBytes(const char*, SInt32, bool) { return false; }

// Starts and ends lie on two stacks that must grow and shrink together, or a start would be paired
// with the wrong end.
void VTextEditorImp::PushSelection() {
  SInt32 start = 0, end = 0;
  GetSelection(&start, &end);
  fSelectionStarts.Push(start);
  fSelectionEnds.Push(end);
}

void VTextEditorImp::PopSelection() {
  const SInt32 end = SInt32(fSelectionEnds.Pop());
  const SInt32 start = SInt32(fSelectionStarts.Pop());
  SetSelection(start, end);
}

SInt32 VTextEditorImp::GetSavedSelectionCount() const { return fSelectionStarts.GetCount(); }
