// Undo and redo over spans of the image: the bytes an edit changed, swapped back and forth.
#include "buffer/edit_history.h"

#include <algorithm>
#include <utility>

#include "buffer/image_buffer.h"
#include "buffer/view_model.h"

namespace {
// Unchanged bytes shorter than this between two changed ones are kept in one span: a span of its
// own would cost more than the bytes.
constexpr uint32_t SpanJoinGap = 32;

std::vector<AddressRange> Merged(std::vector<AddressRange> ranges) {
    for (AddressRange &r : ranges)
        if (r.first > r.last)
            std::swap(r.first, r.last);
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange &a, const AddressRange &b) { return a.first < b.first; });
    std::vector<AddressRange> merged;
    for (const AddressRange &r : ranges) {
        if (!merged.empty() && r.first <= merged.back().last + 1ull)
            merged.back().last = std::max(merged.back().last, r.last);
        else
            merged.push_back(r);
    }
    return merged;
}
} // namespace

EditHistory::EditHistory(size_t maxSteps, size_t maxBytes)
    : maxSteps_(maxSteps), maxBytes_(maxBytes) {}

void EditHistory::Begin(const uint8_t *image, std::vector<AddressRange> ranges) {
    pendingRanges_ = Merged(std::move(ranges));
    pendingBytes_.clear();
    for (const AddressRange &r : pendingRanges_)
        pendingBytes_.insert(pendingBytes_.end(), image + r.first, image + r.last + 1ull);
}

void EditHistory::Abandon() {
    pendingRanges_.clear();
    pendingBytes_.clear();
    pendingBytes_.shrink_to_fit();
}

void EditHistory::Commit(const uint8_t *image, bool typing) {
    Step step;
    size_t offset = 0;
    for (const AddressRange &r : pendingRanges_) {
        const uint8_t *before = pendingBytes_.data() + offset;
        uint64_t length = r.last - static_cast<uint64_t>(r.first) + 1;
        uint64_t i = 0;
        while (i < length) {
            if (before[i] == image[r.first + i]) {
                ++i;
                continue;
            }
            // A changed byte: the span runs on while the next change is close.
            uint64_t end = i + 1, sinceChange = 0;
            for (uint64_t j = i + 1; j < length && sinceChange < SpanJoinGap; ++j) {
                if (before[j] != image[r.first + j]) {
                    end = j + 1;
                    sinceChange = 0;
                } else {
                    ++sinceChange;
                }
            }
            Span span;
            span.start = static_cast<uint32_t>(r.first + i);
            span.bytes.assign(before + i, before + end);
            step.spans.push_back(std::move(span));
            i = end;
        }
        offset += length;
    }
    uint32_t typedAt = pendingRanges_.empty() ? 0 : pendingRanges_.front().first;
    Abandon();

    // Nothing that could be redone survives a new edit.
    while (steps_.size() > done_) {
        storedBytes_ -= BytesOf(steps_.back());
        steps_.pop_back();
    }
    Step *last = steps_.empty() ? nullptr : &steps_.back();
    bool joins = typing && last && last->typing &&
                 (typedAt == last->lastTyped || typedAt == last->lastTyped + 1);
    if (step.spans.empty()) {
        // A digit that left its byte as it was still carries the run on.
        if (joins)
            last->lastTyped = typedAt;
        return;
    }
    if (joins) {
        for (Span &span : step.spans) {
            for (size_t k = 0; k < span.bytes.size(); ++k) {
                uint32_t address = span.start + static_cast<uint32_t>(k);
                bool held = std::any_of(last->spans.begin(), last->spans.end(), [&](const Span &s) {
                    return address >= s.start && address - s.start < s.bytes.size();
                });
                if (held)
                    continue; // the step keeps the byte as it was before the whole run
                Span &tail = last->spans.back();
                if (address == tail.start + tail.bytes.size()) {
                    tail.bytes.push_back(span.bytes[k]);
                } else {
                    last->spans.push_back(Span{address, {span.bytes[k]}});
                }
                ++storedBytes_;
            }
        }
        last->lastTyped = typedAt;
        last->expected = Fingerprint(image, *last);
        Trim();
        return;
    }
    step.typing = typing;
    step.lastTyped = typedAt;
    step.expected = Fingerprint(image, step);
    storedBytes_ += BytesOf(step);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
    Trim();
}

void EditHistory::EndTyping() {
    if (!steps_.empty())
        steps_.back().typing = false;
}

bool EditHistory::Undo(uint8_t *image, uint32_t &shown) {
    if (!CanUndo())
        return false;
    if (!Swap(image, steps_[done_ - 1], shown))
        return false;
    --done_;
    return true;
}

bool EditHistory::Redo(uint8_t *image, uint32_t &shown) {
    if (!CanRedo())
        return false;
    if (!Swap(image, steps_[done_], shown))
        return false;
    ++done_;
    return true;
}

void EditHistory::Forget() {
    steps_.clear();
    done_ = 0;
    storedBytes_ = 0;
    Abandon();
}

bool EditHistory::Swap(uint8_t *image, Step &step, uint32_t &shown) {
    if (Fingerprint(image, step) != step.expected) {
        Forget();
        return false;
    }
    for (Span &span : step.spans)
        std::swap_ranges(span.bytes.begin(), span.bytes.end(), image + span.start);
    step.expected = Fingerprint(image, step);
    // A typed run, undone or redone, is over: the next digit starts a step of its own.
    step.typing = false;
    shown = step.spans.front().start;
    return true;
}

void EditHistory::Trim() {
    while (!steps_.empty() && (steps_.size() > maxSteps_ || storedBytes_ > maxBytes_)) {
        storedBytes_ -= BytesOf(steps_.front());
        steps_.pop_front();
        if (done_ > 0)
            --done_;
    }
}

uint64_t EditHistory::Fingerprint(const uint8_t *image, const Step &step) {
    // FNV-1a over each span's place and the image's bytes there.
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (const Span &span : step.spans) {
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<uint8_t>(span.start >> shift));
        const uint8_t *p = image + span.start;
        for (size_t k = 0; k < span.bytes.size(); ++k)
            mix(p[k]);
    }
    return h;
}

size_t EditHistory::BytesOf(const Step &step) {
    size_t n = 0;
    for (const Span &span : step.spans)
        n += span.bytes.size();
    return n;
}

bool StepImageEdits(ViewState &view, bool redo) {
    uint32_t shown = 0;
    bool stepped = redo ? ImageEdits.Redo(ImageBuffer, shown) : ImageEdits.Undo(ImageBuffer, shown);
    if (!stepped)
        return false;
    ImageChanged = 1;
    if (shown < view.ViewTop || shown - view.ViewTop >= 16u * ViewRows)
        ShowAddressAtTop(view, shown);
    return true;
}

std::vector<AddressRange> CopyRanges(uint32_t start, uint32_t end, uint32_t destination,
                                     bool move) {
    std::vector<AddressRange> ranges{{destination, destination + (end - start)}};
    if (move)
        ranges.push_back({start, end});
    return ranges;
}
