# The pages of the Database Properties dialog, as its page list shows them.
# Each item is a name followed by parts read from its end: ":" and a page
# number, ":d" shown only in the full mode, ":p" never shown. An item
# without a positive number starts a top-level entry (its number, 0 or less,
# is its own page); the items with a positive number under it are its
# children. "Web" is shown as "Web (Server)".
resource 'STR#' (412, "Database Properties pages") {
  "Design mode:0"                # 1
  "General:1"
  "Interface:2"
  "Compatibility:3:d"
  "Access:0"                     # 5
  "Users and passwords:4"
  "Data file:5"
  "Memory and cache:0"
  "Memory:6"
  "Scheduler:7"                  # 10
  "Sort order:8"
  "Shortcuts:9"
  "Client-Server:0"
  "Network options:10"
  "IP configuration:11"          # 15
  "Publication:12"
  "Web:0"
  "Configuration:13"
  "Options:14"
  "Log:15:d"                     # 20
  "Web services:0"
  "SOAP:16"
  "Documentation:-17:d"
  "Styles:-18"
  "Backup:0:p"                   # 25
  "Scheduler:19"
  "Configuration:20"
}
