# The chart module's own resources (plug-in 14500): the command names of its
# language commands, its preferences and templates, its texts, alerts,
# cursors and icons. The wording and the images are ours.

# -- the entry point, the globals and the commands' names --

# -- the end of the entry point's block --

# -- the utilities: texts, alerts, questions, cursors, the progress dialog --

# -- the end of the utilities' block --
