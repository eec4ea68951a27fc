// Shared fixture of the simulator's tests: one qvsim with a wire log and a host on its terminal,
// plus host-side helpers for the transfers (as the program performs them).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/sim_process.h"
#include "tests/sim/sim_test_host.h"

class SimTest : public ::testing::Test {
protected:
    SimProcess sim;
    TestHost host;
    int model = 33;
    int speed = 9600;

    // Starts qvsim for the model and speed with the extra options, and opens the host end set
    // up for the same model and speed.
    void Launch(int launchModel, int launchSpeed, std::vector<std::string> extra = {});
    // The file the chip is dumped to (--dump is always given).
    std::string dumpPath;
    std::vector<uint8_t> ReadDump() const;
    // Sets up a device with TS (Quorvel-22/33) and checks that it was accepted.
    void SetUpDevice(const std::string &codeMakerName);
    void TearDown() override;
};

std::string Bytes(const std::vector<uint8_t> &data);
std::vector<uint8_t> Pattern(size_t count, uint8_t seed);

// The host's block download after "LX0": headers 'A', 'E'..., 'F' with data blocks, resending a
// header or block on 'S' or 'P' at most five times. Returns the handshake bytes received in
// order, and the final reply line (without CR LF) in `reply`.
std::string HostBlockDownload(TestHost &host, uint32_t start, const std::vector<uint8_t> &data,
                              std::string &reply);
// The host's block upload after "SX": answers headers and blocks, 'S' to a bad check, 'C' after
// five bad headers. Returns 1 when all `count` bytes arrived; `answers` gets what the host sent.
int HostBlockUpload(TestHost &host, size_t count, std::vector<uint8_t> &data, std::string &answers);
// An Intel HEX record as the Quorvel-11 streams it, text (with CR LF) or binary.
std::string HexRecord(bool binary, uint8_t type, uint16_t address,
                      const std::vector<uint8_t> &data);
