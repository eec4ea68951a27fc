// What the fuzz targets share: an erased image kept for the whole run, a user interface that
// answers the readers' questions from the input, and the check that ends a run on a broken rule.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "platform/null_ui.h"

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

// Answers every question (a box with Yes and No) with the next bit of `answers`, Yes when the
// bits have run out; shows nothing.
class FuzzUi final : public NullUserInterface {
public:
    uint64_t answers = 0;
    int boxes = 0;
    int ShowMessageBox(WindowRef, const std::string &, const std::string &,
                       unsigned style) override {
        ++boxes;
        bool question = (style & 0xF) == MbYesNo || (style & 0xF) == MbYesNoCancel;
        if (!question)
            return IdOk;
        bool yes = (answers & 1) != 0;
        answers >>= 1;
        return yes ? IdYes : IdNo;
    }
};
