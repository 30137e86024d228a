// Placeholder: replaced by the full class.
#pragma once

class BackupJournal {
 public:
  BackupJournal() = default;
};
