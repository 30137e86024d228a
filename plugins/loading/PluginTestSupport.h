// What the plug-in tests share: a scratch tree with a trusted plug-in
// folder, the application's resources open, and bundles made from the C
// test plug-in with resources the test writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "language/core/PluginRoutines.h"
#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginLoader.h"
#include "plugins/loading/PluginTable.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/PluginTrust.h"
#include "shell/ResetForTests.h"
#include "shell/ServerSettings.h"

namespace plugins::test {

// A resource to write: type, id, name, bytes.
struct TestResource {
  ResType type;
  SInt16 id;
  std::string name;
  // Copied into the file unchanged, so a number in here must already be high byte first, as Word
  // makes it.
  std::vector<UInt8> bytes;
};

// Keeps the low 16 bits, high byte first: 300 gives 1, 44 and -1 gives 255, 255.
inline std::vector<UInt8> Word(SInt32 value) { return {UInt8(value >> 8), UInt8(value)}; }
inline std::vector<UInt8> Join(std::initializer_list<std::vector<UInt8>> parts) {
  std::vector<UInt8> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The length goes into one byte, so the text may have at most 255 characters.
inline std::vector<UInt8> Pascal(const std::string& text) {
  std::vector<UInt8> bytes{UInt8(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}
// A 'STR#' of the given strings.
inline std::vector<UInt8> StringList(const std::vector<std::string>& items) {
  // The count comes first as a word, then each string with its length byte: {"ab"} gives 0, 1, 2,
  // 'a', 'b'.
  std::vector<UInt8> bytes = Word(SInt32(items.size()));
  for (const auto& item : items) {
    const auto p = Pascal(item);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  return bytes;
}
// The descriptor: bytes 8-9 the names list.
inline TestResource Descriptor(SInt16 id, const std::string& name, SInt16 namesList) {
  return {'QBNX', id, name, Join({std::vector<UInt8>(8, 0), Word(namesList)})};
}
inline TestResource Names(SInt16 id, const std::vector<std::string>& items) {
  return {'STR#', id, "", StringList(items)};
}
inline TestResource Signature(SInt16 signature) { return {'Q7SG', 0, "", Word(signature)}; }
inline TestResource Identity(SInt16 id, SInt16 version) {
  // Pascal("id") takes three bytes, so the version lands in bytes 3-4.
  return {'Q7ID', id, "", Join({Pascal("id"), Word(version)})};
}

// Writes a resource file holding the resources.
inline void WriteResourceFile(const std::string& path, const std::vector<TestResource>& resources) {
  // Clears away a file left at this path so that the new one starts empty; a missing file is no
  // error here.
  std::filesystem::remove(path);
  // A failed ASSERT returns from this function only: the test is marked failed, but the caller
  // carries on.
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr) << path;
  const SInt16 saved = CurResFile();
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(file, 0) << path;
  // AddResource writes to the current resource file, so the new file has to be current before the
  // loop.
  UseResFile(file);
  for (const TestResource& r : resources) {
    Handle h = NewHandle(Size(r.bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!r.bytes.empty()) std::memcpy(*h, r.bytes.data(), r.bytes.size());
    Str255 name;
    name[0] = UInt8(r.name.size());
    std::memcpy(name + 1, r.name.data(), r.name.size());
    // From here the handle belongs to the resource file, so it is not disposed of here;
    // CloseResFile releases it.
    AddResource(h, r.type, r.id, name);
    ASSERT_EQ(ResError(), noErr);
  }
  UpdateResFile(file);
  CloseResFile(file);
  if (saved > 0 && saved != file) UseResFile(saved);
}

class PluginFixture : public AppResourcesTest {
 public:
  void SetUp() override {
    // The base class goes first because appResFile_ is used just below. The reset precedes the
    // settings so that it cannot undo them.
    AppResourcesTest::SetUp();
    shell::ResetForTests();
    shell::AppGlobals().applicationResFile = appResFile_;
    shell::AppGlobals().databaseOpen = 1;
    root_ = platform::test::MakeTempFolder("plugins");
    ASSERT_FALSE(root_.empty());
    // Sets the mode outright, since the one create_directories gives depends on the process's
    // umask.
    chmod(root_.c_str(), 0700);
    trusted_ = root_ + "/trusted";
    std::filesystem::create_directories(trusted_);
    chmod(trusted_.c_str(), 0700);
    std::filesystem::create_directories(root_ + "/app");
    shell::CurrentAppFolderPlaces().executablePath = root_ + "/app/q7server";
    shell::SetServerSettingForTests(shell::kTrustedPluginFolderSetting, trusted_);
    // The sink holds `this`, so TearDown must take it out before the fixture is destroyed. Each
    // line is copied because the view need not outlive the call.
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
    (void)platform::sim::TakeAskedQuestions();
    InstallPluginCalls();
  }
  void TearDown() override {
    RemovePluginCalls();
    // Plug-ins close while the sink is still set, so what they log on closing reaches log_, and
    // before the folder holding their bundles is deleted.
    ClosePlugins();
    platform::SetLogSink(nullptr);
    platform::test::RemoveTempFolder(root_);
    shell::ResetForTests();
    AppResourcesTest::TearDown();
  }

  // Copies a built test bundle into folder (the trusted one by default).
  std::string CopyBuiltBundle(const std::string& name, std::string folder = {}) {
    if (folder.empty()) folder = trusted_;
    const std::string to = folder + "/" + name + ".bundle";
    // Without an overwrite option this throws if the files are already there, so a bundle can be
    // copied only once into each folder.
    std::filesystem::copy(std::string(Q7_TEST_PLUGIN_FOLDER) + "/" + name + ".bundle", to,
                          std::filesystem::copy_options::recursive);
    return to;
  }
  // A bundle of the C test plug-in with resources of the test's own.
  std::string MakeBundle(const std::string& folder, const std::string& name,
                         const std::vector<TestResource>& resources) {
    const std::string bundle = folder + "/" + name + ".bundle";
    std::filesystem::create_directories(bundle + "/Contents/Linux");
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    // Every bundle gets its own copy of the library, named after the bundle, so two of them loaded
    // together do not share exported variables. Reusing a name in the same folder throws.
    std::filesystem::copy_file(
        std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle/Contents/Linux/SumPlugin.so",
        bundle + "/Contents/Linux/" + name + ".so");
    std::ofstream(bundle + "/Contents/PkgInfo") << "Q7CB????";
    WriteResourceFile(bundle + "/Contents/Resources/" + name + ".rsrc", resources);
    return bundle;
  }
  // Makes a sibling of the trusted folder with the same 0700 mode, so the two differ only in
  // place. Asking again for a name returns the same folder.
  std::string Folder(const std::string& name) {
    const std::string path = root_ + "/" + name;
    std::filesystem::create_directories(path);
    chmod(path.c_str(), 0700);
    return path;
  }
  // The lines logged since the last call that contain `text`.
  std::vector<std::string> Logged(const std::string& text) {
    // log_ is not emptied here, so a later call finds the same lines again, back to SetUp.
    std::vector<std::string> found;
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  // A variable the test plug-in exports, in the copy plug-in n loaded.
  template <typename T>
  T* Exported(SInt16 plugin, const char* name) {
    const PluginEntry* entry = PluginAt(plugin);
    if (!entry || !entry->connection) return nullptr;
    // T is not checked against the plug-in's own declaration, and the pointer is good only while
    // the plug-in stays loaded.
    return static_cast<T*>(platform::FindCodeSymbol(entry->connection, name, false));
  }
  std::string RecordOf(SInt16 plugin) {
    // The symbol is a char array, so its address is already the start of the text. The caller gets
    // a copy, empty when the symbol is not found.
    const char* record = Exported<char>(plugin, "TestPluginRecord");
    return record ? record : "";
  }
  SInt16 PluginNamed(const std::string& name) {
    // Plug-in numbers start at 1, which leaves 0 free to mean not found; the first match wins.
    for (SInt16 n = 1; n <= CountPlugins(); ++n) {
      const PluginEntry* e = PluginAt(n);
      if (std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]) == name) return n;
    }
    return 0;
  }

  std::string root_;
  std::string trusted_;
  std::vector<std::string> log_;
};

}  // namespace plugins::test
