// Kept cases of line noise: one damaged byte placed exactly where the program has taken noise for
// success or blamed the chip for it, each run as the main window launches the command over the
// in-process simulator. The sound outcome in every case: a success leaves the chip's range equal
// to the image (for a read, the image equal to the chip) and the form the probe found in use; a
// failure is one message, and a chip that is right is not blamed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "link/connection.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/checks/safer_write.h"
#include "sim/sim_devices.h"
#include "sim/sim_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {

const RigDevice Am27C256{0x23, " AMD", "Am27C256", "EP", false};

const Form &FormOf(const char *name) {
    for (const Form &form : Forms)
        if (std::string(form.name) == name)
            return form;
    return Forms[0];
}

// One damaged byte (or two) in the exchange of one command of the run.
struct NoiseCase {
    const char *name;
    const char *form; // as Forms names them
    Op op;
    uint32_t start, end;
    const char *command; // the first command of the run that begins with this
    std::vector<SimNoiseRule> noise;
    // A forced error reply on that command ("" none): the programmer's own answer, which the
    // noise then damages.
    const char *forcedStatus = "";
    std::vector<std::string> forcedFields = {};
};

SimNoiseRule At(char direction, SimNoiseKind kind, long at, uint8_t mask = 0) {
    SimNoiseRule rule;
    rule.direction = direction;
    rule.kind = kind;
    rule.at = at;
    rule.mask = mask;
    return rule;
}

// The bytes of a command line as the program sends it: the text, CR and LF.
long LineBytes(const char *text) {
    return static_cast<long>(std::string(text).size()) + 2;
}

class LineNoiseCases : public SimCommandRig {
protected:
    void SetUp() override {
        SimCommandRig::SetUp();
        KeepChipAcrossPorts(true);
    }

    SimConfig BaseConfig(const Form &form) const {
        SimConfig config;
        config.model = form.model;
        config.firmware = form.firmware;
        config.hasDevice = true;
        config.deviceCode = Am27C256.code;
        config.deviceMaker = Am27C256.maker;
        config.deviceName = Am27C256.name;
        return config;
    }

    // The image holds a pattern over the range; a read's chip another, a compare's the image's,
    // a write's chip is blank.
    std::vector<uint8_t> Prepare(const NoiseCase &c) {
        std::fill(image.begin(), image.end(), 0xA5);
        std::vector<uint8_t> chip(kSimChipBytes, 0xFF);
        for (uint32_t a = c.start; a <= c.end; ++a) {
            image[a] = static_cast<uint8_t>(a * 7 + 3);
            if (c.op == Op::Read || c.op == Op::Compare)
                chip[a] = static_cast<uint8_t>(a * 13 + 1);
            if (c.op == Op::Compare)
                chip[a] = image[a];
        }
        return chip;
    }

    CommandCourse Run(const NoiseCase &c, const SimConfig &config, const std::string &log) {
        const Form &form = FormOf(c.form);
        ForgetLastLink();
        ProgrammerModel = 0;
        CommSpeed = 9600;
        KeptChip().clear();
        SetReturningProgrammer(BaseConfig(form));
        EXPECT_EQ(1, ConnectProgrammer(mainWindow, PortChoice::AskUser, "no programmer"));
        SimPort &port = AttachProgrammer(config, log);
        port.Programmer().chip = Prepare(c);
        Select(form, Am27C256, c.start, c.end, c.start);
        return RunCommand(c.op);
    }

    static std::vector<std::string> LoggedCommands(const std::string &text) {
        std::vector<std::string> commands;
        size_t at = 0;
        while ((at = text.find(" CMD ", at)) != std::string::npos) {
            at += 5;
            commands.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return commands;
    }

    static std::string ReadText(const std::string &path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

    // Runs the case clean to find its command, then with the noise in that command's exchange
    // only, and checks the outcome is sound.
    void ExpectSound(const NoiseCase &c) {
        SCOPED_TRACE(c.name);
        const Form &form = FormOf(c.form);
        const std::string log =
            testing::TempDir() + "line_noise_case_" + std::to_string(::getpid()) + ".log";
        CommandCourse clean = Run(c, BaseConfig(form), log);
        ASSERT_EQ(OperationOutcome::Succeeded, clean.outcome);
        CloseProgrammerPort();
        const std::vector<std::string> commands = LoggedCommands(ReadText(log));
        long number = 0;
        for (size_t i = 0; i < commands.size() && number == 0; ++i)
            if (commands[i].rfind(c.command, 0) == 0)
                number = static_cast<long>(i) + 1;
        ASSERT_NE(0, number) << "no " << c.command << " in the run";

        SimConfig noisy = BaseConfig(form);
        noisy.noise = c.noise;
        noisy.noiseFrom = noisy.noiseTo = number;
        if (*c.forcedStatus) {
            SimForcedError forced;
            forced.status = c.forcedStatus;
            forced.fields = c.forcedFields;
            noisy.forcedErrors[std::string(c.command).substr(0, 2)] = forced;
        }
        const std::vector<uint8_t> imageBefore = image;
        CommandCourse course = Run(c, noisy, log);
        const std::string wire = ReadText(log);
        std::remove(log.c_str());
        std::string boxes;
        for (const std::string &b : course.boxes)
            boxes += "[" + OneLine(b) + "]";
        SCOPED_TRACE(std::string(OutcomeName(course.outcome)) + " " + boxes);
        ASSERT_NE(std::string::npos, wire.find("FAULT noise")) << "the noise never struck";

        EXPECT_EQ(1u, course.boxes.size());
        const std::vector<uint8_t> &chip = Chip();
        if (course.outcome == OperationOutcome::Succeeded) {
            for (uint32_t a = c.start; a <= c.end; ++a)
                ASSERT_EQ(chip[a], image[a]) << "at " << a;
            // The form the probe found is the form used.
            const bool blocks = wire.find(" CMD LX0") != std::string::npos ||
                                wire.find(" CMD SX") != std::string::npos;
            const bool raw = wire.find(" CMD LB") != std::string::npos ||
                             wire.find(" CMD SB") != std::string::npos;
            EXPECT_FALSE(form.fast ? raw : blocks) << "the transfer form changed under the host";
        } else {
            if (c.op != Op::Read) {
                EXPECT_EQ(imageBefore, image);
            }
            EXPECT_NE(OperationOutcome::ChipFault, course.outcome)
                << "the chip was blamed for noise on the line";
        }
    }
};

// The block form's own check finds one damaged data byte: the block goes again, the chip gets the
// image.
TEST_F(LineNoiseCases, DamagedBlockDownloadByteIsSentAgain) {
    // After LX0's line, the six-byte header; data byte 9 is the 21st byte.
    for (const SimNoiseKind kind : {SimNoiseKind::Flip, SimNoiseKind::Drop})
        ExpectSound({"LX0 data byte 9",
                     "33 block",
                     Op::Write,
                     0,
                     0xFF,
                     "LX0",
                     {At('r', kind, LineBytes("LX0") + 6 + 10, 0x08)}});
}

// 1. A damaged byte of a raw download: the programmer's sum of what it received differs from the
// file's.
TEST_F(LineNoiseCases, DamagedRawDownloadByte) {
    const long line = LineBytes("LB256");
    for (const Op op : {Op::Write, Op::Program, Op::Compare})
        ExpectSound({"LB byte 10 flipped",
                     "33 raw",
                     op,
                     0,
                     0xFF,
                     "LB",
                     {At('r', SimNoiseKind::Flip, line + 10, 0x04)}});
}

// 2. A flipped or doubled byte of a raw upload: the bytes received do not sum to the programmer's
// sum of the range.
TEST_F(LineNoiseCases, FlippedOrDoubledRawUploadByte) {
    ExpectSound({"SB byte 10 flipped",
                 "33 raw",
                 Op::Read,
                 0,
                 0xFF,
                 "SB",
                 {At('t', SimNoiseKind::Flip, 10, 0x40)}});
    ExpectSound({"SB byte 10 doubled",
                 "33 raw",
                 Op::Read,
                 0,
                 0xFF,
                 "SB",
                 {At('t', SimNoiseKind::Double, 10)}});
}

// 3. The version reply of the re-confirmation garbled: "00::1.58", "00:1*58".
TEST_F(LineNoiseCases, GarbledVersionInReconfirmation) {
    for (const Op op : {Op::Write, Op::Read}) {
        ExpectSound({"VR colon doubled",
                     "33 block",
                     op,
                     0,
                     0xFF,
                     "VR",
                     {At('t', SimNoiseKind::Double, 3)}});
        ExpectSound({"VR point flipped to *",
                     "33 block",
                     op,
                     0,
                     0xFF,
                     "VR",
                     {At('t', SimNoiseKind::Flip, 5, 0x04)}});
    }
}

// 4. An error status whose first digit flipped to 0 or to another character: a write error that
// reads as success; and a success that reads as an error of the chip.
TEST_F(LineNoiseCases, ErrorStatusFirstDigitFlipped) {
    ExpectSound({"WT 11 arrives as 01",
                 "33 raw",
                 Op::Write,
                 0,
                 0xFF,
                 "WT",
                 {At('t', SimNoiseKind::Flip, 1, 0x01)},
                 "11",
                 {"00060", "07", "00"}});
    ExpectSound({"WT 11 arrives as q1",
                 "33 block",
                 Op::Write,
                 0,
                 0xFF,
                 "WT",
                 {At('t', SimNoiseKind::Flip, 1, 0x40)},
                 "11",
                 {"00060", "07", "00"}});
    ExpectSound({"WT 00 arrives as 10",
                 "22 raw",
                 Op::Write,
                 0,
                 0xFF,
                 "WT",
                 {At('t', SimNoiseKind::Flip, 1, 0x01)}});
}

// 5. A command's range garbled on its way: the programmer works on another range.
TEST_F(LineNoiseCases, CommandRangeGarbled) {
    // WT0,FF,0 arrives as WT5,FF,0; RD0,FF,0 as RD0,F,0.
    ExpectSound({"WT start 0 arrives as 5",
                 "33 raw",
                 Op::Write,
                 0,
                 0xFF,
                 "WT",
                 {At('r', SimNoiseKind::Flip, 3, 0x05)}});
    ExpectSound({"RD end FF loses a digit",
                 "33 raw",
                 Op::Read,
                 0,
                 0xFF,
                 "RD",
                 {At('r', SimNoiseKind::Drop, 5)}});
}

// 6. Two errors that cancel inside one 8-bit block check: the same bit up in one byte and down
// in another (data bytes 0 and 10 of the first upload block, after its six-byte header). They
// cancel in the 16-bit sums too, so only a second reading finds them: the read's --read-back.
TEST_F(LineNoiseCases, TwoCancellingErrorsInOneBlockAreFoundByASecondReading) {
    host.checks = WorkerChecks{false, false, true};
    ExpectSound({"SX bytes 0 and 10, bit 80, read twice",
                 "33 block",
                 Op::Read,
                 0,
                 0xFF,
                 "SX",
                 {At('t', SimNoiseKind::Flip, 7, 0x80), At('t', SimNoiseKind::Flip, 17, 0x80)}});
    host.checks.reset();
}

// Without the second reading nothing on the line can tell: kept to show what --read-back is for.
TEST_F(LineNoiseCases, DISABLED_TwoCancellingErrorsInOneBlock) {
    // The chip holds a*13+1: byte 0 is 01, byte 10 is 83; bit 80 goes up in one, down in the other.
    ExpectSound({"SX bytes 0 and 10, bit 80",
                 "33 block",
                 Op::Read,
                 0,
                 0xFF,
                 "SX",
                 {At('t', SimNoiseKind::Flip, 7, 0x80), At('t', SimNoiseKind::Flip, 17, 0x80)}});
}

} // namespace
