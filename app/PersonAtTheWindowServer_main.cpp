// q7server with a person at its window, for the end-to-end tests that go
// through the window's menus. Built with the tests only, never shipped.
//
// - Q7TEST_MENU_FIFO names a FIFO; each byte written to it is an item of
//   the backup menu, chosen as the window's menu would choose it.
// - Q7TEST_VIEWER_ROW: once the log viewer has filled its list, the person
//   selects that row, presses "b_Integrate" if the dialog offers it and
//   answers yes to the rollback question. Without it the viewer is left to
//   the daemon (which never rolls back).
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/BackupDialogServices.h"
#include "app/ServerProgram.h"
#include "backup/dialogs/BackupLogReader.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ProcessEvents.h"

namespace {

void ChooseBackupMenuItems(int fd, UInt32) {
  UInt8 items[16];
  for (ssize_t n; (n = read(fd, items, sizeof items)) > 0;)
    for (ssize_t i = 0; i < n; ++i) {
      platform::Logf(platform::LogLevel::kInfo, "the person at the window: backup menu item %d",
                     int(items[i]));
      shell::PostCommandEvent(0, app::kBackupMenuCommand, SInt16(items[i]));
    }
}

bool WatchMenuFifo() {
  const char* path = std::getenv("Q7TEST_MENU_FIFO");
  if (path == nullptr) return true;
  // Read and write: the FIFO never reads as ended while no test writes.
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return fd >= 0 && platform::WatchDescriptor(fd, EPOLLIN, ChooseBackupMenuItems) >= 0;
}

void SelectRowAndRollBack(BackupLogReaderDialog& dialog) {
  const char* row = std::getenv("Q7TEST_VIEWER_ROW");
  LogReaderListModel& list = dialog.NewAreaList();
  platform::Logf(platform::LogLevel::kInfo,
                 "the person at the window: the log viewer shows %d actions after action %llu",
                 int(list.RowCount()), (unsigned long long)list.FirstAction());
  if (row == nullptr) return;
  list.SelectRow(SInt32(std::strtol(row, nullptr, 10)));
  dialog.ObjectEvent(kLogViewerArea);
  // The script stays on once answered: later questions get the daemon's
  // answers, as before.
  platform::sim::BeginResponderScript();
  // "b_Integrate" is the first button, offered only when enabled.
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "b_Integrate",
                                platform::ItemAnswer(1));
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert,
                                "STR# 3100 item " + std::to_string(kRollbackQuestionItem),
                                platform::ItemAnswer(1));
}

}  // namespace

int main(int argc, char** argv) {
  if (!WatchMenuFifo()) return 3;
  BackupLogReaderDialog::onLoaded = SelectRowAndRollBack;
  return app::RunServerProgram(argc, argv);
}
