// The checksum gate of a job.
#include "jobs/checksum_gate.h"

#include <cstdio>

#include "jobs/job_texts.h"

namespace {
std::string Address(uint32_t v) {
    char text[16];
    // Pads to four digits but never cuts: 0x1F gives "001F", and 0x7FFFFF gives "7FFFFF".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
    return text;
}

std::string Differs(const char *what, const CheckedRange &range, const std::string &actual,
                    const std::string &expected) {
    char text[400];
    std::snprintf(text, sizeof text, GateDiffersText, what, Address(range.bufferStart).c_str(),
                  Address(range.bufferEnd).c_str(), actual.c_str(), expected.c_str());
    return text;
}
} // namespace

GateResult CheckJobGate(const uint8_t *image, const CheckedRange &range, const ProductionJob &job) {
    GateResult g;
    g.actual = ChecksumRange(image, range.bufferStart, range.bufferEnd);
    if (job.crc32 && *job.crc32 != g.actual.crc32)
        g.differs.push_back(
            Differs("CRC-32", range, Crc32Text(g.actual.crc32), Crc32Text(*job.crc32)));
    if (job.sha256 && *job.sha256 != DigestText(g.actual.sha256))
        g.differs.push_back(Differs("SHA-256", range, DigestText(g.actual.sha256), *job.sha256));
    if (job.sum16 && *job.sum16 != g.actual.sum16)
        g.differs.push_back(
            Differs("Sum16", range, Sum16Text(g.actual.sum16), Sum16Text(*job.sum16)));
    if (!job.crc32 && !job.sha256) {
        g.message = GateNoChecksumText;
        return g;
    }
    // A CRC-32 is linear: four chosen bytes give any file any CRC, so without the digest the gate
    // could pass a file that only looks like the right one.
    if (!job.sha256) {
        for (const std::string &line : g.differs)
            g.message += line + "\n";
        g.message += GateNoSha256Text;
        return g;
    }
    if (g.differs.empty()) {
        g.passed = true;
        return g;
    }
    for (const std::string &line : g.differs)
        g.message += line + "\n";
    g.message += GateNothingWrittenText;
    return g;
}
