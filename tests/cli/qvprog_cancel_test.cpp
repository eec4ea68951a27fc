// Ctrl-C during a device command, end to end: qvprog on a pseudo-terminal against qvsim paced at
// 9600 baud, so that the write is surely under way when the key comes. The first Ctrl-C stops it
// at a record's end with the bytes done and its own exit code, and the programmer takes the next
// command at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/cli/qvprog_run.h"
#include "tests/cli/qvprog_terminal.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {
const auto Deadline = std::chrono::seconds(60);

class QvprogCancel : public ::testing::Test {
protected:
    std::unique_ptr<SimProcess> sim = std::make_unique<SimProcess>();
    void TearDown() override { sim->Stop(); }
};

TEST_F(QvprogCancel, CtrlCStopsAWriteBetweenRecordsAndTheNextCommandWorks) {
    ASSERT_TRUE(sim->Start({"--model", "11", "--speed", "9600", "--pace"}, SimTempPath("wire.log")))
        << sim->Error();
    const std::string port = sim->TerminalPath();
    const std::string in = SimTempPath("in.bin");
    WriteWholeFile(in, RandomBytes(0x8000, 7));
    Terminal t("write -p " + port + " --speed 9600 -d MBM27C256 -e 7FFF " + in);
    // The bar has moved: records are going out.
    ASSERT_TRUE(t.WaitFor(" 1%", 1, Deadline)) << t.Seen();
    t.Type("\x03");
    const int code = t.Wait(Deadline);
    EXPECT_EQ(6, code) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("stopping at the next block or record")) << t.Seen();
    const std::size_t said = t.Seen().find("Write cancelled after 0x");
    ASSERT_NE(std::string::npos, said) << t.Seen();
    EXPECT_NE(std::string::npos,
              t.Seen().find(" of 0x8000 bytes; the chip is partly written.", said))
        << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("CANCELLED")) << t.Seen();

    // The programmer answers the next command on the same port.
    Outcome blank = Qvprog("verify -q -p " + port + " --speed 9600 -d MBM27C256 -e 1F " + in, 60);
    EXPECT_EQ(0, blank.code) << blank.out << blank.err;
}
TEST_F(QvprogCancel, CtrlCStopsABlockReadSavesNothingAndSaysHowFarItCame) {
    ASSERT_TRUE(sim->Start({"--model", "33", "--speed", "9600", "--pace", "--firmware", "1.58",
                            "--device", "23,AMD,Am27C256"},
                           SimTempPath("wire.log")))
        << sim->Error();
    const std::string out = SimTempPath("out.bin");
    Terminal t("read --json -p " + sim->TerminalPath() + " --speed 9600 -d Am27C256 " + out);
    ASSERT_TRUE(t.WaitFor(" 1%", 1, Deadline)) << t.Seen();
    t.Type("\x03");
    EXPECT_EQ(6, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("\"result\":\"cancelled\",\"exit\":6")) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Read cancelled after 0x")) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Nothing was saved to " + out)) << t.Seen();
    // The bytes the read had moved, as it reported them: some, not all.
    const std::size_t bytes = t.Seen().find("\"bytes\":");
    ASSERT_NE(std::string::npos, bytes) << t.Seen();
    const long moved = std::atol(t.Seen().c_str() + bytes + 8);
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 0x8000);
    EXPECT_FALSE(std::ifstream(out).good()) << "a file was saved";

    Outcome again =
        Qvprog("read -q -p " + sim->TerminalPath() + " --speed 9600 -d Am27C256 -e FF " + out, 60);
    EXPECT_EQ(0, again.code) << again.out << again.err;
}
} // namespace
