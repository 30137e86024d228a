// The plug-in host's URL service through the host entry point: the URL a
// plug-in hands over reaches the browser opener (a daemon logs it), prepared
// as OPEN URL prepares it when the plug-in asks for that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/LanguageCommandServices.h"
#include "app/WebServerServices.h"
#include "language/commands/WebCommandServices.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/SystemServices.h"

namespace {

// No display for the case: the opener logs the URL instead of starting a
// browser.
class NoDisplayScope {
 public:
  NoDisplayScope() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value != nullptr, value != nullptr ? value : "");
      unsetenv(name);
    }
  }
  ~NoDisplayScope() {
    for (size_t i = 0; i < saved_.size(); ++i)
      if (saved_[i].first) setenv(kNames[i], saved_[i].second.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::pair<bool, std::string>> saved_;
};

TEST(PluginUrlService, TheUrlReachesTheBrowserAsGivenOrPrepared) {
  NoDisplayScope noDisplay;
  std::vector<std::string> logged;
  platform::SetLogSink(
      [&logged](platform::LogLevel, std::string_view line) { logged.emplace_back(line); });
  plugins::SystemSeams().openUrl = &app::OpenUrlForPlugin;
  // The URL encoding is the web server's, as in the running server.
  app::FillWebReplyServices(language::commands::WebServices());
  const std::string url = "http://example.org/a b:c";
  struct Case {
    SInt32 tag;
    SInt32 option;
    const char* opened;
  };
  for (const Case& c : {Case{0, 0, "http://example.org/a b:c"},
                        Case{SInt32('URL '), 0, "http://example.org/a%20b:c"},
                        Case{SInt32('URL '), 1, "http://example.org/a%20b%3Ac"}}) {
    SCOPED_TRACE(c.opened);
    Handle text = NewHandle(Size(url.size()));
    std::memcpy(*text, url.data(), url.size());
    HostParamBlock block;
    block.handleOrPtr = text;
    block.longs[0] = c.tag;
    block.longs[1] = c.option;
    logged.clear();
    plugins::HostEntryPoint(264, &block);
    EXPECT_EQ(block.handleOrPtr, text) << "the plug-in keeps its handle";
    EXPECT_EQ(GetHandleSize(text), Size(url.size()));
    DisposeHandle(text);
    ASSERT_EQ(logged.size(), 1u);
    // The daemon has no display: the URL is logged whole, at the line's end.
    const std::string expected = std::string(": ") + c.opened;
    EXPECT_TRUE(logged[0].ends_with(expected)) << logged[0];
  }
  plugins::SystemSeams() = plugins::SystemServiceSeams{};
  language::commands::WebServices() = language::commands::WebCommandServices{};
  platform::SetLogSink(nullptr);
}

}  // namespace
