# Texts of the backup module.

# Results, questions, progress messages and the journal's file name
# (item 95: the numbered journal files replace its ".txt").
resource 'STR#' (3100, "Backup") {
  ""   # 1
  ""   # 2
  ""   # 3
  ""   # 4
  ""   # 5
  ""   # 6
  ""   # 7
  ""   # 8
  ""   # 9
  ""   # 10
  ""   # 11
  ""   # 12
  ""   # 13
  ""   # 14
  ""   # 15
  ""   # 16
  ""   # 17
  ""   # 18
  ""   # 19
  ""   # 20
  ""   # 21
  ""   # 22
  ""   # 23
  ""   # 24
  ""   # 25
  ""   # 26
  ""   # 27
  ""   # 28
  ""   # 29
  ""   # 30
  ""   # 31
  ""   # 32
  ""   # 33
  ""   # 34
  ""   # 35
  ""   # 36
  ""   # 37
  ""   # 38
  ""   # 39
  ""   # 40
  ""   # 41
  ""   # 42
  ""   # 43
  ""   # 44
  ""   # 45
  ""   # 46
  ""   # 47
  ""   # 48
  ""   # 49
  ""   # 50
  ""   # 51
  ""   # 52
  ""   # 53
  ""   # 54
  ""   # 55
  ""   # 56
  ""   # 57
  ""   # 58
  ""   # 59
  ""   # 60
  ""   # 61
  ""   # 62
  ""   # 63
  ""   # 64
  ""   # 65
  ""   # 66
  ""   # 67
  ""   # 68
  ""   # 69
  ""   # 70
  ""   # 71
  ""   # 72
  ""   # 73
  ""   # 74
  ""   # 75
  ""   # 76
  ""   # 77
  ""   # 78
  ""   # 79
  "The archive was restored. Its folder is shown."   # 80
  "This folder cannot be attached to the backup: it is the database's folder, holds it, or is its Preferences folder."   # 81
  ""   # 82
  "The archive could not be restored."   # 83
  "Log file contents"   # 84
  "The log file is damaged or cannot be read; only what could be read is shown."   # 85
  ""   # 86
  ""   # 87
  ""   # 88
  ""   # 89
  ""   # 90
  "Writing the archive..."   # 91
  "Writing the log archive..."   # 92
  "Checking the archive..."   # 93
  "Checking the log archive..."   # 94
  "Backup Journal.txt"   # 95
  ""   # 96
  ""   # 97
  ""   # 98
  ""   # 99
  "Roll the database back to the selected action? Every later action is undone."   # 100
  "The backup destination folder cannot be found. Do you want to choose another one?"   # 101
  "The backup was refused: the calling process is inside a transaction."   # 102
  "Processes with transactions are still running: the backup could not start."   # 103
  "The backup was cancelled."   # 104
  "The backup destination folder cannot be created."   # 105
  "The log archive could not be written."   # 106
  "The archive could not be written."   # 107
  "The archive to check was not found."   # 108
  "The archive check found an error."   # 109
  "The log archive to check was not found."   # 110
  "The log archive check found an error."   # 111
  "The backup is done."   # 112
  ""   # 113
  ""   # 114
  ""   # 115
  ""   # 116
  ""   # 117
  "The log file could not be integrated."   # 118
  ""   # 119
  ""   # 120
  ""   # 121
  ""   # 122
  ""   # 123
  ""   # 124
  ""   # 125
  ""   # 126
  "The scheduled backup failed too many times: the backup scheduler is stopped."   # 127
  ""   # 128
  ""   # 129
  ""   # 130
  "A new log file will be created after a backup. Back up the database now?"   # 131
}

# Prompts of the folder dialogs and the unit of sizes.
resource 'STR#' (3010, "Backup prompts") {
  "Choose the folder for the backups:"   # 1
  "Choose the log file:"   # 2
  "MB"   # 3
}

# Titles of the progress dialog's buttons.
resource 'STR#' (1065, "Backup buttons") {
  "Back Up"   # 1
  "Cancel"   # 2
  "Settings..."   # 3
  "Stop"   # 4
}
