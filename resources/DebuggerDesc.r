# What the debugger's kit windows are built with when their description
# names nothing of its own (debugger/ui/AWindowDesc.h).

# The style every dialog item of a kit window is built with: the one 'Item'
# without a name. 22 bytes: font and size (-1: the interface font and size),
# face, a reserved byte, four words the edit texts keep (wordA, wordB: above
# 0 sets the style's flag, justification between them, then wordC, wordD),
# two style words and the tag the views carry.
resource 'Item' (0, "") {
  word -1 -1              # the interface font and size
  byte 0 0                # plain face, reserved
  word 0 -1               # wordA, wordB (flag clear)
  word 0                  # justification: flush left
  word 0 0                # wordC, wordD
  word -1 -1              # style words
  word 0                  # tag
}

# The items of a plain kit window (the 'stdw' kind): none. Its user adds the
# views it needs after attaching it.
resource 'DITL' (0, "Plain kit window") {
  word -1                 # no items
}
