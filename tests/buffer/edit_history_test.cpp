// The undo history over a real 8 MiB image: every edit command undone and redone, typed runs, the
// memory a step keeps, its limits, and the refusal to undo over bytes another writer has put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "buffer/edit_commands.h"
#include "buffer/edit_history.h"
#include "buffer/image_buffer.h"
#include "buffer/view_model.h"
#include "tests/support/process_state.h"

namespace {
class EditHistoryTest : public testing::Test {
protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(ImageSize, ErasedByte);
    void SetUp() override {
        ResetProcessState();
        ImageBuffer = image.data();
        for (uint32_t a = 0; a < 0x10000; ++a)
            image[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    }
    void TearDown() override { ResetProcessState(); }
};

// Each edit command as the view runs it: its ranges first, then the work.
struct Edit {
    const char *name;
    std::vector<AddressRange> ranges;
    void (*run)();
};

TEST_F(EditHistoryTest, EveryEditCommandIsUndoneAndRedoneByteForByte) {
    const Edit edits[] = {
        {"fill", {{0x100, 0x1FF}}, [] { FillImage(0x100, 0x1FF, 0x5A); }},
        {"reverse", {{0x40, 0x7F}}, [] { ReverseImage(0x40, 0x7F); }},
        {"copy over its own source", CopyRanges(0x10, 0x8F, 0x30, false),
         [] { CopyImageRange(0x10, 0x8F, 0x30, false); }},
        {"move", CopyRanges(0x200, 0x2FF, 0x280, true),
         [] { CopyImageRange(0x200, 0x2FF, 0x280, true); }},
        {"clear", {{0, ImageLastAddress}}, [] { FillImage(0, ImageLastAddress, ErasedByte); }},
        {"fill at the image's end",
         {{ImageLastAddress - 3, ImageLastAddress}},
         [] { FillImage(ImageLastAddress - 3, ImageLastAddress, 0x00); }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        ImageEdits.Forget();
        const std::vector<uint8_t> before = image;
        ImageEdits.Begin(image.data(), edit.ranges);
        edit.run();
        ImageEdits.Commit(image.data());
        const std::vector<uint8_t> after = image;
        ASSERT_NE(after, before);
        uint32_t shown = 0;
        ASSERT_TRUE(ImageEdits.Undo(image.data(), shown));
        EXPECT_TRUE(image == before);
        EXPECT_FALSE(ImageEdits.CanUndo());
        ASSERT_TRUE(ImageEdits.Redo(image.data(), shown));
        EXPECT_TRUE(image == after);
        EXPECT_FALSE(ImageEdits.CanRedo());
    }
}

TEST_F(EditHistoryTest, ManyStepsGoBackInOrderAndANewEditDropsTheRedo) {
    std::vector<std::vector<uint8_t>> states{image};
    for (uint32_t k = 0; k < 50; ++k) {
        uint32_t first = k * 0x30, last = first + 0x40; // each overlapping the one before
        ImageEdits.Begin(image.data(), {{first, last}});
        FillImage(first, last, static_cast<uint8_t>(k));
        ImageEdits.Commit(image.data());
        states.push_back(image);
    }
    EXPECT_EQ(ImageEdits.Steps(), 50u);
    uint32_t shown = 0;
    for (int k = 49; k >= 20; --k) {
        ASSERT_TRUE(ImageEdits.Undo(image.data(), shown));
        ASSERT_TRUE(image == states[k]) << k;
        EXPECT_EQ(shown, static_cast<uint32_t>(k) * 0x30);
    }
    ASSERT_TRUE(ImageEdits.Redo(image.data(), shown));
    ASSERT_TRUE(image == states[21]);
    // A new edit now: the steps that could be redone are gone, the ones before it stay.
    ImageEdits.Begin(image.data(), {{0x9000, 0x9000}});
    image[0x9000] = 0x12;
    ImageEdits.Commit(image.data());
    EXPECT_FALSE(ImageEdits.CanRedo());
    EXPECT_EQ(ImageEdits.Steps(), 22u);
    ASSERT_TRUE(ImageEdits.Undo(image.data(), shown));
    ASSERT_TRUE(ImageEdits.Undo(image.data(), shown));
    EXPECT_TRUE(image == states[20]);
}

TEST_F(EditHistoryTest, AStepKeepsOnlyTheBytesThatChanged) {
    // Clear of an image that is erased but for 0x10000 bytes keeps those bytes, not 8 MiB.
    ImageEdits.Begin(image.data(), {{0, ImageLastAddress}});
    FillImage(0, ImageLastAddress, ErasedByte);
    ImageEdits.Commit(image.data());
    EXPECT_LE(ImageEdits.StoredBytes(), 0x10000u);
    EXPECT_GE(ImageEdits.StoredBytes(), 0x10000u - 0x200u); // bytes that were FF already
    // A fill that writes what is there already is no step at all.
    ImageEdits.Begin(image.data(), {{0x20000, 0x2FFFF}});
    FillImage(0x20000, 0x2FFFF, ErasedByte);
    ImageEdits.Commit(image.data());
    EXPECT_EQ(ImageEdits.Steps(), 1u);
}

TEST_F(EditHistoryTest, TheOldestStepsGoAtEitherLimit) {
    struct Case {
        size_t maxSteps, maxBytes;
        size_t stepsLeft;
    } cases[] = {
        {5, 1u << 20, 5}, // the depth
        {100, 0x100, 2},  // the bytes: steps of 0x80 bytes each
        {100, 0x7F, 0},   // a step larger than the limit cannot be kept at all
    };
    for (const Case &c : cases) {
        EditHistory history(c.maxSteps, c.maxBytes);
        std::fill(image.begin(), image.begin() + 0x1000, ErasedByte); // every fill changes all
        std::vector<std::vector<uint8_t>> states{image};
        for (uint32_t k = 0; k < 10; ++k) {
            history.Begin(image.data(), {{k * 0x100, k * 0x100 + 0x7F}});
            FillImage(k * 0x100, k * 0x100 + 0x7F, 0x00);
            history.Commit(image.data());
            states.push_back(image);
        }
        EXPECT_EQ(history.Steps(), c.stepsLeft) << c.maxSteps << " " << c.maxBytes;
        EXPECT_LE(history.StoredBytes(), c.maxBytes);
        uint32_t shown = 0;
        size_t undone = 0;
        while (history.Undo(image.data(), shown))
            ++undone;
        EXPECT_EQ(undone, c.stepsLeft);
        EXPECT_TRUE(image == states[10 - c.stepsLeft]);
    }
}

TEST_F(EditHistoryTest, UndoNeverWritesOverBytesAnotherWriterPutThere) {
    ImageEdits.Begin(image.data(), {{0x100, 0x1FF}});
    FillImage(0x100, 0x1FF, 0x00);
    ImageEdits.Commit(image.data());
    const uint8_t typedOver = image[0x5000];
    ImageEdits.Begin(image.data(), {{0x5000, 0x5000}});
    image[0x5000] = static_cast<uint8_t>(typedOver ^ 0x42);
    ImageEdits.Commit(image.data());
    // A load or a device read lands on the first step's bytes.
    FillImage(0x180, 0x18F, 0xAB);
    uint32_t shown = 0;
    ASSERT_TRUE(ImageEdits.Undo(image.data(), shown)) << "the typed byte was not written over";
    EXPECT_EQ(image[0x5000], typedOver);
    std::vector<uint8_t> now = image;
    EXPECT_FALSE(ImageEdits.Undo(image.data(), shown));
    EXPECT_TRUE(image == now) << "the refused step leaves the image alone";
    EXPECT_FALSE(ImageEdits.CanUndo());
    EXPECT_FALSE(ImageEdits.CanRedo());
}

TEST_F(EditHistoryTest, ATypedRunIsOneStepAndEndsWhereTheTypingJumps) {
    ViewState &v = BufferViewState;
    auto type = [&](const char *digits) {
        for (const char *c = digits; *c; ++c) {
            ImageEdits.Begin(image.data(), {{CaretAddress(v), CaretAddress(v)}});
            TypeHexDigit(v, image.data(), *c);
            ImageEdits.Commit(image.data(), true);
        }
    };
    const std::vector<uint8_t> start = image;
    type("DEADBEEF"); // 0 to 3
    const std::vector<uint8_t> afterFirstRun = image;
    PlaceCaret(v, 2, 0); // 0x20: not the next byte
    type("0102");
    EXPECT_EQ(ImageEdits.Steps(), 2u);
    uint32_t shown = 0;
    ASSERT_TRUE(StepImageEdits(v, false));
    EXPECT_TRUE(image == afterFirstRun);
    ImageChanged = 0;
    ASSERT_TRUE(StepImageEdits(v, false));
    EXPECT_TRUE(image == start);
    EXPECT_EQ(ImageChanged, 1) << "the programmer's copy no longer matches";
    EXPECT_FALSE(ImageEdits.Undo(image.data(), shown));
    // Redone, the run comes back whole.
    ASSERT_TRUE(StepImageEdits(v, true));
    EXPECT_TRUE(image == afterFirstRun);
    EXPECT_EQ(ImageEdits.Steps(), 2u);
}

TEST_F(EditHistoryTest, AStepOffThePageBringsItsFirstByteIntoView) {
    ViewState &v = BufferViewState;
    ImageEdits.Begin(image.data(), {{0x123456, 0x123500}});
    FillImage(0x123456, 0x123500, 0x11);
    ImageEdits.Commit(image.data());
    v.ViewTop = 0;
    ASSERT_TRUE(StepImageEdits(v, false));
    EXPECT_EQ(v.ViewTop, 0x123450u);
    // On the page already, the view stays where it is.
    v.ViewTop = 0x123400;
    ASSERT_TRUE(StepImageEdits(v, true));
    EXPECT_EQ(v.ViewTop, 0x123400u);
}
} // namespace
