// Test support for start-up: a scratch folder and resource files written into
// it, so start-up reads real files. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace shell::test {

// A 'STR#' list: a 16-bit count, then the strings length-prefixed.
inline Handle MakeStringList(const std::vector<std::string>& items) {
  std::vector<UInt8> bytes(2);
  platform::WriteBE16(bytes.data(), UInt16(items.size()));
  for (const std::string& s : items) {
    bytes.push_back(UInt8(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  Handle h = nullptr;
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

struct TestResource {
  ResType type;
  SInt16 id;
  Handle data;  // the file takes it
};

class ScratchFolder {
 public:
  ScratchFolder() : path_(platform::test::MakeTempFolder("q7app.")) {}
  ~ScratchFolder() { platform::test::RemoveTempFolder(path_); }
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // Writes a resource file holding the resources and closes it.
  void WriteResourceFile(const std::string& name, const std::vector<TestResource>& resources) {
    const std::string file = Path(name);
    const std::string dir = file.substr(0, file.rfind('/'));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
    const SInt16 saved = CurResFile();
    const SInt16 ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    static const unsigned char kNoName[] = {0};
    for (const TestResource& r : resources) AddResource(r.data, r.type, r.id, kNoName);
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    if (saved > 0 && saved != ref) UseResFile(saved);
  }

 private:
  std::string path_;
};

}  // namespace shell::test
