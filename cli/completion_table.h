// The listing of qvprog's commands and options that the shell completion is made from at build
// time, so that the completion always offers what the command table holds.
#pragma once
#include <cstdio>

// One line per command: its name, its sub-commands as bare words (job new show), then each option
// a user may give it as --LONG, with ",-S" when it has a short form and "=" when it takes a value
// (--port,-p= --json ...). Options that are not for users (those the help leaves out) are left
// out here too.
void PrintCompletionTable(FILE *out);
// The formats' own names on one line (ihex srec tek bin), the words -I and -O complete to.
void PrintCompletionFormats(FILE *out);
