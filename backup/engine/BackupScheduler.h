// Placeholder: replaced by the full class.
#pragma once

class BackupScheduler {
 public:
  BackupScheduler() = default;
};
