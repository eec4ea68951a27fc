// The texts the job gate shows, in one place for qvprog and the program.
#pragma once

// "CRC-32 of the image 0000-7FFF is cbf43926; the job expects 5e6f7081."
inline constexpr const char *GateDiffersText = "%s of the image %s-%s is %s; the job expects %s.";
// After the differences: why nothing happened.
inline constexpr const char *GateNothingWrittenText =
    "Nothing was written: the data file is not the one the job was made with.";
inline constexpr const char *GateNoChecksumText = "The job expects no checksum of the image.";
