// The undo and redo history of the buffer view: each step keeps only the spans of the image an
// edit changed, with the bytes they held before it, so that a Fill of eight bytes costs eight bytes
// and not a copy of the 8 MiB image.
//
//   EditHistory history;
//   history.Begin(image, {{start, end}});   // the addresses the edit may change
//   FillImage(start, end, value);
//   history.Commit(image);                  // keeps what changed as one step
//   history.Undo(image, shown);             // puts the old bytes back
//
// Undo and Redo swap a step's bytes with the image's, so a step holds the bytes of the other side
// of the edit at any time. A step also keeps a fingerprint of what the image held at its spans when
// it was made (and after it was undone); when something else has written there since (a load or a
// device read), the image no longer matches and the step is refused and the history forgotten,
// so that undo never puts old bytes over data it did not write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Addresses from first to last, both included.
struct AddressRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

class EditHistory {
public:
    // At most this many steps are kept, and at most this many bytes in them all; the oldest steps
    // go first. A full-image Clear of random data keeps 8 MiB, so four of those fit.
    static constexpr size_t DefaultMaxSteps = 1000;
    static constexpr size_t DefaultMaxBytes = 32u * 1024u * 1024u;

    // The default bounds; not explicit, so that the buffer's state resets whole with `= {}`.
    EditHistory() : EditHistory(DefaultMaxSteps, DefaultMaxBytes) {}
    EditHistory(size_t maxSteps, size_t maxBytes);

    // Before an edit: the addresses it may change (ranges may overlap, in any order). Their bytes
    // are copied until Commit.
    void Begin(const uint8_t *image, std::vector<AddressRange> ranges);
    // After the edit: the bytes that differ become one step, and everything that could be redone
    // is dropped. `typing` joins a typed digit to the step before when that step was typing too
    // and the digit's byte is the same byte or the one after it, so that Ctrl+Z takes back a
    // typed run at once. An edit that changed nothing leaves the history as it was.
    void Commit(const uint8_t *image, bool typing = false);
    // Drops a Begin whose edit did not happen.
    void Abandon();
    // Ends a typed run: the next digit starts a step of its own (the view calls it when something
    // else has had the image, so that a run never spans another writer's bytes).
    void EndTyping();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // Undoes or redoes one step; true with `shown` the first address it changed. False when there
    // is none, or when the image no longer holds what the step expects (the history is then
    // forgotten and the image left alone).
    bool Undo(uint8_t *image, uint32_t &shown);
    bool Redo(uint8_t *image, uint32_t &shown);

    void Forget();
    size_t Steps() const { return steps_.size(); }
    size_t StoredBytes() const { return storedBytes_; }

private:
    struct Span {
        uint32_t start = 0;
        std::vector<uint8_t> bytes; // the other side of the edit
    };
    struct Step {
        std::vector<Span> spans;
        uint64_t expected = 0; // fingerprint of the image's bytes at the spans, as it must be now
        bool typing = false;
        uint32_t lastTyped = 0;
    };
    bool Swap(uint8_t *image, Step &step, uint32_t &shown);
    void Trim();
    static uint64_t Fingerprint(const uint8_t *image, const Step &step);
    static size_t BytesOf(const Step &step);

    size_t maxSteps_;
    size_t maxBytes_;
    std::deque<Step> steps_;
    size_t done_ = 0; // steps_[0..done_) are applied; the rest can be redone
    size_t storedBytes_ = 0;
    std::vector<AddressRange> pendingRanges_;
    std::vector<uint8_t> pendingBytes_;
};

// The history of the one buffer view, ImageEdits, is part of the buffer's state
// (buffer/buffer_state.h).

struct ViewState;
// Ctrl+Z (redo false) and Ctrl+Y in the view: one step of ImageEdits over ImageBuffer. A step
// taken sets ImageChanged (the programmer's copy no longer matches) and, when the first byte it
// changed is off the page, puts that byte on the view's first line. False when nothing changed.
bool StepImageEdits(ViewState &view, bool redo);
// The addresses Copy or Move may change: the destination, and for Move the source too.
std::vector<AddressRange> CopyRanges(uint32_t start, uint32_t end, uint32_t destination, bool move);
