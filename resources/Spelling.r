# The spelling settings: the spelling folder inside the extensions folder,
# the default spelling bundle in it (".bundle" is appended), and the default
# language, English (0x10000), as a decimal number.
resource 'STR#' (9004, "Spelling settings") {
  "Spelling"     # 1 spelling folder
  "Q7Spell"      # 2 default bundle
  "65536"        # 3 default language
}
