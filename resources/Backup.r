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

# The settings pages' pop-ups: interlacing (none, 16, 32, 64).
resource 'STR#' (3000, "Interlacing") {
  "None"   # 1
  "Low"   # 2
  "Medium"   # 3
  "High"   # 4
}

# Redundancy (none, 32, 16, 8).
resource 'STR#' (3001, "Redundancy") {
  "None"   # 1
  "Low"   # 2
  "Medium"   # 3
  "High"   # 4
}

# Compression (none, fast, compact).
resource 'STR#' (3002, "Compression") {
  "None"   # 1
  "Fast"   # 2
  "Compact"   # 3
}

# Segment sizes: a number of megabytes, a space and the unit (STR# 3010 item 3); item 1 no segments.
resource 'STR#' (3003, "Segment sizes") {
  "No segments"   # 1
  "10 MB"   # 2
  "50 MB"   # 3
  "100 MB"   # 4
  "200 MB"   # 5
  "300 MB"   # 6
  "500 MB"   # 7
  "650 MB"   # 8
  "700 MB"   # 9
  "1000 MB"   # 10
  "2000 MB"   # 11
  "4000 MB"   # 12
}

# Times of day of the scheduler's pop-ups, every half hour.
resource 'STR#' (3005, "Times of day") {
  "00:00"   # 1
  "00:30"   # 2
  "01:00"   # 3
  "01:30"   # 4
  "02:00"   # 5
  "02:30"   # 6
  "03:00"   # 7
  "03:30"   # 8
  "04:00"   # 9
  "04:30"   # 10
  "05:00"   # 11
  "05:30"   # 12
  "06:00"   # 13
  "06:30"   # 14
  "07:00"   # 15
  "07:30"   # 16
  "08:00"   # 17
  "08:30"   # 18
  "09:00"   # 19
  "09:30"   # 20
  "10:00"   # 21
  "10:30"   # 22
  "11:00"   # 23
  "11:30"   # 24
  "12:00"   # 25
  "12:30"   # 26
  "13:00"   # 27
  "13:30"   # 28
  "14:00"   # 29
  "14:30"   # 30
  "15:00"   # 31
  "15:30"   # 32
  "16:00"   # 33
  "16:30"   # 34
  "17:00"   # 35
  "17:30"   # 36
  "18:00"   # 37
  "18:30"   # 38
  "19:00"   # 39
  "19:30"   # 40
  "20:00"   # 41
  "20:30"   # 42
  "21:00"   # 43
  "21:30"   # 44
  "22:00"   # 45
  "22:30"   # 46
  "23:00"   # 47
  "23:30"   # 48
}

# Days of the month; the last item is the month's last day.
resource 'STR#' (3007, "Days of the month") {
  "1"   # 1
  "2"   # 2
  "3"   # 3
  "4"   # 4
  "5"   # 5
  "6"   # 6
  "7"   # 7
  "8"   # 8
  "9"   # 9
  "10"   # 10
  "11"   # 11
  "12"   # 12
  "13"   # 13
  "14"   # 14
  "15"   # 15
  "16"   # 16
  "17"   # 17
  "18"   # 18
  "19"   # 19
  "20"   # 20
  "21"   # 21
  "22"   # 22
  "23"   # 23
  "24"   # 24
  "25"   # 25
  "26"   # 26
  "27"   # 27
  "28"   # 28
  "Last day of the month"   # 29
}

# The log viewer: what an action of each kind did.
resource 'STR#' (3039, "Log action kinds") {
  "Record added"   # 1
  "Record deleted"   # 2
  "Record changed"   # 3
  "Transaction started"   # 4
  "Transaction validated"   # 5
  "Transaction cancelled"   # 6
  "Structure description"   # 7
  "Action 8"   # 8
  "Action 9"   # 9
  "Action 10"   # 10
  "Action 11"   # 11
  "Structure changed"   # 12
  "Action 13"   # 13
  "Action 14"   # 14
  "Action 15"   # 15
}

# The log viewer: the column kinds (also the submenu of column kinds).
resource 'STR#' (3040, "Log columns") {
  "Action"   # 1
  "Table"   # 2
  "User"   # 3
  "Date"   # 4
  "Time"   # 5
  "Process"   # 6
  "Record"   # 7
  "Size"   # 8
  "Field value"   # 9
}

# When old backup sets are erased.
resource 'STR#' (3041, "Erase old sets") {
  "After the backup"   # 1
  "Before the backup"   # 2
}

# Units of the retry delay.
resource 'STR#' (3042, "Retry units") {
  "seconds"   # 1
  "minutes"   # 2
  "hours"   # 3
}

# The log viewer's column menu.
resource 'STR#' (3043, "Log column menu") {
  "Add a column"   # 1
  "Remove this column"   # 2
  "Show"   # 3
}

# Units of the transaction time-out.
resource 'STR#' (3045, "Abort units") {
  "seconds"   # 1
  "minutes"   # 2
}
