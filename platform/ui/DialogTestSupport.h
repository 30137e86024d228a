// For tests: a scratch resource file on top of the chain, and 'DLOG' and
// 'DITL' images laid out byte by byte (independent of the dialog parser).
#pragma once

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace platform::test {

// Gives a test resources of its own: the object creates and opens a file in the temp folder, Add
// puts images into it, and destruction closes and deletes it. DlogImage and DitlImage build the
// images as big-endian bytes through PutWord; a test adds both, with the DLOG's itemsID equal to
// the DITL's id. The object has to outlive the use of its resources.
class ScratchResourceFile {
 public:
  ScratchResourceFile() {
    static int serial = 0;
    // The process id keeps parallel test runs apart, the serial number several files within one
    // run.
    path_ = TempRoot() + "/q7-dialog-resources-" + std::to_string(::getpid()) + "-" +
            std::to_string(++serial);
    ::unlink(path_.c_str());
    IgnoreError(CreateResFileAtPath(path_),
                "the open below fails when the file could not be made, and refNum_ says so");
    refNum_ = OpenResFileAtPath(path_, fsRdWrPerm);
  }
  ~ScratchResourceFile() {
    if (refNum_ > 0) CloseResFile(refNum_);
    ::unlink(path_.c_str());
  }
  ScratchResourceFile(const ScratchResourceFile&) = delete;
  ScratchResourceFile& operator=(const ScratchResourceFile&) = delete;

  // AddResource adds to the current file, so the scratch file is current just for the call and the
  // caller's choice is put back.
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    const SInt16 saved = CurResFile();
    UseResFile(refNum_);
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, type, id, nullptr);
    UseResFile(saved);
  }
  SInt16 RefNum() const { return refNum_; }

 private:
  std::string path_;
  SInt16 refNum_ = -1;
};

inline void PutWord(std::vector<UInt8>* out, SInt32 v) {
  out->push_back(UInt8(UInt16(v) >> 8));
  out->push_back(UInt8(v));
}

inline std::vector<UInt8> DlogImage(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right,
                                    SInt16 procID, bool visible, SInt16 itemsID,
                                    const std::string& title) {
  std::vector<UInt8> out;
  for (SInt16 v : {top, left, bottom, right, procID}) PutWord(&out, v);
  out.insert(out.end(), {UInt8(visible), 0, 0, 0, 0, 0, 0, 0});  // close box, refCon
  PutWord(&out, itemsID);
  out.push_back(UInt8(title.size()));
  out.insert(out.end(), title.begin(), title.end());
  return out;
}

struct DitlItem {
  Rect box;
  UInt8 type;
  std::string data;
};

inline std::vector<UInt8> DitlImage(const std::vector<DitlItem>& items) {
  std::vector<UInt8> out;
  // The count is stored less one: two items give 1, an empty list gives -1, written as FF FF.
  PutWord(&out, SInt32(items.size()) - 1);
  for (const DitlItem& item : items) {
    out.insert(out.end(), {0, 0, 0, 0});
    for (SInt16 v : {item.box.top, item.box.left, item.box.bottom, item.box.right})
      PutWord(&out, v);
    out.push_back(item.type);
    out.push_back(UInt8(item.data.size()));
    out.insert(out.end(), item.data.begin(), item.data.end());
    // Items start at even offsets: three data bytes make an item of 4 + 8 + 2 + 3 = 17 bytes, so
    // one zero follows.
    if (out.size() & 1) out.push_back(0);
  }
  return out;
}

}  // namespace platform::test
