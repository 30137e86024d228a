#include "shell/Alerts.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Log.h"
#include "shell/ErrorReporting.h"

namespace shell {

namespace {

std::string Text(ConstStr255Param p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

const char* KindName(AlertKind kind) {
  switch (kind) {
    case AlertKind::kAlert: return "alert";
    case AlertKind::kConfirm: return "confirm";
    case AlertKind::kAreYouSure: return "confirm";
    case AlertKind::kStandardNote: return "note";
    case AlertKind::kStackOverflow: return "alert";
  }
  return "alert";
}

bool Ask(AlertKind kind, const char* form, std::string message, void* parent) {
  if (message.size() > 255) message.resize(255);
  const AlertRequest request{kind, form, message, parent};
  const AlertServices& s = CurrentAlertServices();
  const bool answered = s.answer != nullptr;
  // The headless policy: OK where OK is the only button, cancel otherwise.
  const bool accepted = answered ? s.answer(request)
                                 : (kind != AlertKind::kConfirm && kind != AlertKind::kAreYouSure);
  const bool question = kind == AlertKind::kConfirm || kind == AlertKind::kAreYouSure;
  platform::Logf(platform::LogLevel::kWarning, "%s (%s): %s -> %s%s", KindName(kind), form,
                 message.c_str(), question ? (accepted ? "accepted" : "cancelled") : "OK",
                 answered ? "" : " (no one to answer)");
  return accepted;
}

}  // namespace

AlertServices& CurrentAlertServices() {
  static AlertServices services;
  return services;
}

void ShowAlert(ConstStr255Param message) {
  Ask(AlertKind::kAlert, "attention", Text(message), nullptr);
}

bool ShowConfirmDialog(void* parent, ConstStr255Param message) {
  return Ask(AlertKind::kConfirm, "daccord", Text(message), parent);
}

std::string FormatAlertText(SInt16 list, SInt16 item, const std::vector<AlertArgument>& args) {
  Str255 pattern = {0};
  GetIndStringText(pattern, list, item);
  const std::string in = Text(pattern);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%' || i + 1 >= in.size()) {
      out += in[i];
      continue;
    }
    const char c = in[i + 1];
    if (c == '%') {
      out += '%';
    } else if (c == 's' || c == 'S' || c == 'd') {
      if (next < args.size()) {
        const AlertArgument& a = args[next];
        out += a.isNumber ? std::to_string(a.number) : a.text;
      }
      ++next;
    } else {
      out += in[i];
      continue;
    }
    ++i;
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

bool ShowConfirmFromResource(void* parent, SInt16 list, SInt16 item,
                             const std::vector<AlertArgument>& args) {
  return Ask(AlertKind::kConfirm, "daccord", FormatAlertText(list, item, args), parent);
}

bool AskAreYouSure(void* parent) { return Ask(AlertKind::kAreYouSure, "areyousur", "", parent); }

void ShowStandardAlert(ConstStr255Param message) {
  Ask(AlertKind::kStandardNote, "StandardAlert", Text(message), nullptr);
}

void ShowStackOverflowAlert() {
  Ask(AlertKind::kStackOverflow, "DLOG 999", "stack overflow", nullptr);
  LastFileError() = kStackOverflowError;
  LanguageErrorCode() = kStackOverflowError;
}

SInt16 ChooseDialogVariant(SInt16 id, SInt32 screenWidth, SInt32 screenHeight,
                           const std::function<bool(SInt16)>& exists) {
  if (screenWidth >= 800 && screenHeight >= 600 && id <= 0x7FFF - 6000 && exists(SInt16(id + 6000)))
    return SInt16(id + 6000);
  if (id < 5000 && screenWidth >= 640 && screenHeight >= 480 && exists(SInt16(id + 5000)))
    return SInt16(id + 5000);
  return id;
}

void CenteredDialogOrigin(SInt32 screenWidth, SInt32 screenHeight, SInt32 width, SInt32 height,
                          SInt32* left, SInt32* top) {
  *left = (screenWidth - width) / 2;
  *top = (screenHeight - height - 20) / 3 + 20;
}

}  // namespace shell
