#include "app/FormDialogServices.h"

#include <cstring>
#include <string>

#include "framework/system/HostCallback.h"
#include "platform/Log.h"
#include "plugins/host/HostEntryPoint.h"

namespace app {
namespace {

constexpr SInt32 kHostSelOpenFormDialog = 201;

// The form's name is the zero-terminated text of the block's text area; a
// name without its terminator is read up to the area's end and no further.
void RefuseFormDialog(HostParamBlock* block) {
  const char* text = reinterpret_cast<const char*>(block->text);
  const std::string form(text, strnlen(text, sizeof block->text - 1));
  platform::Logf(platform::LogLevel::kWarning,
                 "form dialog \"%s\" not opened: no form dialogs are shown by this server",
                 platform::LogTextFromStructure(form).c_str());
  block->longAddresses[0] = nullptr;
  block->error = -1;
}

}  // namespace

void InstallFormDialogServices() {
  plugins::SetHostSelector(kHostSelOpenFormDialog, RefuseFormDialog);
}

void RemoveFormDialogServices() { plugins::SetHostSelector(kHostSelOpenFormDialog, nullptr); }

}  // namespace app
