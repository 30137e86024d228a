// The import/export messages of STR# 441. Nobody sits at a server: an alert
// is a question to the Responder (the daemon takes its OK, the log keeps
// it), and the file errors the language knows by number become the
// language's runtime error, which stops the method.
#include <string>

#include "importexport/IE.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Responder.h"
#include "shell/InitApplication.h"

namespace {

constexpr SInt16 kMessageList = 441;

// The list item of a message kind; 0 for a kind without one.
SInt16 MessageItem(SInt16 kind) {
  switch (kind) {
    case 1: return 1;
    case 2: return 4;
    case 6: return 3;
    case 14: return 5;
    case 15: return 6;
    case 16: return 7;
    default: return 0;
  }
}

// The language's code for a framework file error; 0 for any other error.
SInt16 LanguageFileError(SInt16 error) {
  switch (error) {
    case 203: return 33;
    case 204: return 44;
    case 211: return 43;
    default: return 0;
  }
}

void AskAlert(SInt16 item, std::vector<std::string> texts) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "alert";
  q.source = "STR# " + std::to_string(kMessageList) + " item " + std::to_string(item);
  q.texts = std::move(texts);
  (void)platform::Ask(q);
}

}  // namespace

void ShowImportExportMessage(SInt16 kind, SInt16 error, ConstStr255Param text) {
  const SInt16 item = MessageItem(kind);
  if (item == 0) return;
  if (const SInt16 code = LanguageFileError(error); code != 0) {
    language::RaiseArgumentError(code);
    return;
  }
  std::vector<std::string> texts = {shell::ApplicationStringText(kMessageList, item)};
  if (text != nullptr && text[0] != 0)
    texts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  if (error != 0) texts.push_back(std::to_string(error));
  AskAlert(item, std::move(texts));
}

void ShowImportExportAlert(SInt16 kind) {
  const SInt16 item = MessageItem(kind);
  if (item == 0) return;
  AskAlert(item, {shell::ApplicationStringText(kMessageList, item)});
}
