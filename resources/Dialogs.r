# The application's classic dialogs. Layouts (see platform/ui/Dialogs.h):
# 'DLOG' = bounds (top left bottom right), procID, visible + filler,
# close box + filler, refCon, 'DITL' id, title; 'DITL' = item count less
# one, then per item 4 unread bytes, the rectangle, the type and its data
# (length byte and bytes), padded to an even length.

# The stack-overflow dialog: a movable modal dialog with a title bar, its
# message and OK.
resource 'DLOG' (999, "Stack overflow") {
  word 0 0 118 360        # bounds
  word 5                  # procID: a movable modal dialog
  byte 0 0                # invisible until shown
  byte 0 0                # no close box
  long 0                  # refCon
  word 999                # items
  pstring "Stack overflow"
}

resource 'DITL' (999, "Stack overflow") {
  word 2                  # three items
  # 1: OK
  long 0
  word 84 276 104 344
  byte 4                  # button
  pstring "OK"            # (data of odd length would take a pad byte)
  # 2: the message
  long 0
  word 14 20 70 344
  byte 136                # static text, disabled
  pstring "The stack is full. The method that was running has been stopped."
  # 3: where the default button's outline is drawn
  long 0
  word 80 272 108 348
  byte 128                # user item, disabled
  byte 0                  # no data
}

# The low-memory dialog: memory ran out and the emergency reserve has been
# given back; nothing else runs until it is dismissed with OK.
resource 'DLOG' (900, "Low memory") {
  word 0 0 130 400        # bounds
  word 1                  # procID: a modal box
  byte 0 0                # invisible until shown
  byte 0 0                # no close box
  long 0                  # refCon
  word 900                # items
  pstring ""              # no title
}

resource 'DITL' (900, "Low memory") {
  word 2                  # three items
  # 1: OK
  long 0
  word 96 316 116 384
  byte 4                  # button
  pstring "OK"
  # 2: the message
  long 0
  word 14 20 82 384
  byte 136                # static text, disabled
  pstring "Memory is very low: the reserve kept for this moment has been used. Quit the server and give it more memory."
  # 3: where the default button's outline is drawn
  long 0
  word 92 312 120 388
  byte 128                # user item, disabled
  byte 0                  # no data
}
