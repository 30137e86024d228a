// Pages with template tags, as a page author (or a value shown as HTML)
// could write them: the input's first byte chooses the syntax (bit 0:
// brackets) and the passes (bit 1: 65, else 1), the rest is the page.
//
// The expansion must end, never fail on the page's bytes, leave no handle
// behind (a second run over the same page, once caches are warm), and write a page without any
// "<!--" or "[" unchanged. Variables vText (a text holding a tag), vList (an array of three) and
// vNum exist, so that variable tags, loops and conditions reach their evaluations.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "debugger/ProcessDebugger.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "server/web/pages/TemplateTags.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace {

shell::taskuser gProcess;
language::MethodFrame gFrame;

void PutVariable(const char* name, LangValue value) {
  Str255 n;
  n[0] = UInt8(std::strlen(name));
  std::memcpy(n + 1, name, n[0]);
  if (!GetVariableTable(nullptr, kProcessScope)->SetValue(n, &value, nullptr, nullptr))
    std::abort();
}

// Once per run, also under the replay main (which calls no initializer).
void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // The messages and the language's names come from the application's
  // resources.
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  if (resources == nullptr || platform::OpenResFileAtPath(resources, fsRdPerm) <= 0) std::abort();
  gProcess.variables = NewProcessVariableTable();
  platform::gProcessGlobals.processContext = &gProcess;
  debugger::InitCallChainOwner();
  debugger::InitProcessDebugger(&gProcess);
  CreateInterprocessVariables();
  language::CurrentMethodFrame() = &gFrame;
  LangValue text;
  if (!MakeTextValue(&text, "<!--Q7VAR vNum-->", 17)) std::abort();
  PutVariable("vText", text);
  LangValue list;
  NewLongintArrayValue(&list);
  for (SInt32 n : {7, 8, 9})
    if (!AppendArrayNumber(&list, n)) std::abort();
  PutVariable("vList", list);
  LangValue number;
  number.type = kRealType;
  number.real = 12;
  PutVariable("vNum", number);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SetUpOnce();
  const std::string page =
      "\x02<p><!--Q7VAR vNum--><!--Q7LOOP vList--><!--Q7IF vList>1-->+<!--Q7ELSE-->-"
      "<!--Q7ENDIF--><!--#Q7VAR vList--><!--Q7ENDLOOP--><!--Q7HTMLVAR vText--></p>";
  fuzz::SeedCorpus(argc, argv, std::vector<uint8_t>(page.begin(), page.end()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size == 0 || size > 65536) return 0;
  server::TemplateTagSettingsRecord().syntax = (data[0] & 1) ? 0 : 1;
  server::TemplateTagSettingsRecord().passes = (data[0] & 2) ? 65 : 1;
  // The first run may load message lists and resources that stay cached;
  // the second must leave exactly the handles it found.
  SInt32 handles = 0;
  for (int run = 0; run < 2; ++run) {
    if (run == 1) handles = platform::sim::LiveHandleCount();
    Handle page = NewHandle(Size(size - 1));
    if (page == nullptr) std::abort();
    if (size > 1) std::memcpy(*page, data + 1, size - 1);
    if (server::ProcessTemplateTags(page, server::TemplateIncludeContext{}) != noErr) std::abort();
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string out(*page, size_t(GetHandleSize(page)));
    if (in.find("<!--") == std::string::npos && in.find('[') == std::string::npos && in != out)
      std::abort();
    DisposeHandle(page);
    shell::LanguageErrorCode() = 0;
    language::CurrentMethodFrame() = &gFrame;
  }
  if (platform::sim::LiveHandleCount() != handles) std::abort();
  return 0;
}
