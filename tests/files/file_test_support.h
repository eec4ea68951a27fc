// Shared pieces of the data-file tests: an 8 MiB image erased before each test, a user interface
// that records every message box and answers questions from a script, and small file helpers.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "files/byte_stream.h"
#include "files/file_formats.h"
#include "files/transfer_state.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_files.h"
#include "tests/support/process_state.h"

// Gives every test an erased image, zeroed transfer settings and a recording interface.
class FileTest : public ::testing::Test {
protected:
    static std::vector<uint8_t> &Memory() {
        static std::vector<uint8_t> memory(ImageSize);
        return memory;
    }
    RecordingUi ui;
    void SetUp() override {
        ResetProcessState();
        ImageBuffer = Memory().data();
        FillImage(0, ImageLastAddress, ErasedByte);
        ui.Reset();
        SetUi(&ui);
    }
    void TearDown() override { ResetProcessState(); }

    // Runs the reader of `format` over `text`.
    int Read(int format, const std::string &text, LoadReport *out = nullptr) {
        ByteSource source(text);
        LoadReport report;
        int result = RunReader(format, nullptr, source, report);
        if (out)
            *out = report;
        return result;
    }
    // Runs the writer of `format` over start..end and returns the file's text.
    std::string Write(int format, uint32_t start, uint32_t end, uint32_t offset = 0) {
        SaveBufferStart = start;
        SaveBufferEnd = end;
        FileOffset = offset;
        std::string out;
        ByteSink sink(out);
        EXPECT_EQ(RunWriter(format, nullptr, sink), 1);
        return out;
    }
    static void Put(uint32_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            ImageBuffer[address++] = b;
    }
    // A CR LF text from lines.
    static std::string Lines(std::initializer_list<std::string> lines) {
        std::string text;
        for (const auto &l : lines)
            text += l + "\r\n";
        return text;
    }
    static std::vector<std::string> SplitLines(const std::string &text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back(text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
};

// A fresh folder under the build tree for one test's files.
inline std::string ScratchFolder(const std::string &name) {
    std::string dir = std::string(QV_BINARY_DIR) + "/tests/files/scratch/" + name;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}
