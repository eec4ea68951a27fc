// The texts the job gate shows, in one place for qvprog and the program.
#pragma once

// "CRC-32 of the image 0000-7FFF is cbf43926; the job expects 5e6f7081."
inline constexpr const char *GateDiffersText = "%s of the image %s-%s is %s; the job expects %s.";
// After the differences: why nothing happened.
inline constexpr const char *GateNothingWrittenText =
    "Nothing was written: the data file is not the one the job was made with.";
inline constexpr const char *GateNoChecksumText = "The job expects no checksum of the image.";
// A job without SHA256=: why it is refused and how to give it one.
inline constexpr const char *GateNoSha256Text =
    "The job gives no SHA-256 of the image (SHA256= under [Data]); a CRC-32 alone does not tell "
    "the right data file from a changed one. Nothing was written. qvprog job seal JOB adds the "
    "SHA-256 of the data file when it has the job's other checksums; qvprog job new makes the "
    "job anew.";
