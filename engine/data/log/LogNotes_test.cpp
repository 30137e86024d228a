#include "engine/data/log/LogNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogTestSupport.h"
#include "platform/Clock.h"

namespace {

class LogNotesTest : public LogFileFixture {
 protected:
  void Record(SInt8 kind, SInt32 record, const std::string& image = "image") {
    ASSERT_EQ(LogRecordOperation(kind, image.data(), SInt32(image.size()), 1, record), noErr);
  }
  std::vector<LogNote> Notes() {
    std::vector<LogNote> notes;
    EXPECT_EQ(ReadLogNotes(Ref("Base.Q7L"), &notes), 0);
    return notes;
  }
};

// Every byte value, with zeros inside, over many actions.
std::string EveryByte() {
  std::string text;
  for (int i = 0; i < 600; ++i) text += char(i % 256);
  return text;
}

// Notes between record actions come back byte for byte, in order, with
// their process and date, whatever their length against the twelve bytes an
// action holds; the record actions keep their numbers and payloads, and a
// log reopened after a note goes on after it.
TEST_F(LogNotesTest, NotesComeBackWholeAndTheRecordActionsAroundThemKeepTheirNumbers) {
  const std::vector<std::string> texts = {"",
                                          "loaded",
                                          "twelve bytes",
                                          "thirteen byte",
                                          std::string(24, 'x'),
                                          std::string("Gr\x9f\xa7") + "e",
                                          EveryByte()};
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  const UInt64 first = CurrentLogFileHeader().FirstAction();
  clock_.SetUnixSeconds(1'700'000'000);
  UInt32 now = 0;
  GetDateTime(&now);
  for (size_t i = 0; i < texts.size(); ++i) {
    process_ = SInt16(10 + i);
    Record(kLogNewRecord, SInt32(i), "record " + std::to_string(i));
    ASSERT_EQ(AppendLogNote(texts[i]), noErr) << i;
  }
  EXPECT_EQ(CurrentLogFileHeader().EndAction(), first + texts.size()) << "a note is not counted";
  // Reopened with a note last: what follows does not overwrite it.
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
  Record(kLogDeleteRecord, 0);
  ASSERT_EQ(AppendLogNote("after the reopening"), noErr);
  ASSERT_EQ(ShutLogFile(), noErr);

  const std::vector<LogNote> notes = Notes();
  ASSERT_EQ(notes.size(), texts.size() + 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes[i].text, texts[i]);
    EXPECT_EQ(notes[i].process, SInt16(10 + i));
    EXPECT_EQ(notes[i].dateTime, now);
  }
  EXPECT_EQ(notes.back().text, "after the reopening");

  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  ASSERT_EQ(reader.Parse(true), 0);
  EXPECT_EQ(reader.GetFileHeader().EndAction(), first + texts.size() + 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(reader.GoToAction(first + i + 1), i + 1);
    const std::vector<UInt8>& p = reader.GetCurrentPayload();
    EXPECT_EQ(std::string(p.begin(), p.end()), "record " + std::to_string(i));
  }
  ASSERT_EQ(reader.GoToAction(first + texts.size() + 1), texts.size() + 1);
  EXPECT_EQ(reader.GetCurrentActionHeader().kind, kLogDeleteRecord);
}

// A note is on disk when the call returns: a power cut right after it keeps
// it, and a sync that fails is answered, never taken for durable.
TEST_F(LogNotesTest, ANoteSurvivesAPowerCutOnceAppendedAndAFailedSyncIsAnswered) {
  for (UInt32 seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(SyncLogFile(), noErr);
    platform::sim::TrackUnsyncedChanges(true);
    Record(kLogNewRecord, 1);
    ASSERT_EQ(AppendLogNote("kept through the power cut"), noErr);
    platform::sim::SimulatePowerLoss(seed);
    IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
    IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
    platform::sim::ResetFileHooks();
    const std::vector<LogNote> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "kept through the power cut");
    ASSERT_EQ(FormatOne(), noErr);
  }
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  platform::sim::FailSyncAfter(1);
  EXPECT_EQ(AppendLogNote("not durable"), ioErr);
  platform::sim::ResetFileHooks();
}

TEST_F(LogNotesTest, WithoutALogNothingIsWritten) {
  EXPECT_EQ(AppendLogNote("nowhere"), fnfErr);
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  SuspendLogging(true);
  EXPECT_EQ(AppendLogNote("while integrating"), fnfErr);
  SuspendLogging(false);
  ASSERT_EQ(ShutLogFile(), noErr);
  EXPECT_TRUE(Notes().empty());
  std::vector<LogNote> notes;
  EXPECT_EQ(ReadLogNotes(Ref("Missing.Q7L"), &notes), kLogStatusNoFile);
}

}  // namespace
