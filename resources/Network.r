# Texts of the network component host and the TCP/IP component.
resource 'STR#' (213, "Network components") {
  "No network component could be loaded: clients cannot connect to this server."
  @6 "Hide Runtime Explorer"   # 6: the server window's item while the explorer is open
  @7 "Show Runtime Explorer"   # 7: and while it is closed
}

# The machine name sent in discovery answers when the system gives none.
resource 'STR ' (-16413, "Machine name") { "Q7 Server machine" }
