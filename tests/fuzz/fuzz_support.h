// What the fuzz targets share: an erased image kept for the whole run, the answers to the readers'
// questions taken from the input, a port that plays the programmer's side from the input, and the
// check that ends a run on a broken rule.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "platform/port.h"
#include "platform/ui.h"
#include "tests/support/recording_ui.h"

// A rule of the code broke: say which and stop, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// The 8 MiB image, erased once; each run erases again only what it changed.
inline void UseFuzzImage() {
    static std::vector<uint8_t> memory(ImageSize, ErasedByte);
    ImageBuffer = memory.data();
}

// The answers to the questions a run meets (the boxes with more than an OK button), one bit of
// `bits` each, lowest first: Yes for a 1, No for a 0.
inline std::vector<int> AnswersFromBits(uint64_t bits) {
    std::vector<int> answers;
    for (int i = 0; i < 64; ++i, bits >>= 1)
        answers.push_back((bits & 1) != 0 ? IdYes : IdNo);
    return answers;
}

// Plays back the programmer's side from the input: 0xFE stands for a read that brings nothing,
// 0xFD for a port error; after the last byte every read brings nothing. With `errorsLast` an
// error is the port failing for good (an adapter pulled out: every later read and write fails
// too), and the `failWrite`-th write (0: none) fails it the same way.
class ScriptedPort final : public SerialPort {
public:
    std::deque<uint8_t> bytes;
    bool errorsLast = false;
    int failWrite = 0;
    int writes = 0;
    bool failed = false;
    bool SetLine(const PortLine &) override { return true; }
    bool SetTimeouts(const PortTimeouts &) override { return true; }
    // The script is what the programmer says in answer to each command; nothing is thrown away.
    void PurgeReceive() override {}
    int ClearErrors() override { return 0; }
    long Write(const uint8_t *, std::size_t size) override {
        if (failWrite != 0 && ++writes >= failWrite)
            failed = true;
        return failed ? -1 : static_cast<long>(size);
    }
    PortRead ReadByte(uint8_t &byte) override {
        if (failed)
            return PortRead::Error;
        if (bytes.empty())
            return PortRead::Nothing;
        byte = bytes.front();
        bytes.pop_front();
        if (byte == 0xFE)
            return PortRead::Nothing;
        if (byte == 0xFD) {
            failed = errorsLast;
            return PortRead::Error;
        }
        return PortRead::Byte;
    }
};
