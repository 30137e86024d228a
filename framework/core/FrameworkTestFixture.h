// Test support for everything built on the framework: a fixture that starts
// the framework the way the application does (InitFramework order: pool,
// memory manager, host callback, international layer, singletons) and ends
// it, and a fake host that answers the selectors the framework calls.
//
// Use it instead of writing another: derive a fixture from FrameworkTest, and
// teach FakeHost new selectors here when a test needs them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VStreamVIT.h"
#include "platform/DateTimeUtils.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Scrap.h"
#include "platform/TestTempFolder.h"

// The host side of the host callback, as tests see it. Every call is recorded;
// answers can be changed per test. Selectors it does not know set error -1.
class FakeHost {
 public:
  static FakeHost& Instance() {
    static FakeHost host;
    return host;
  }

  static void Callback(SInt32 selector, HostParamBlock* block) {
    Instance().Answer(selector, block);
  }

  void Reset() {
    calls.clear();
    defaultLook = -1;
    centuryPivot = 30;
    century = 19;
    handlers.clear();
  }

  // Selectors as received (internal calls are negative).
  std::vector<SInt32> calls;
  // Answer of selector 164.
  SInt32 defaultLook = -1;
  // Answers of selector 531: the language's default-century setting.
  SInt32 centuryPivot = 30;
  SInt32 century = 19;
  // Extra or replacing answers, by positive selector.
  std::map<SInt32, std::function<void(HostParamBlock*)>> handlers;

 private:
  void Answer(SInt32 selector, HostParamBlock* block) {
    calls.push_back(selector);
    block->internalCall = selector < 0;
    const SInt32 sel = selector < 0 ? -selector : selector;
    block->error = 0;
    if (auto it = handlers.find(sel); it != handlers.end()) {
      it->second(block);
      return;
    }
    switch (sel) {
      case kHostSelDefaultLook: block->longs[0] = defaultLook; break;
      case kHostSelCenturyPivot:
        block->longs[0] = centuryPivot;
        block->longs[1] = century;
        break;
      case kHostSelTextToValue: block->pointer = ParseTime(block->text2); break;
      // The default real text; display formats are left to the tests that
      // install a handler.
      case kHostSelFormatReal: {
        Str255 text;
        RealToText(&block->real.value, text, false);
        std::memcpy(block->text2, text, size_t(std::min<UInt8>(text[0], 80)) + 1);
        block->text2[0] = std::min<UInt8>(text[0], 80);
        break;
      }
      default: block->error = -1; break;
    }
  }

  // Hours, minutes and seconds separated by any non-digit: "10:20:30".
  static SInt32 ParseTime(const unsigned char* pstr) {
    SInt32 parts[3] = {0, 0, 0};
    int part = 0;
    bool inNumber = false;
    for (int i = 1; i <= pstr[0] && part < 3; ++i) {
      const unsigned char c = pstr[i];
      if (c >= '0' && c <= '9') {
        parts[part] = parts[part] * 10 + (c - '0');
        inNumber = true;
      } else if (inNumber) {
        ++part;
        inNumber = false;
      }
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
  }
};

// The application's string lists that the framework reads, kept in a
// resource file of their own for the store's lifetime (on top of the chain):
// 'STR#' 9003 holds the boolean texts (1 false, 2 true) and 'STR#' 149 item 7
// the time separator of the time texts.
class FakeResourceStore {
 public:
  FakeResourceStore() {
    static int serial = 0;
    fPath = platform::test::TempRoot() + "/q7-test-resources-" + std::to_string(::getpid()) + "-" +
            std::to_string(++serial);
    ::unlink(fPath.c_str());
    IgnoreError(platform::CreateResFileAtPath(fPath),
                "the open below fails when the file could not be made, and the test sees it");
    fRefNum = platform::OpenResFileAtPath(fPath, fsRdWrPerm);
    SetStringList(9003, {"False", "True"});
    SetStringList(149, {"", "", "", "", "", "", ":"});
  }
  ~FakeResourceStore() {
    if (fRefNum > 0) CloseResFile(fRefNum);
    ::unlink(fPath.c_str());
  }
  FakeResourceStore(const FakeResourceStore&) = delete;
  FakeResourceStore& operator=(const FakeResourceStore&) = delete;

  // Adds, or replaces, the 'STR#' list id with the items (Mac Roman).
  void SetStringList(SInt16 id, const std::vector<std::string>& items) {
    const SInt16 saved = CurResFile();
    UseResFile(fRefNum);
    if (Handle old = Get1Resource(MakeOSType("STR#"), id)) {
      RemoveResource(old);
      DisposeHandle(old);
    }
    std::vector<UInt8> bytes = {UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& item : items) {
      bytes.push_back(UInt8(item.size()));
      bytes.insert(bytes.end(), item.begin(), item.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, MakeOSType("STR#"), id, nullptr);
    UseResFile(saved);
  }

 private:
  std::string fPath;
  SInt16 fRefNum = -1;
};

// Starts the framework for each test and ends it after; the framework's state
// and the memory hooks are reset on both sides so one test's settings or
// injected failure never leak into another.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetIntlResources();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetIntlResources();
    framework::ResetForTests();
    // A path a test queued but its tracking never took would press the
    // next test's button; a flavour a test copied would refuse the next
    // test's copy of the same type.
    platform::sim::ResetInputState();
    platform::sim::ResetScrap();
  }
};

// A typed stream over a byte vector, for tests of streamable objects: reads
// from the start, writes append (or fail with -108 once failWritesAfter
// bytes have been written, when set).
class TestStreamVIT : public VStreamVIT {
 public:
  TestStreamVIT() = default;
  explicit TestStreamVIT(std::vector<UInt8> data) : bytes(std::move(data)) {}

  SInt32 ReadData(void* buffer, SInt32 n) override {
    const SInt32 left = SInt32(bytes.size()) - fPosition;
    const SInt32 take = n < left ? n : left;
    if (take > 0) std::memcpy(buffer, bytes.data() + fPosition, size_t(take));
    fPosition += take;
    fLastCount = take;
    fError = take < n ? -39 : 0;
    return fError;
  }
  SInt32 WriteData(const void* data, SInt32 n) override {
    if (failWritesAfter >= 0 && SInt32(bytes.size()) + n > failWritesAfter) {
      fLastCount = 0;
      return fError = -108;
    }
    const UInt8* p = static_cast<const UInt8*>(data);
    bytes.insert(bytes.end(), p, p + n);
    fPosition += n;
    fLastCount = n;
    return fError = 0;
  }

  std::vector<UInt8> bytes;
  SInt32 failWritesAfter = -1;
};
