# Texts of the network component host and the TCP/IP component.
resource 'STR#' (213, "Network components") {
  "No network component could be loaded: clients cannot connect to this server."
}

# The machine name sent in discovery answers when the system gives none.
resource 'STR ' (-16413, "Machine name") { "Q7 Server machine" }
