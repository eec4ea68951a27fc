// The table of what differs by programmer model.
#include "link/model_traits.h"

namespace {
constexpr ModelTraits Models[] = {
    {11, "Quorvel-11", true, true, true, 9600, false, "RA\r\n", "RA \r\n", 0},
    {22, "Quorvel-22", false, false, false, 0, true, "ON\r\n", "00\r\n", 135},
    {33, "Quorvel-33", false, false, false, 0, true, "ON\r\n", "00\r\n", 157},
};
constexpr ModelTraits Unknown{0, "Quorvel**", false, false, false, 0, false, "ON\r\n", "00\r\n", 0};
} // namespace

const ModelTraits &TraitsOf(int model) {
    for (const ModelTraits &row : Models)
        if (row.model == model)
            return row;
    return Unknown;
}

bool IsKnownModel(int model) {
    return TraitsOf(model).model != 0;
}
