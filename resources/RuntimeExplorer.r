# The comment template pane of the Database Properties dialog
# (debugger/ui/explorer/CommentEditor.h): its commands, each a number and a
# 32-byte name, and its shortcuts, each a command, a framework key and the
# flags (0x80 Command, 0x10 toggles the command's value, 0x08 Command
# matters).
resource 'XCOM' (540, "Comment template commands") {
  word 15
  long 1    pstring 32 "Undo"
  long 2    pstring 32 "Redo"
  long 3    pstring 32 "Cut"
  long 5    pstring 32 "Paste"
  long 6    pstring 32 "Clear"
  long 100  pstring 32 "Read only"
  long 541  pstring 32 "Font"
  long 542  pstring 32 "Size"
  long 544  pstring 32 "Colour"
  long 545  pstring 32 "Bold"
  long 546  pstring 32 "Italic"
  long 547  pstring 32 "Underline"
  long 551  pstring 32 "Insert the user"
  long 552  pstring 32 "Insert the date"
  long 553  pstring 32 "Insert the time"
}

resource 'XKEY' (550, "Comment template shortcuts") {
  word 3
  long 545  byte 66 152   # Command-B
  long 546  byte 73 152   # Command-I
  long 547  byte 85 152   # Command-U
}

# The pane's tool bar (docs/formats/tool-bars.md): one bar along the top,
# shown and with a grip, of the three style buttons and, after a
# separator, the three stamps. Each button is the control head (command,
# left, top, width, height, title), the icon id (none), a reserved word
# and the flags byte.
resource 'XDOK' (540, "Comment template dock") {
  word 0 0 1 540
}

resource 'XBAR' (540, "Comment template tools") {
  byte 2 160
  long 0 0
  pstring 32 "Comment"
  word 7
  string "XBUT"  word 545
  string "XBUT"  word 546
  string "XBUT"  word 547
  string "XSPC"  word 0
  string "XBUT"  word 551
  string "XBUT"  word 552
  string "XBUT"  word 553
}

resource 'XBUT' (545, "Bold") {
  long 545 0 0 24 18
  pstring 32 "B"
  word 0 0
  byte 0
}

resource 'XBUT' (546, "Italic") {
  long 546 0 0 24 18
  pstring 32 "I"
  word 0 0
  byte 0
}

resource 'XBUT' (547, "Underline") {
  long 547 0 0 24 18
  pstring 32 "U"
  word 0 0
  byte 0
}

resource 'XBUT' (551, "Insert the user") {
  long 551 0 0 44 18
  pstring 32 "User"
  word 0 0
  byte 0
}

resource 'XBUT' (552, "Insert the date") {
  long 552 0 0 44 18
  pstring 32 "Date"
  word 0 0
  byte 0
}

resource 'XBUT' (553, "Insert the time") {
  long 553 0 0 44 18
  pstring 32 "Time"
  word 0 0
  byte 0
}

# The runtime explorer (debugger/ui/explorer/RuntimeExplorer.h): the names
# of its pages, and what it says when an ended process is chosen.
resource 'STR#' (1107, "Runtime explorer pages") {
  "Watches"      # 1
  "Processes"    # 2
  "Breakpoints"  # 3
  "Catches"      # 4
}

resource 'STR#' (540, "Runtime explorer messages") {
  "This process has ended: its variables can no longer be shown."  # 1
}

# The explorer's icons: its pages (519 + the page), the process states of
# its rows (540 + the state) and an ended process (547).
resource 'cicn' (520, "ExplorerWatches") { png "images/ExplorerWatches.png" }
resource 'cicn' (521, "ExplorerProcesses") { png "images/ExplorerProcesses.png" }
resource 'cicn' (522, "ExplorerBreakpoints") { png "images/ExplorerBreakpoints.png" }
resource 'cicn' (523, "ExplorerCatches") { png "images/ExplorerCatches.png" }
resource 'cicn' (540, "ProcessExecuting") { png "images/ProcessExecuting.png" }
resource 'cicn' (541, "ProcessDelayed") { png "images/ProcessDelayed.png" }
resource 'cicn' (542, "ProcessWaitingEvent") { png "images/ProcessWaitingEvent.png" }
resource 'cicn' (543, "ProcessWaitingCounter") { png "images/ProcessWaitingCounter.png" }
resource 'cicn' (544, "ProcessWaitingFlag") { png "images/ProcessWaitingFlag.png" }
resource 'cicn' (545, "ProcessPaused") { png "images/ProcessPaused.png" }
resource 'cicn' (546, "ProcessHidden") { png "images/ProcessHidden.png" }
resource 'cicn' (547, "ProcessEnded") { png "images/ProcessEnded.png" }
