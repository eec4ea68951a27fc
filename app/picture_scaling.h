// Shrinking a picture so that its text stays readable: every pixel of the smaller picture is the
// average of the area of the larger one it covers, where dropping rows and columns (what a
// nearest-pixel scaler does) would break thin letters apart.
#pragma once
#include <cstdint>
#include <vector>

// `pixels`: `width` by `height` pixels of four bytes each (any order of channels: each is averaged
// on its own), rows from the top. Returns `toWidth` by `toHeight` pixels laid out the same way;
// empty when a size is not positive or `pixels` holds fewer bytes than the size says.
std::vector<uint8_t> ShrinkPicture(const std::vector<uint8_t> &pixels, int width, int height,
                                   int toWidth, int toHeight);
