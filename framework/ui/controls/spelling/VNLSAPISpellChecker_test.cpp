// The spell checker, its dialog and the spelling state over the built
// spelling folder (the default bundle with the real English dictionary),
// the dialog's selectors answered by the scripted form toolkit.
#include "framework/ui/controls/spelling/VNLSAPISpellChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VByteString.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VLibrary.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"
#include "framework/ui/controls/spelling/VNLSAPISpellingDialog.h"
#include "platform/CodeLibraries.h"
#include "platform/Files.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;
using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;

// Converts to Mac Roman first, so that one character is one byte and the checker's offsets fit the
// std::string directly.
std::string MacBytes(const VString& text) {
  VMacText mac(text);
  const char* p = static_cast<const char*>(mac.LockBuffer());
  std::string out(p, size_t(mac.GetLength()));
  mac.UnlockBuffer();
  return out;
}

// An owner of plain Mac Roman text, recording what the checker does to it.
class TextOwner : public VNLSAPISpellCheckerCom {
 public:
  explicit TextOwner(std::string text, SInt32 chunk = 32000)
      : text_(std::move(text)), chunk_(chunk) {
    end_ = SInt32(text_.size());
  }
  bool ReplaceRange(const VString& with, SInt32 start, SInt32 end) override {
    // end_ keeps the original length after this; the checker follows the moving end by itself and
    // asks for the range once per session.
    text_.replace(size_t(start), size_t(end - start), MacBytes(with));
    return true;
  }
  void SelectRange(SInt32 start, SInt32 end) override {
    // Copies the word as it stands when selected, before a replacement can change it. Automatic
    // changes are selected too, so they are recorded as well.
    selections.push_back(text_.substr(size_t(start), size_t(end - start)));
  }
  void GetCheckRange(SInt32* start, SInt32* end) override {
    *start = start_;
    *end = end_;
  }
  void GetTextRange(SInt32 start, SInt32 end, VString& out) override {
    // Like the text frame, a chunk shorter than the rest ends after a
    // sentence.
    SInt32 n = std::min(end - start, chunk_);
    if (n < end - start) {
      // The search starts at start + n - 2 so that both characters of ". " lie inside the chunk.
      // With 21-byte sentences and n = 1000 from 0, the last match is at 985, and the chunk
      // becomes 987 bytes, 47 whole sentences. Without a match in the chunk, n stays and the cut
      // may fall inside a word.
      const size_t dot = text_.rfind(". ", size_t(start + n - 2));
      if (dot != std::string::npos && SInt32(dot) >= start) n = SInt32(dot) + 2 - start;
    }
    out.FromBlock(text_.data() + start, 0, n, kCharSetMacRoman, nullptr);
  }
  void BeginCheck() override { ++begins; }
  void EndCheck(bool completed) override { ends.push_back(completed); }

  std::string text_;
  SInt32 chunk_;
  SInt32 start_ = 0, end_ = 0;
  int begins = 0;
  std::vector<bool> ends;
  std::vector<std::string> selections;
};

// Runs the checker against a scratch folder, with "ext" for the extensions and "db" for the
// database. The host's numbered calls are answered by the lambdas below, and the dialog takes its
// user actions from steps queued beforehand.
class SpellCheckerTest : public FrameworkTest, public ScratchFolder {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_TRUE(MakeScratchFolder("q7spell."));
    resFile_ = platform::OpenResFileAtPath(Q7_SPELL_TEST_RESOURCES, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    fs::create_directories(Posix("ext"));
    fs::create_directories(Posix("db"));
    // Each test works on its own copy, so it can add dictionaries and word lists without changing
    // the built folder.
    fs::copy(Q7_SPELL_TEST_FOLDER, Posix("ext/Spelling"), fs::copy_options::recursive);
    host_ = std::make_unique<ScriptedHost>();
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm("Spelling");
    // extensions_ is read when the call arrives, not now, so a test can point the host to another
    // folder later by assigning the string.
    host_->On(551, [this](HostParamBlock* b) { b->handleOrPtr = new VFolder(Colon(extensions_)); });
    host_->On(411, [this](HostParamBlock* b) {
      const std::string path = Colon("db:Base.Q7S");
      // The answer is a Pascal string: the length in byte 0, the characters from byte 1.
      b->text[0] = UInt8(path.size());
      std::memcpy(b->text + 1, path.data(), path.size());
    });
    host_->On(565, [](HostParamBlock* b) {
      b->handleOrPtr =
          AnswerSpellStateRequest(b->longs[2], &b->longs[0], &b->longs[1], &b->longs[2]);
    });
    host_->On(93);  // yields while files are read
    // The suggestion list as the form keeps it.
    host_->On(228, [this](HostParamBlock*) { list_.clear(); });
    host_->On(229, [this](HostParamBlock* b) {
      list_.push_back(HostCall::Pascal(b->text, sizeof b->text));
    });
    host_->On(218, [this](HostParamBlock* b) {
      // Elements count from 1: index 2 reads list_[1], while 0 or an index past the end answers an
      // empty string.
      const size_t i = size_t(b->longs[1]);
      const std::string t = i >= 1 && i <= list_.size() ? list_[i - 1] : "";
      b->text[0] = UInt8(t.size());
      std::memcpy(b->text + 1, t.data(), t.size());
    });
  }
  void TearDown() override {
    // The spelling state goes first, while the host, the resource file and the scratch folder it
    // worked with are still there.
    ResetSpellStateForTests();
    // The toolkit was built on a reference to the host and so must be destroyed before it.
    toolkit_.reset();
    host_.reset();
    platform::CloseAllResFiles();
    RemoveScratchFolder();
    FrameworkTest::TearDown();
  }
  using HostCall = hosttest::HostCall;

  // A step that ends with an object event on name (a button).
  void Press(const std::string& name,
             std::function<void(ScriptedFormToolkit::Record&)> during = {}) {
    // Steps have to be queued before the check starts, because Check returns only after its modal
    // dialog has ended.
    ScriptedFormToolkit::Step step;
    step.object = name;
    step.during = std::move(during);
    toolkit_->AddStep(std::move(step));
  }
  void Cancel() {
    ScriptedFormToolkit::Step step;
    // A cancelled dialog makes the check end as not completed, which is how the tests tell it from
    // a finished range.
    step.closing = true;
    step.cancelled = true;
    toolkit_->AddStep(std::move(step));
  }
  std::string Shown(const char* variable) {
    ScriptedFormToolkit::Record* r = toolkit_->LastRecord();
    return r ? r->texts[variable] : "";
  }

  SInt16 resFile_ = 0;
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
  std::vector<std::string> list_;
  std::string extensions_ = "ext";
};

// The text is copied for the return value before the checker's destructor releases the owner. A
// caller that looks at the owner afterwards needs a reference of its own.
std::string CheckText(TextOwner* owner) {
  VNLSAPISpellChecker checker(owner);
  checker.Check();
  return owner->text_;
}

// Needs no host or scratch folder, hence the plain TEST: it only loads the libraries and looks up
// names.
TEST(SpellBundleTest, EveryEntryPointResolvesInBothBuiltBundlesByTheirOwnNames) {
  struct Case {
    const char* path;
    const char* const* names;
    const char* const* others;
  } cases[] = {
      {Q7_SPELL_TEST_FOLDER "/Q7Spell.bundle/Contents/Linux/Q7Spell.so", kSpellEncodedNames,
       kSpellPlainNames},
      {Q7_SPELL_TEST_FOLDER "/nlsapinb.bundle/Contents/Linux/nlsapinb.so", kSpellPlainNames,
       kSpellEncodedNames},
  };
  for (const Case& c : cases) {
    if (!fs::exists(c.path)) continue;  // the Norwegian bundle is built with nb_NO only
    void* library = platform::LoadCodeLibrary(c.path);
    ASSERT_NE(library, nullptr) << c.path;
    for (int i = 0; i < kSpellEntryCount; ++i) {
      EXPECT_NE(platform::FindCodeSymbol(library, c.names[i], true), nullptr)
          << c.path << ": " << c.names[i];
      // The other set of names must be absent, so a bundle built with the wrong linkage fails here
      // even if it exports both sets.
      EXPECT_EQ(platform::FindCodeSymbol(library, c.others[i], true), nullptr)
          << c.path << ": " << c.others[i];
    }
    EXPECT_TRUE(platform::UnloadCodeLibrary(library));
  }
}

TEST_F(SpellCheckerTest, ATextWithoutMisspellingsOrAnEmptyRangeShowsNoDialog) {
  for (const char* text : {"", "The quick brown fox jumps over the lazy dog. It's 42 o'clock."}) {
    auto* owner = new TextOwner(text);
    // The count goes from 1 to 2 here, to 3 while the checker lives and back to 2, so the records
    // can still be read. The two Release calls at the end bring it to 0.
    owner->Retain();
    EXPECT_EQ(CheckText(owner), text);
    EXPECT_EQ(owner->begins, 1);
    // The empty text gives the range 0 to 0, which is done before any chunk is read; it still
    // counts as completed, and BeginCheck and EndCheck each run once.
    EXPECT_EQ(owner->ends, std::vector<bool>{true}) << text;
    EXPECT_TRUE(owner->selections.empty());
    owner->Release();
    owner->Release();
  }
  EXPECT_EQ(host_->Count(201), 0u);
}

// One press of an "All" button or of butAdd settles both "teh", while butIgnore and butChange are
// needed once per word. A word without suggestions is changed to nothing, which leaves the two
// spaces of "A  word.". Cancelling keeps the changes made so far.
TEST_F(SpellCheckerTest, TheDialogsActionsChangeSkipAndCancel) {
  // Each row: the text, the buttons pressed (an empty name cancels), the text
  // afterwards, and the completed flag.
  struct Case {
    const char* text;
    std::vector<std::string> presses;
    const char* after;
    bool completed;
  } cases[] = {
      {"A teh and teh.", {"butIgnore", "butIgnore"}, "A teh and teh.", true},
      {"A teh and teh.", {"butIgnoreAll"}, "A teh and teh.", true},
      {"A teh and teh.", {"butChange", "butChange"}, "A the and the.", true},
      {"A teh and teh.", {"butChangeAll"}, "A the and the.", true},
      {"A teh and adn bset.", {"butChange", "butChange", ""}, "A the and and bset.", false},
      {"A qzxjvwq word.", {"butChange"}, "A  word.", true},
      {"A teh and teh.", {"butAdd"}, "A teh and teh.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const std::string& p : c.presses) p.empty() ? Cancel() : Press(p);
    auto* owner = new TextOwner(c.text);
    owner->Retain();
    EXPECT_EQ(CheckText(owner), c.after);
    EXPECT_EQ(owner->ends, std::vector<bool>{c.completed});
    // No press may be left over: a row that stops at fewer words than expected fails here even
    // when its text comes out right.
    EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    owner->Release();
    owner->Release();
    // Words ignored or changed everywhere live in the session, and added words in the file. Both
    // are dropped, or "teh" would no longer be stopped at in the next row.
    ResetSpellStateForTests();
    fs::remove(Posix("db/perso65536.dic"));
  }
}

TEST_F(SpellCheckerTest, TheDialogShowsTheWordAndItsSuggestionsAndADoubleClickReplaces) {
  // The double click is an object event inside the step.
  ScriptedFormToolkit::Step step;
  // Runs while the dialog is up, when the suggestion list is filled and the first suggestion
  // already stands in vCorrectWord.
  step.during = [this](ScriptedFormToolkit::Record& r) {
    EXPECT_EQ(r.texts["vWrongWord"], "teh");
    EXPECT_EQ(r.texts["vCorrectWord"], "the");
    ASSERT_GE(list_.size(), 2u);
    // Selects the second row, counted from 1, so the text must end up with list_[1] and not with
    // the preset first suggestion.
    r.longs["ListSuggestions"] = 2;
  };
  step.events.push_back({13, "ListSuggestions", {}});
  toolkit_->AddStep(std::move(step));
  auto* owner = new TextOwner("One teh.");
  VNLSAPISpellChecker checker(owner);
  checker.Check();
  ASSERT_GE(list_.size(), 2u);
  EXPECT_EQ(owner->text_, "One " + list_[1] + ".");
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  // The checker is still in scope and holds the second reference, so this brings the count from 2
  // to 1 and the checker's destructor deletes the owner.
  owner->Release();
}

TEST_F(SpellCheckerTest, AddKeepsTheWordInThePersonalDictionaryBesideTheDatabase) {
  // One press is enough for two occurrences: once added, the word is known for the rest of the
  // text, and the file holds it once.
  Press("butAdd");
  auto* owner = new TextOwner("Say qzxjvwq twice: qzxjvwq.");
  owner->Retain();
  CheckText(owner);
  EXPECT_EQ(ReadFile("db/perso65536.dic"), "qzxjvwq\n");
  // A new session reads it back: the word is known from then on.
  ResetSpellStateForTests();
  // Cleared so that the flag of the second run stands alone. No step is queued for that run, since
  // the dialog should have nothing to ask.
  owner->ends.clear();
  CheckText(owner);
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  owner->Release();
  owner->Release();
}

TEST_F(SpellCheckerTest, LongTextsAreCheckedChunkByChunkAcrossTheOwnersChunks) {
  std::string text;
  // 3000 sentences of 21 bytes and a tail of 13 make 63013 bytes. Chunks of 987 bytes leave 832
  // after the 63rd, so "teh" is found in the 64th, and its position is right only if every earlier
  // chunk was counted in full.
  for (int i = 0; i < 3000; ++i) text += "All good words here. ";
  text += "Then teh end.";
  Press("butChange");
  auto* owner = new TextOwner(text, 1000);
  owner->Retain();
  const std::string after = CheckText(owner);
  EXPECT_EQ(after.substr(after.size() - 13), "Then the end.");
  EXPECT_EQ(owner->selections, std::vector<std::string>{"teh"});
  owner->Release();
  owner->Release();
}

TEST_F(SpellCheckerTest, LanguagesSwitchDictionariesAndKeepThemForAnUnsupportedCode) {
  // The personal dictionary's file name carries the language code in decimal: 0x10000 is 65536,
  // and 0x40000 below is 262144.
  EXPECT_TRUE(SetSpellLanguage(0x10000));
  EXPECT_TRUE(Exists("db/perso65536.dic"));
  const std::vector<UInt16> mains = GetSpellState().mainDictionaries;
  ASSERT_EQ(mains.size(), 1u);
  // A refused code leaves the state as it was: the same language and the same dictionary ids as
  // those saved above.
  EXPECT_FALSE(SetSpellLanguage(0x50000));
  EXPECT_EQ(GetSpellState().currentLanguage, 0x10000);
  EXPECT_EQ(GetSpellState().mainDictionaries, mains);
  // English dictionaries are taken by their exact code only.
  EXPECT_TRUE(SetSpellLanguage(0x10040));
  // 0x10040 is accepted although the folder has no main dictionary of that code, so the list is
  // empty, unlike after the refused code, which kept the old one.
  EXPECT_TRUE(GetSpellState().mainDictionaries.empty());
  EXPECT_TRUE(SetSpellLanguage(0x40000));
  EXPECT_TRUE(Exists("db/perso262144.dic"));
}

TEST_F(SpellCheckerTest, ABundleMissingAnEntryPointLeavesNoBundleUntilAskedAgain) {
  // Another shared object in the bundle's place, in extensions of their
  // own: it loads but has none of the encoded entry points.
  fs::create_directories(Posix("bad/Spelling/Q7Spell.bundle/Contents/Linux"));
  // The Norwegian bundle exports the plain names, so it loads as a library but fails the lookup of
  // the encoded ones.
  fs::copy(Q7_SPELL_TEST_FOLDER "/nlsapinb.bundle/Contents/Linux/nlsapinb.so",
           Posix("bad/Spelling/Q7Spell.bundle/Contents/Linux/Q7Spell.so"));
  extensions_ = "bad";
  auto* owner = new TextOwner("teh");
  owner->Retain();
  CheckText(owner);
  EXPECT_EQ(GetSpellState().bundle, nullptr);
  // BeginSession gave up before BeginCheck, so the owner gets no EndCheck either; an entry here
  // would mean that a dialog had been tried.
  EXPECT_TRUE(owner->ends.empty());
  // Nothing more happens until the host is asked again.
  extensions_ = "ext";
  CheckText(owner);
  EXPECT_TRUE(owner->ends.empty());
  AskHostForSpellState(0);
  EXPECT_NE(GetSpellState().bundle, nullptr);
  // Queued only now, because the two checks before never reached a dialog that could have used the
  // step.
  Cancel();
  CheckText(owner);
  EXPECT_EQ(owner->ends, std::vector<bool>{false});
  owner->Release();
  owner->Release();
}

TEST_F(SpellCheckerTest, ABundleWhoseInitialisationFailsLeavesNoBundleUntilAskedOrSwitched) {
  // Every entry point is there: only the initialisation fails.
  void* faulty = platform::LoadCodeLibrary(Q7_FAILING_SPELL_BUNDLE);
  ASSERT_NE(faulty, nullptr);
  for (const char* name : kSpellEncodedNames)
    EXPECT_NE(platform::FindCodeSymbol(faulty, name, true), nullptr) << name;
  EXPECT_TRUE(platform::UnloadCodeLibrary(faulty));
  const bool norwegian = fs::exists(Q7_SPELL_TEST_FOLDER "/nlsapinb.bundle");
  const struct {
    const char* way;
    std::function<void()> load;
  } cases[] = {
      {"the host's request", [] { AskHostForSpellState(0); }},
      // The Norwegian bundle is built with nb_NO only.
      {"a switch to Norwegian", norwegian ? std::function<void()>([] {
         EXPECT_TRUE(SetSpellLanguage(kSpellLanguageNorwegian));
       })
                                          : nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    // An empty function marks a way that this build cannot take, here the switch without a
    // Norwegian bundle.
    if (c.load == nullptr) continue;
    ResetSpellStateForTests();
    // The second round needs a fresh folder, because fs::copy without an overwrite option fails on
    // a file that already exists.
    fs::remove_all(Posix("bad"));
    fs::create_directories(Posix("bad/Spelling/Q7Spell.bundle/Contents/Linux"));
    fs::copy(Q7_FAILING_SPELL_BUNDLE,
             Posix("bad/Spelling/Q7Spell.bundle/Contents/Linux/Q7Spell.so"));
    extensions_ = "bad";
    auto* owner = new TextOwner("teh");
    owner->Retain();
    CheckText(owner);
    EXPECT_EQ(GetSpellState().bundle, nullptr);
    EXPECT_EQ(GetSpellState().session, 0u);
    // A later check, even with a good folder, asks nobody.
    extensions_ = "ext";
    CheckText(owner);
    EXPECT_EQ(GetSpellState().bundle, nullptr);
    EXPECT_TRUE(owner->ends.empty());
    // Either way has to give a usable session by itself; the check after it only shows that the
    // dialog is reached again.
    c.load();
    EXPECT_TRUE(SpellSessionReady());
    Cancel();
    CheckText(owner);
    EXPECT_EQ(owner->ends, std::vector<bool>{false});
    owner->Release();
    owner->Release();
  }
}

// A faulty bundle: the word it finds lies past the chunk, and it claims
// more suggestions than the work buffer holds whole.
uint16_t FaultyCheck(uint32_t, uint16_t mode, SIS*, SRS* result) {
  // Mode 0 answers the same word on every call; the search ends because the checker has then used
  // up the chunk.
  if (mode == 0) {
    result->wordOffset = 500;
    result->wordLength = 300;
    result->result = kSpellResultMisspelled;
    return 0;
  }
  // Filling the whole buffer with 'x' leaves no zero byte after the two strings. The third search,
  // from byte 8, finds none inside the area and stops the reading, although count says 50.
  std::memset(result->buffer, 'x', kSpellWorkBufferSize);
  std::memcpy(result->buffer, "one\0two\0", 8);
  result->count = 50;
  result->result = kSpellResultNoMoreSuggestions;
  return 0;
}
uint16_t FaultyTerminate(uint32_t) { return 0; }

TEST_F(SpellCheckerTest, WhatAFaultyBundleAnswersStaysInsideTheText) {
  SpellState& state = GetSpellState();
  // The state is filled by hand, marked as asked and resolved, so that the check runs on the
  // functions below and not on a loaded bundle. The file named here does not exist.
  state.bundle = new VLibrary(VFile(Colon("no-bundle")));
  state.resolved = true;
  state.asked = true;
  state.session = 1;
  // Only two entries are needed: the check itself and the one that ends the session when the state
  // is reset.
  state.entries[kSpellCheck] = reinterpret_cast<void*>(&FaultyCheck);
  state.entries[kSpellTerminate] = reinterpret_cast<void*>(&FaultyTerminate);
  Press("butChange");
  // In these 10 bytes offset 500 is cut to 9 and length 300 to 1, which leaves "j". After the
  // change position and end are both 12, so the range is done.
  auto* owner = new TextOwner("abcdefghij");
  owner->Retain();
  // The word is cut to the chunk's last byte; only the two whole strings
  // are suggestions, and the first replaces the word.
  EXPECT_EQ(CheckText(owner), "abcdefghione");
  EXPECT_EQ(owner->selections, std::vector<std::string>{"j"});
  EXPECT_EQ(list_, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  owner->Release();
  owner->Release();
}

// A main dictionary file of the language, standing for the shipped pair.
std::string DictionaryFile(UInt32 language) {
  // Starts as 28 zero bytes, so the header fields not set below stay zero and the name begins at
  // byte 28. For 0x10040 the bytes 24 to 27 become 00 01 00 40.
  std::string bytes(kSpellDictionaryNameOffset, '\0');
  std::memcpy(bytes.data(), kSpellDictionaryMagic, sizeof kSpellDictionaryMagic);
  for (int i = 0; i < 4; ++i)
    bytes[kSpellDictionaryLanguageOffset + size_t(i)] = char((language >> (24 - 8 * i)) & 0xFF);
  // Each file names the same Hunspell pair whatever its language, since only the choice of files
  // is tested. The closing zero is added explicitly because appending a literal leaves out its
  // terminator.
  return bytes + "Hunspell/en_US" + std::string(1, '\0');
}

// The 0x20010 file serves 0x20000 too, by family, whereas 0x10080 finds nothing although two other
// English files exist. The last row returns to 0x10000 to show that the default bundle comes back
// after the Norwegian one.
TEST_F(SpellCheckerTest, ALanguageOpensTheMainDictionariesItsRuleChooses) {
  WriteFile("ext/Spelling/Variant.dic", DictionaryFile(0x10040));
  WriteFile("ext/Spelling/German.dic", DictionaryFile(0x20010));
  WriteFile("ext/Spelling/norsk.dic", DictionaryFile(0x30000));
  const bool norwegian = Exists("ext/Spelling/nlsapinb.bundle");
  // The language and how many main dictionaries it opens: English by the
  // exact code, another family by the family, Norwegian the bundle's own
  // and the folder's "norsk.dic" whatever its language.
  const struct {
    SInt32 language;
    size_t mains;
    bool norwegianBundle;
  } cases[] = {
      {0x10000, 1, false}, {0x10040, 1, false}, {0x10080, 0, false}, {0x20000, 1, false},
      {0x20010, 1, false}, {0x90000, 2, true},  {0x10000, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    if (c.norwegianBundle && !norwegian) continue;
    EXPECT_TRUE(SetSpellLanguage(c.language));
    EXPECT_EQ(GetSpellState().mainDictionaries.size(), c.mains);
    EXPECT_EQ(GetSpellState().norwegianBundle, c.norwegianBundle);
    ASSERT_NE(GetSpellState().bundle, nullptr);
    std::string bundle;
    GetSpellState().bundle->GetFile()->GetFullPath(&bundle);
    // The path shows which library is really loaded; the norwegianBundle flag alone could be right
    // with the wrong bundle behind it.
    EXPECT_NE(bundle.find(c.norwegianBundle ? "nlsapinb.bundle" : "Q7Spell.bundle"),
              std::string::npos)
        << bundle;
  }
}

TEST_F(SpellCheckerTest, AddWithoutAPersonalDictionaryOnlySkips) {
  // Setting the language first creates the personal file, which is then closed. The check finds
  // the language already set and does not open the file again, so it stays empty.
  ASSERT_TRUE(SetSpellLanguage(0x10000));
  ClosePersonalDictionary();
  Press("butAdd");
  auto* owner = new TextOwner("One qzxjvwq.");
  owner->Retain();
  EXPECT_EQ(CheckText(owner), "One qzxjvwq.");
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  EXPECT_EQ(ReadFile("db/perso65536.dic"), "");
  owner->Release();
  owner->Release();
}

TEST_F(SpellCheckerTest, ADialogThatCannotOpenEndsTheCheckNotCompleted) {
  // As in the running server until the form toolkit is served there.
  toolkit_->SetOpenError(-1);
  auto* owner = new TextOwner("One teh.");
  owner->Retain();
  EXPECT_EQ(CheckText(owner), "One teh.");
  // BeginCheck has already run when the dialog fails to open, so EndCheck must still follow, with
  // false.
  EXPECT_EQ(owner->ends, std::vector<bool>{false});
  owner->Release();
  owner->Release();
}

// The three words are equally unknown to the main dictionary, so only the lists decide. Both line
// endings, "\r\n" and "\n", must be taken off for the words to match.
TEST_F(SpellCheckerTest, WordsOfTheUserDictionariesAreNotMisspelled) {
  // A word list of the folder for every language, one of the English folder
  // for English only.
  WriteFile("ext/Spelling/Names.txt", "qzxjvwq\r\n");
  fs::create_directories(Posix("ext/Spelling/English"));
  WriteFile("ext/Spelling/English/Terms.txt", "vwqzxj\n");
  fs::create_directories(Posix("ext/Spelling/German"));
  WriteFile("ext/Spelling/German/Terms.txt", "jxzqwv\n");
  auto* owner = new TextOwner("The qzxjvwq and vwqzxj and jxzqwv.");
  owner->Retain();
  Press("butIgnore");
  CheckText(owner);
  EXPECT_EQ(owner->selections, std::vector<std::string>{"jxzqwv"});
  EXPECT_EQ(GetSpellState().folderUserDictionaries.size(), 1u);
  // Only the English folder's list is open; the German one belongs to another language, which is
  // why its word is the one stopped at.
  EXPECT_EQ(GetSpellState().languageUserDictionaries.size(), 1u);
  owner->Release();
  owner->Release();
}

TEST_F(SpellCheckerTest, AnAutomaticChangeReplacesTheWordWithoutTheDialogAndGoesOn) {
  // Opens the session that the direct call below needs; its lists last into the check, because the
  // state is not reset in between.
  ASSERT_TRUE(SetSpellLanguage(0x10000));
  // The entry takes pointers to bytes it may write, hence strings of the test's own and not
  // literals.
  std::string word = "teh", with = "the";
  ASSERT_EQ(SpellAddEntry()(GetSpellState().session, kSpellChangeList,
                            reinterpret_cast<uint8_t*>(word.data()),
                            reinterpret_cast<uint8_t*>(with.data())),
            0);
  auto* owner = new TextOwner("See teh cat, teh end.");
  owner->Retain();
  // Both words change inside one search that then runs to the end of the range, so no step is
  // queued and no word is left for the user.
  EXPECT_EQ(CheckText(owner), "See the cat, the end.");
  EXPECT_EQ(owner->ends, std::vector<bool>{true});
  EXPECT_EQ(host_->Count(201), 0u);
  owner->Release();
  owner->Release();
}

}  // namespace
