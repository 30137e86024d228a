#include "client/cli/CliErrorTexts.h"

#include "language/core/RuntimeErrors.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"

namespace q7cli {

std::string CliLanguageErrorText(int16_t code) {
  // Opened on the first error and kept: q7cli reads nothing else from it.
  // Found again when it is open already, and made current either way, so
  // that a caller running the verbs inside a program of its own (one that
  // has the file open, or has closed it since) reads the same text.
  const std::string path = platform::ApplicationResourceFolder() + "/Q7Server.rsrc";
  SInt16 file = platform::ResFileRefAtPath(path);
  if (file <= 0) file = platform::OpenResFileAtPath(path, fsRdPerm);
  if (file <= 0) return {};
  UseResFile(file);
  // The lists are kept in the structure's character set, as the log takes
  // them.
  return platform::LogTextFromStructure(language::LanguageErrorText(code));
}

}  // namespace q7cli
