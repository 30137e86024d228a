// Placeholder: replaced by the full class.
#pragma once

class BackupPrefsFile {
 public:
  BackupPrefsFile() = default;
};
