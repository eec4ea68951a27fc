// Area-averaging, one direction at a time.
#include "app/picture_scaling.h"

#include <algorithm>
#include <cmath>

namespace {
// For each target position, the source positions it covers and how much of each (the shares of
// one target position add up to 1).
struct Share {
    int first = 0;
    std::vector<double> weights;
};

// Splits `from` source positions evenly over `to` target positions. Shrinking 5 to 2 gives a step
// of 2.5: target 0 spans 0 to 2.5 and takes sources 0, 1 and 2 with weights 0.4, 0.4 and 0.2, and
// target 1 starts at source 2 with 0.2, 0.4 and 0.4. `to` must be positive because it divides.
std::vector<Share> Shares(int from, int to) {
    std::vector<Share> shares(static_cast<size_t>(to));
    double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t) {
        double begin = t * step, end = (t + 1) * step;
        Share &share = shares[static_cast<size_t>(t)];
        share.first = static_cast<int>(std::floor(begin));
        // `end` is exclusive, so an end of exactly 4 stops at source 3. The minimum keeps a
        // product rounded slightly above `from` from naming a source past the last one.
        int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = share.first; s <= last; ++s) {
            double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            share.weights.push_back(covered / step);
        }
    }
    return shares;
}
} // namespace

std::vector<uint8_t> ShrinkPicture(const std::vector<uint8_t> &pixels, int width, int height,
                                   int toWidth, int toHeight) {
    // The size test also keeps Shares from dividing by zero, and widening to size_t before
    // multiplying keeps a large picture from overflowing int.
    if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    // Across first, into doubles, then down, rounding once at the end.
    std::vector<Share> across = Shares(width, toWidth), down = Shares(height, toHeight);
    // Already the target's width but still the source's height. The vector starts out zeroed,
    // which the += below relies on.
    std::vector<double> rows(static_cast<size_t>(toWidth) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        double *out = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(toWidth) * 4;
        for (int x = 0; x < toWidth; ++x) {
            const Share &share = across[static_cast<size_t>(x)];
            for (size_t k = 0; k < share.weights.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] +=
                        share.weights[k] * in[(share.first + static_cast<int>(k)) * 4 + c];
        }
    }
    std::vector<uint8_t> result(static_cast<size_t>(toWidth) * static_cast<size_t>(toHeight) * 4);
    size_t rowLength = static_cast<size_t>(toWidth) * 4;
    for (int y = 0; y < toHeight; ++y) {
        const Share &share = down[static_cast<size_t>(y)];
        // The downward pass needs no notion of pixels: stepping by whole rows from byte i stays in
        // the same column and channel.
        for (size_t i = 0; i < rowLength; ++i) {
            double sum = 0;
            for (size_t k = 0; k < share.weights.size(); ++k)
                sum +=
                    share.weights[k] * rows[(static_cast<size_t>(share.first) + k) * rowLength + i];
            // Weights are rounded doubles, so a white area may sum to a hair more or less than
            // 255. The clamp bounds are long because lround returns long.
            result[static_cast<size_t>(y) * rowLength + i] =
                static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return result;
}
