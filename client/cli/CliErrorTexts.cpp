#include "client/cli/CliErrorTexts.h"

#include "language/core/RuntimeErrors.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"

namespace q7cli {

std::string CliLanguageErrorText(int16_t code) {
  // Opened on the first error and kept: q7cli reads nothing else from it.
  static const bool opened =
      platform::OpenResFileAtPath(platform::ApplicationResourceFolder() + "/Q7Server.rsrc",
                                  fsRdPerm) > 0;
  if (!opened) return {};
  // The lists are kept in the structure's character set, as the log takes
  // them.
  return platform::LogTextFromStructure(language::LanguageErrorText(code));
}

}  // namespace q7cli
