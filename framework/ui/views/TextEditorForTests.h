// Test support for text editors: a resource file over an in-memory map that
// counts the handles it has out, and a text editor over plain bytes that
// records the style scraps and selections it is given.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/VResourceFile.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/Memory.h"

namespace views::test {

// Each GetResource gives a fresh handle of the bytes; ReleaseResource frees
// it, so Outstanding() shows what was not released.
class MemoryResourceFile : public VResourceFile {
 public:
  ~MemoryResourceFile() override {
    for (Handle h : fOut) DisposeHandle(h);
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    fResources[{type, id}] = bytes;
  }
  Handle GetResource(ResType type, SInt16 id, bool* heldElsewhere) override {
    if (heldElsewhere) *heldElsewhere = false;
    auto it = fResources.find({type, id});
    if (it == fResources.end()) return nullptr;
    Handle h = NewHandle(Size(it->second.size()));
    if (!it->second.empty()) std::memcpy(*h, it->second.data(), it->second.size());
    fOut.push_back(h);
    fAsked.push_back(type);
    return h;
  }
  void* LockResource(Handle resource) override {
    HLock(resource);
    return *resource;
  }
  void UnlockResource(Handle resource) override { HUnlock(resource); }
  SInt32 GetResourceSize(Handle resource) override { return GetHandleSize(resource); }
  void ReleaseResource(Handle resource) override {
    for (size_t i = 0; i < fOut.size(); ++i)
      if (fOut[i] == resource) {
        DisposeHandle(resource);
        fOut.erase(fOut.begin() + SInt32(i));
        return;
      }
  }
  size_t Outstanding() const { return fOut.size(); }
  // The types asked for, in order.
  const std::vector<ResType>& Asked() const { return fAsked; }

 private:
  std::map<std::pair<ResType, SInt16>, std::vector<UInt8>> fResources;
  std::vector<Handle> fOut;
  std::vector<ResType> fAsked;
};

// An editor whose text is a byte string; the text limit is TextEdit's.
class BytesTextEditor : public VTextEditorImp {
 public:
  explicit BytesTextEditor(VView* parent) : VTextEditorImp(parent, true, false) {}
  bool PutTextBytes(const char* text, SInt32 length, bool replaceAll) override {
    ++puts;
    const std::string bytes = text && length > 0 ? std::string(text, size_t(length)) : "";
    if (replaceAll) {
      fText = bytes;
      fStart = fEnd = SInt32(fText.size());
    } else {
      fText.replace(size_t(fStart), size_t(fEnd - fStart), bytes);
      fStart = fEnd = fStart + SInt32(bytes.size());
    }
    scraps.clear();
    SetChanged(true);
    return true;
  }
  Handle CopyTextHandle(bool whole) override {
    const std::string part = whole ? fText : fText.substr(size_t(fStart), size_t(fEnd - fStart));
    Handle h = NewHandle(Size(part.size()));
    if (!part.empty()) std::memcpy(*h, part.data(), part.size());
    return h;
  }
  bool PutStyleScrap(const void* scrap, SInt32 length, bool) override {
    const auto* p = static_cast<const UInt8*>(scrap);
    scraps.emplace_back(p, p + length);
    return true;
  }
  void SetSelection(SInt32 start, SInt32 end) override {
    fStart = std::max<SInt32>(start, 0);
    fEnd = std::min<SInt32>(end, SInt32(fText.size()));
    selections.emplace_back(start, end);
  }
  void GetSelection(SInt32* start, SInt32* end) override {
    *start = fStart;
    *end = fEnd;
  }
  const std::string& Text() const { return fText; }

  int puts = 0;
  std::vector<std::vector<UInt8>> scraps;
  std::vector<std::pair<SInt32, SInt32>> selections;

 private:
  std::string fText;
  SInt32 fStart = 0, fEnd = 0;
};

}  // namespace views::test
