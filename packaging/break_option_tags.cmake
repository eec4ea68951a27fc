# Puts each option's description of a manual page on the line after the option (a `.br` after
# every .TP tag), so that a switch shorter than the indent does not run into its text.
# usage: cmake -DPAGE=FILE -P break_option_tags.cmake
file(READ ${PAGE} text)
string(REGEX REPLACE "\n\\.TP\n([^\n]*)\n" "\n.TP\n\\1\n.br\n" text "${text}")
file(WRITE ${PAGE} "${text}")
