// The four data file formats: one reader and one writer each, and the choice among them.
// Readers clear StopReading, read `source` to its end or until StopReading, store into the image
// through the FileOffset/LoadBufferStart mapping, show their messages and questions owned by
// `owner`, and return 1 when the file was read to its proper end (0 when a fault or an answer
// ended it early; `report` says why). Writers write SaveBufferStart..SaveBufferEnd and return 1
// when every byte reached `sink`. Neither opens nor closes the file.
#pragma once
#include "files/byte_stream.h"
#include "files/transfer_state.h"
#include "platform/ui.h"

int ReadIntelHex(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteIntelHex(WindowRef owner, ByteSink &sink);
int ReadMotorolaS(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteMotorolaS(WindowRef owner, ByteSink &sink);
int ReadTektronix(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteTektronix(WindowRef owner, ByteSink &sink);
int ReadBinary(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteBinary(WindowRef owner, ByteSink &sink);

// The reader or writer of `format` (1 to 4); 0 for any other value.
int RunReader(int format, WindowRef owner, ByteSource &source, LoadReport &report);
int RunWriter(int format, WindowRef owner, ByteSink &sink);

// The format a file's first byte suggests: ':' Intel HEX, 'S' Motorola S, '/' Tektronix,
// anything else (a lower-case 's' too) Binary.
int GuessFileFormat(int firstByte);

// A warning box with the system's caption, owned by `owner`.
void ShowFileWarning(WindowRef owner, const char *text);
// A Yes/No question with the warning icon; true for Yes.
bool AskFileQuestion(WindowRef owner, const char *text);
