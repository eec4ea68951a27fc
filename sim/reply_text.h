// The simulated firmware's text handling: replies, command arguments, output bytes and lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SimProgrammer;

namespace qvsim {

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text without blanks at either end.
std::string Trim(const std::string &text);
// Comma-separated hexadecimal numbers (up to eight digits each); blanks around them are allowed.
bool ParseHexArgs(const std::string &text, std::vector<uint32_t> &values);
// A non-empty text of hexadecimal digits only.
bool AllHex(const std::string &text);

// Raw output: bytes that go to the host as they are.
void Emit(SimProgrammer &sim, const std::string &bytes);
void EmitByte(SimProgrammer &sim, uint8_t byte);
// One reply line: logged, then sent with CR LF.
void Reply(SimProgrammer &sim, const std::string &text);

} // namespace qvsim
