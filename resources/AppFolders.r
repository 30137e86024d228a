# Names of the application's folders (shell/AppFolders.h). An empty item
# takes the name built into the program.
resource 'STR#' (10135, "Folder names") {
  "ZorO7Z"           # 1 plug-ins folder of the structure (Mac form)
  "WinQ7X"           # 2 plug-ins folder of the structure (Windows form)
  ""                 # 3
  ""                 # 4
  "Q7 Extensions"    # 5 extensions, in the program tree
  ""                 # 6
  ""                 # 7
  ""                 # 8
  ""                 # 9
  "Q7"               # 10 application data folder, in Application Support
  ""                 # 11
  "Components"       # 12 network components, in the extensions folder
  ""                 # 13
  "Server Files"     # 14 inside the application data folder
  "Q7 Resources"     # 15 inside the structure's folder
  "Q7 Program Files" # 16 beside the program's own folder, in the program tree
}
