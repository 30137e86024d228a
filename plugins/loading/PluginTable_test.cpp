/*
 * Checks how command texts become routines: names, kinds, flags and alerts, the cutting of long
 * names, and the numbering around empty texts. The tests pass texts through the fixture's
 * Register, which registers one plug-in on first use and gives each text the next command number.
 * Routines land in the language's shared table and alerts are drained from the simulated platform,
 * so a text's results are checked before the next one is registered where alerts matter.
 */
#include "plugins/loading/PluginTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/PluginRoutines.h"
#include "platform/Responder.h"
#include "platform/Script.h"
#include "plugins/loading/PluginTestSupport.h"

namespace plugins {
namespace {

using test::PluginFixture;

std::string Name(const language::PluginRoutine& r) {
  return std::string(reinterpret_cast<const char*>(r.name + 1), r.name[0]);
}

// The text may have at most 255 bytes, as its length goes into one byte. The longest used here,
// with 26 parameters, takes 84.
void Pascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

// The alerts asked since the last call, by the first words of their text.
std::vector<std::string> Alerts() {
  std::vector<std::string> texts;
  for (const auto& q : platform::sim::TakeAskedQuestions())
    if (!q.texts.empty()) texts.push_back(q.texts[0]);
  return texts;
}

class CommandNameTest : public PluginFixture {
 protected:
  // The reference points into the routine vector, so use it before the next call, which may move
  // the elements.
  const language::PluginRoutine& Register(const std::string& text) {
    Str255 pascal;
    Pascal(text, pascal);
    // Plug-in numbers start at 1, so 0 means that none is registered yet.
    if (plugin_ == 0) {
      PluginRegistration r;
      r.pluginId = 15100;
      r.namesListId = 15100;
      plugin_ = RegisterPlugin(r);
    }
    RegisterPluginCommand(15100, plugin_, ++command_, pascal);
    return language::PluginRoutineTables().routines.back();
  }
  SInt16 plugin_ = 0;
  SInt16 command_ = 0;
};

TEST_F(CommandNameTest, ATextDeclaresNameParametersResultAndFlags) {
  // One parameter more than the limit of 25: the first 25 are kept and a single alert is raised.
  const std::string params26 = [] {
    std::string s = "Many(";
    for (int i = 0; i < 26; ++i) s += "&L;";
    return s + ")";
  }();
  struct Case {
    std::string text;
    std::string name;
    std::vector<SInt8> kinds;
    SInt8 result;
    UInt8 area;
    UInt8 hidden;
    std::vector<std::string> alerts;  // the first words of each alert
  };
  // "Every" lists all fifteen letters without separators, which the parser does not need. The last
  // three rows share a 31-byte name, cut to 30 when it stands alone and to 29 when "(" or ":"
  // follows.
  const Case cases[] = {
      {"Sum(&L;&L):L", "Sum", {2, 2}, 2, 0, 0, {}},
      {"%Area", "%Area", {}, 0, 1, 0, {}},
      {"_X", "_X", {}, 0, 1, 1, {}},
      {"_X(&L)", "_X", {2}, 0, 0, 1, {}},
      {"Every(&8&B&D&H&I&L&N&O&P&R&S&T&X&Y&Z)",
       "Every",
       {14, 20, 6, 17, 1, 2, 13, 16, 9, 18, 4, 5, 19, 15, 11},
       0,
       0,
       0,
       {}},
      {"lower(&l;&t):r", "lower", {2, 5}, 13, 0, 0, {}},
      {"Bool:B", "Bool", {}, 1, 0, 0, {}},
      {"Strange(&Q;&L)", "Strange", {2}, 0, 0, 0, {"A plug-in command declares a parameter"}},
      {"NoResult:Q", "NoResult", {}, 0, 0, 0, {"A plug-in command declares a result"}},
      {"Variable:X", "Variable", {}, 0, 0, 0, {"A plug-in command declares a result"}},
      {params26, "Many", std::vector<SInt8>(25, 2), 0, 0, 0, {"A plug-in command declares more"}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", {}, 0, 0, 0, {}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234(&L)", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", {2}, 0, 0, 0, {}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234:L", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", {}, 2, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const language::PluginRoutine& r = Register(c.text);
    EXPECT_EQ(Name(r), c.name);
    EXPECT_EQ(r.parameterKinds, c.kinds);
    EXPECT_EQ(r.resultKind, c.result);
    EXPECT_EQ(r.areaFlag, c.area);
    EXPECT_EQ(r.hiddenFlag, c.hidden);
    EXPECT_EQ(r.plugin, plugin_);
    EXPECT_EQ(r.key, command_);
    const std::vector<std::string> alerts = Alerts();
    // An ASSERT, because the loop below indexes c.alerts by the position in alerts.
    ASSERT_EQ(alerts.size(), c.alerts.size());
    for (size_t i = 0; i < alerts.size(); ++i)
      EXPECT_EQ(alerts[i].rfind(c.alerts[i], 0), 0u) << alerts[i];
  }
}

TEST_F(CommandNameTest, ACutNeverSplitsADoubleByteCharacter) {
  platform::sim::SetDoubleByteScript(true);
  // 29 single bytes, then a double-byte character at 30 and 31.
  const std::string text = std::string(29, 'A') + "\x82\xA0" + "B";
  // The limit of 30 falls between the two halves, so the whole character goes and 29 bytes stay.
  EXPECT_EQ(Name(Register(text)), std::string(29, 'A'));
  // Here the pair fills bytes 29 and 30 and fits exactly; only the "B" is cut. It is a separate
  // literal because a hex escape would take it as another digit.
  EXPECT_EQ(Name(Register(std::string(28, 'A') + "\x82\xA0" + "B")),
            std::string(28, 'A') + "\x82\xA0");
}

TEST_F(CommandNameTest, EmptyAndAtNamesKeepTheirPlaceButAreNeverFoundByName) {
  Register("First:L");
  Register("");
  Register("@Secret");
  Register("Last:L");
  const auto& routines = language::PluginRoutineTables().routines;
  ASSERT_EQ(routines.size(), 4u);
  // The commands after an empty text keep their numbers.
  EXPECT_EQ(routines[3].key, 4);
  Str255 name;
  Pascal("Last", name);
  // The lookup answers a routine number from 1, here equal to the command number because the table
  // holds only this plug-in's four routines; 0 means not found.
  EXPECT_EQ(language::FindPluginRoutineByName(name, false), 4);
  Pascal("", name);
  EXPECT_EQ(language::FindPluginRoutineByName(name, false), 0);
  Pascal("@Secret", name);
  EXPECT_EQ(language::FindPluginRoutineByName(name, false), 0);
}

}  // namespace
}  // namespace plugins
