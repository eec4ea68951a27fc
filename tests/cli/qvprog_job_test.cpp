// Production jobs end to end: qvprog job and run against qvsim on pseudo-terminals, the chips read
// back from the simulator's dump and the production log read back through its own interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "logbook/production_log.h"
#include "tests/cli/qvprog_run.h"
#include "tests/cli/qvprog_terminal.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {
// Whether the chip dumped to `dump` begins with `want`; says where it does not.
::testing::AssertionResult SameChip(const std::string &want, const std::string &dump) {
    std::string chip = ReadWholeFile(dump);
    if (chip.size() < want.size())
        return ::testing::AssertionFailure() << dump << " holds " << chip.size() << " bytes";
    for (std::size_t i = 0; i < want.size(); ++i)
        if (chip[i] != want[i])
            return ::testing::AssertionFailure()
                   << "first difference at " << std::hex << i << ": chip " << (chip[i] & 0xFF)
                   << ", wanted " << (want[i] & 0xFF);
    return ::testing::AssertionSuccess();
}

// An 8 KiB image with no two neighbouring bytes alike, so a misplaced byte shows.
std::string Image(unsigned seed) {
    std::string bytes(0x2000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return bytes;
}

class QvprogJobs : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string dir;
    std::string data, job, logFile;

    void SetUp() override {
        static int count = 0;
        dir = SimTempPath("job" + std::to_string(++count));
        mkdir(dir.c_str(), 0700);
        data = dir + "/boot.bin";
        job = dir + "/boot.qvjob";
        logFile = dir + "/boot.qvlog";
        WriteWholeFile(data, Image(1));
    }
    void TearDown() override {
        for (auto &sim : sims)
            sim->Stop();
    }
    // A simulated Quorvel-33 dumping its chip to `dump`; its terminal.
    std::string Programmer(const std::string &dump, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--model", "33", "--dump", dump};
        args.insert(args.end(), extra.begin(), extra.end());
        sims.push_back(std::make_unique<SimProcess>());
        EXPECT_TRUE(sims.back()->Start(args, dump + ".wire")) << sims.back()->Error();
        return sims.back()->TerminalPath();
    }
    // The EEPROM job most tests use: erase, program, a six-byte "SN" number at 1FF0.
    void NewJob(const std::string &more = "") {
        Outcome made = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + data +
                              " --erase --serial-at 1FF0 --serial-length 6 --serial-encoding "
                              "decimal --serial-prefix SN --serial-first 41 " +
                              more);
        ASSERT_EQ(0, made.code) << made.out << made.err;
    }
    // The image a chip with serial number `n` must hold.
    std::string WithSerial(unsigned n) {
        std::string want = Image(1);
        char text[8];
        std::snprintf(text, sizeof text, "SN%04u", n);
        want.replace(0x1FF0, 6, text);
        return want;
    }
    std::vector<SerialEntry> Serials() {
        std::string error;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(logFile, error);
        EXPECT_TRUE(log) << error;
        std::vector<SerialEntry> out;
        if (log) {
            EXPECT_TRUE(log->Serials("boot", out, error)) << error;
        }
        return out;
    }
    std::vector<ChipRecord> Records() {
        std::string error;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(logFile, error);
        std::vector<ChipRecord> out;
        if (log) {
            EXPECT_TRUE(log->Records("boot", "", out, error)) << error;
        }
        return out;
    }
};

TEST_F(QvprogJobs, JobNewRecordsTheChecksumsThatChecksumPrints) {
    NewJob();
    Outcome sums = Qvprog("checksum --range 0:1FFF " + data);
    ASSERT_EQ(0, sums.code);
    std::string text = ReadWholeFile(job);
    std::string crc = sums.out.substr(sums.out.find("CRC-32:  ") + 9, 8);
    std::string sha = sums.out.substr(sums.out.find("SHA-256: ") + 9, 64);
    EXPECT_NE(std::string::npos, text.find("CRC32=" + crc)) << text;
    EXPECT_NE(std::string::npos, text.find("SHA256=" + sha)) << text;
    EXPECT_NE(std::string::npos, text.find("File=boot.bin")) << text;

    Outcome again = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + data);
    EXPECT_EQ(1, again.code);
    EXPECT_NE(std::string::npos, again.err.find("--force")) << again.err;
    EXPECT_EQ(text, ReadWholeFile(job));

    Outcome shown = Qvprog("job show " + job);
    EXPECT_EQ(0, shown.code) << shown.err;
    EXPECT_NE(std::string::npos, shown.out.find("SN")) << shown.out;

    struct Usage {
        const char *args;
        int code;
        const char *says;
    };
    const Usage usages[] = {
        {" --model 33 -d MBM28C64", 2, "--file"},
        {" -d MBM28C64 --file FILE", 2, "--model"},
        {" --model 33 -d NOSUCH --file FILE", 2, "no device 'NOSUCH'"},
        {" --model 33 -d MBM28C64 --file FILE --serial-at 2000", 2, "do not lie inside"},
        {" --model 33 -d MBM28C64 --file FILE --serial-at 0 --serial-length 1 "
         "--serial-encoding decimal --serial-first 10",
         0, ""},
        {" --model 33 -d MBM28C64 --file FILE -e 200000", 2, "Address Error."},
        {" --model 33 -d MBM28C64 --file missing.bin", 1, "missing.bin"},
        {" --model 33 -d HN27C4096 --file FILE --byte-order high", 2,
         "byte order 'high' is not evenlow or evenhigh"},
        {" --model 33 -d MBM28C64 --file FILE --mode sideways", 2,
         "mode 'sideways' is not all, odd or even"},
    };
    for (const Usage &u : usages) {
        std::string args = u.args;
        if (std::size_t at = args.find("FILE"); at != std::string::npos)
            args.replace(at, 4, data);
        Outcome o = Qvprog("job new " + dir + "/u.qvjob --force" + args);
        EXPECT_EQ(u.code, o.code) << u.args << ": " << o.err;
        EXPECT_NE(std::string::npos, o.err.find(u.says)) << u.args << ": " << o.err;
    }
}

TEST_F(QvprogJobs, AChangedDataFileIsRefusedAndNothingIsSent) {
    NewJob();
    const std::string text = ReadWholeFile(job);
    std::string changed = Image(1);
    changed[0x100] ^= 0x01;
    struct Case {
        const char *what;
        std::string jobText;
        std::string dataBytes;
        const char *says;
    };
    std::string shaOnly = text;
    shaOnly.erase(shaOnly.find("CRC32="), 15);
    std::string crcOnly = text;
    crcOnly.erase(crcOnly.find("SHA256="), 72);
    const Case cases[] = {
        {"CRC-32 differs", crcOnly, changed, "CRC-32 of the image 0000-1FFF is "},
        {"SHA-256 differs", shaOnly, changed, "SHA-256 of the image 0000-1FFF is "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(job, c.jobText);
        WriteWholeFile(data, c.dataBytes);
        std::string dump = dir + "/gate.chip";
        std::string port = Programmer(dump);
        Outcome run = Qvprog("run --json " + job + " -p " + port);
        EXPECT_EQ(1, run.code) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("\"result\":\"failed\",\"exit\":1")) << run.out;
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("; the job expects ")) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Nothing was written")) << run.err;
        EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD")) << sims.back()->ReadLog();
        EXPECT_EQ(1, Qvprog("job show " + job).code);
        sims.back()->Stop();
    }
    // Each refusal is kept once, with no chip and no number.
    std::vector<ChipRecord> records = Records();
    ASSERT_EQ(2u, records.size());
    for (const ChipRecord &r : records) {
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ("gate=failed", r.steps);
        EXPECT_FALSE(r.serial.has_value());
    }
    EXPECT_TRUE(Serials().empty());
}

TEST_F(QvprogJobs, ABrokenJobIsRefusedBeforeAnyPort) {
    NewJob();
    const std::string text = ReadWholeFile(job);
    struct Case {
        const char *what;
        std::string jobText;
        int code;
        std::string says;
    };
    std::string noFile = text;
    noFile.replace(noFile.find("File=boot.bin"), 13, "File=gone.bin");
    std::string badKey = text + "Colour=blue\n";
    const Case cases[] = {
        {"missing data file", noFile, 1, "the data file '" + dir + "/gone.bin' does not exist"},
        {"unknown key", badKey, 2,
         job + ":" + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
             ": unknown key Colour= in [Log]"},
    };
    std::string port = Programmer(dir + "/x.chip");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(job, c.jobText);
        for (const char *command : {"run -p ", "job show "}) {
            Outcome o =
                Qvprog(command + (std::string(command) == "run -p " ? port + " " : "") + job);
            EXPECT_EQ(c.code, o.code) << o.err;
            EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
        }
    }
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD")) << sims.back()->ReadLog();
}

TEST_F(QvprogJobs, EachChipGetsTheNextNumberAlone) {
    NewJob();
    std::string dump1 = dir + "/one.chip";
    std::string port1 = Programmer(dump1);
    Outcome first = Qvprog("run " + job + " -p " + port1);
    ASSERT_EQ(0, first.code) << first.out << first.err;
    EXPECT_NE(std::string::npos, first.out.find("serial SN0041")) << first.out;
    EXPECT_TRUE(SameChip(WithSerial(41), dump1));
    // The loaded image is not changed by a chip's number: the next chip differs only there.
    Outcome second = Qvprog("run --json " + job + " -p " + port1);
    ASSERT_EQ(0, second.code) << second.out << second.err;
    EXPECT_NE(std::string::npos, second.out.find("\"serial\":42")) << second.out;
    EXPECT_TRUE(SameChip(WithSerial(42), dump1));
    EXPECT_NE(std::string::npos, sims.back()->ReadLog().find("CMD ER")) << sims.back()->ReadLog();

    // A gang of two: one number each, neither repeated.
    std::string dumpA = dir + "/a.chip", dumpB = dir + "/b.chip";
    std::string portA = Programmer(dumpA), portB = Programmer(dumpB);
    Outcome gang = Qvprog("run " + job + " -p " + portA + " -p " + portB);
    ASSERT_EQ(0, gang.code) << gang.out << gang.err;
    EXPECT_NE(std::string::npos, gang.out.find("2 of 2 programmers succeeded")) << gang.out;
    std::string a = ReadWholeFile(dumpA).substr(0, 0x2000),
                b = ReadWholeFile(dumpB).substr(0, 0x2000);
    EXPECT_TRUE((a == WithSerial(43) && b == WithSerial(44)) ||
                (a == WithSerial(44) && b == WithSerial(43)));

    std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(4u, serials.size());
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(41u + i, serials[i].number);
        EXPECT_EQ(SerialState::Used, serials[i].state);
    }
    std::vector<ChipRecord> records = Records();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ("erase=ok program=ok", records[0].steps);
    EXPECT_EQ("Quorvel-33", records[0].model);
    EXPECT_EQ("MBM28C64", records[0].device);
    EXPECT_EQ("boot.bin", records[0].dataFile);
    EXPECT_EQ(port1, records[0].port);
    EXPECT_EQ(0x2000u, records[0].bytes);
    EXPECT_EQ(64u, records[0].dataSha256.size());
}

// A production chip is read back over the line after its program by default (the sum-checked RD
// after the PG), and a job made with --no-read-back leaves that out.
TEST_F(QvprogJobs, EachChipIsReadBackUnlessTheJobSaysNo) {
    NewJob();
    std::string port = Programmer(dir + "/read-back.chip");
    Outcome run = Qvprog("run --json " + job + " -p " + port);
    ASSERT_EQ(0, run.code) << run.out << run.err;
    const std::string wire = sims.back()->ReadLog();
    const std::size_t program = wire.find("CMD PG");
    ASSERT_NE(std::string::npos, program) << wire;
    EXPECT_NE(std::string::npos, wire.find("CMD RD", program)) << wire;
    EXPECT_NE(std::string::npos, run.out.find("Read back: the chip holds the image.")) << run.out;

    Outcome made = Qvprog("job new " + job + " --force --model 33 -d MBM28C64 --file " + data +
                          " --erase --no-read-back");
    ASSERT_EQ(0, made.code) << made.out << made.err;
    std::string quiet = Programmer(dir + "/no-read-back.chip");
    Outcome plain = Qvprog("run " + job + " -p " + quiet);
    ASSERT_EQ(0, plain.code) << plain.out << plain.err;
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD RD")) << sims.back()->ReadLog();
}

TEST_F(QvprogJobs, ALogNamedAtJobNewIsKeptBesideTheJob) {
    mkdir((dir + "/logs").c_str(), 0700);
    NewJob("--log " + dir + "/logs/station.qvlog");
    // Written as the data file is: from the job's folder, so the folder can move as a whole.
    EXPECT_NE(std::string::npos, ReadWholeFile(job).find("Where=logs/station.qvlog\n"))
        << ReadWholeFile(job);
    std::string port = Programmer(dir + "/l.chip");
    Outcome run = Qvprog("run " + job + " -p " + port);
    ASSERT_EQ(0, run.code) << run.out << run.err;
    logFile = dir + "/logs/station.qvlog";
    ASSERT_EQ(1u, Records().size());
    EXPECT_EQ(41u, Records()[0].serial.value_or(0));
}

bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

// The numbers of `log`'s counter "boot", in the order taken.
std::vector<std::uint64_t> NumbersIn(const std::string &log) {
    std::string error;
    std::unique_ptr<ProductionLog> opened = OpenProductionLog(log, error, LogOpening::Existing);
    std::vector<SerialEntry> serials;
    if (opened) {
        EXPECT_TRUE(opened->Serials("boot", serials, error)) << error;
    }
    std::vector<std::uint64_t> numbers;
    for (const SerialEntry &e : serials)
        numbers.push_back(e.number);
    return numbers;
}

// A job folder copied to a second station, with its log or without it, hands out no number
// there: only the log in its place counts.
TEST_F(QvprogJobs, CopiesOfAJobFolderNeverHandOutANumber) {
    NewJob();
    std::string port = Programmer(dir + "/c.chip");
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    const std::string withLog = dir + "-copy", withoutLog = dir + "-bare";
    ASSERT_EQ(0, std::system(("cp -a " + dir + " " + withLog + " && cp -a " + dir + " " +
                              withoutLog + " && rm " + withoutLog + "/boot.qvlog")
                                 .c_str()));
    const struct {
        std::string job;
        std::string says;
    } copies[] = {
        {withLog + "/boot.qvjob", " is a copy of log "},
        {withoutLog + "/boot.qvjob", "production log " + withoutLog + "/boot.qvlog: missing"},
    };
    const std::string wire = ReadWholeFile(dir + "/c.chip.wire");
    for (const auto &c : copies) {
        SCOPED_TRACE(c.job);
        Outcome o = Qvprog("run " + c.job + " -p " + port);
        EXPECT_EQ(1, o.code) << o.out << o.err;
        EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
        EXPECT_NE(std::string::npos, o.err.find("Nothing was sent to any programmer")) << o.err;
        Outcome shown = Qvprog("job show " + c.job);
        EXPECT_EQ(1, shown.code) << shown.out;
        EXPECT_NE(std::string::npos, shown.out.find(c.says)) << shown.out;
    }
    EXPECT_EQ(wire, ReadWholeFile(dir + "/c.chip.wire")) << "the copies reached the programmer";
    EXPECT_FALSE(Exists(withoutLog + "/boot.qvlog"));
    EXPECT_EQ(std::vector<std::uint64_t>{41}, NumbersIn(withLog + "/boot.qvlog"));
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    EXPECT_EQ((std::vector<std::uint64_t>{41, 42}), NumbersIn(logFile));
}

// A log moved to an archive is missing to its job, and found elsewhere it is a moved log: the
// run stops until the move is adopted, and the numbering then goes on from the log.
TEST_F(QvprogJobs, AMovedLogIsTakenUpOnlyOnPurpose) {
    NewJob();
    std::string port = Programmer(dir + "/m.chip");
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    mkdir((dir + "/archive").c_str(), 0700);
    const std::string moved = dir + "/archive/boot.qvlog";
    ASSERT_EQ(0, rename(logFile.c_str(), moved.c_str()));
    Outcome missing = Qvprog("run " + job + " -p " + port);
    EXPECT_EQ(1, missing.code);
    EXPECT_NE(std::string::npos, missing.err.find("missing; the job expects log ")) << missing.err;
    EXPECT_NE(std::string::npos, missing.err.find("job adopt-log " + job)) << missing.err;
    EXPECT_FALSE(Exists(logFile)) << "a run made a new log";
    Outcome elsewhere = Qvprog("run " + job + " --log " + moved + " -p " + port);
    EXPECT_EQ(1, elsewhere.code);
    EXPECT_NE(std::string::npos, elsewhere.err.find(" was moved: its home is " + logFile))
        << elsewhere.err;

    Outcome adopted = Qvprog("job adopt-log " + job + " --log " + moved);
    ASSERT_EQ(0, adopted.code) << adopted.out << adopted.err;
    EXPECT_NE(std::string::npos, adopted.out.find("goes on: 1 number taken, the next is 42"))
        << adopted.out;
    EXPECT_NE(std::string::npos, ReadWholeFile(job).find("Where=archive/boot.qvlog\n"));
    Outcome run = Qvprog("run " + job + " -p " + port);
    ASSERT_EQ(0, run.code) << run.out << run.err;
    EXPECT_EQ((std::vector<std::uint64_t>{41, 42}), NumbersIn(moved));
}

// A job from before jobs recorded their log runs once it is tied to one on purpose; a new log is
// made only where there is none, and says that the numbering starts again.
TEST_F(QvprogJobs, AJobWithoutALogIdentityIsTiedToOneOnPurpose) {
    NewJob();
    std::string port = Programmer(dir + "/o.chip");
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    std::string text = ReadWholeFile(job);
    const std::size_t at = text.find("Identity=");
    ASSERT_NE(std::string::npos, at);
    const std::string tied = text;
    text.erase(at, text.find('\n', at) + 1 - at);
    WriteWholeFile(job, text);
    Outcome old = Qvprog("run " + job + " -p " + port);
    EXPECT_EQ(1, old.code);
    EXPECT_NE(std::string::npos, old.err.find("the job records no log identity")) << old.err;

    Outcome refused = Qvprog("job new-log " + job);
    EXPECT_EQ(1, refused.code);
    EXPECT_NE(std::string::npos, refused.err.find("a new log is not made over it")) << refused.err;
    Outcome adopted = Qvprog("job adopt-log " + job);
    ASSERT_EQ(0, adopted.code) << adopted.err;
    EXPECT_EQ(tied, ReadWholeFile(job)) << "adoption changed more than the identity";
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    EXPECT_EQ((std::vector<std::uint64_t>{41, 42}), NumbersIn(logFile));

    ASSERT_EQ(0, unlink(logFile.c_str()));
    Outcome made = Qvprog("job new-log " + job);
    ASSERT_EQ(0, made.code) << made.err;
    EXPECT_NE(std::string::npos, made.out.find("serial counter \"boot\" starts again at 41"))
        << made.out;
    EXPECT_EQ(std::string::npos, ReadWholeFile(job).find(tied.substr(at, 41)));
    ASSERT_EQ(0, Qvprog("run -q " + job + " -p " + port).code);
    EXPECT_EQ(std::vector<std::uint64_t>{41}, NumbersIn(logFile));
}

TEST_F(QvprogJobs, AChipThatFailsVerifySpoilsItsNumber) {
    NewJob();
    std::string dump = dir + "/v.chip";
    std::string port = Programmer(dump, {"--error", "PG=12,00100,5A,00@1"});
    Outcome bad = Qvprog("run " + job + " -p " + port);
    EXPECT_EQ(3, bad.code) << bad.out << bad.err;
    EXPECT_NE(std::string::npos, bad.out.find("Verify Error")) << bad.out;
    Outcome good = Qvprog("run " + job + " -p " + port);
    EXPECT_EQ(0, good.code) << good.out << good.err;
    EXPECT_TRUE(SameChip(WithSerial(42), dump));
    std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(2u, serials.size());
    EXPECT_EQ(41u, serials[0].number);
    EXPECT_EQ(SerialState::Spoiled, serials[0].state);
    EXPECT_EQ(42u, serials[1].number);
    EXPECT_EQ(SerialState::Used, serials[1].state);
    std::vector<ChipRecord> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(3, records[0].exitCode);
    EXPECT_EQ("erase=ok program=failed", records[0].steps);
    EXPECT_EQ(41u, records[0].serial.value_or(0));
}

TEST_F(QvprogJobs, ProgramEraseErasesAnEepromAndRefusesAnEprom) {
    std::string dump = dir + "/e.chip";
    std::string port = Programmer(dump);
    ASSERT_EQ(0, Qvprog("program -q -p " + port + " -d MBM28C64 " + data).code);
    // A written chip fails the blank check of a second program; erased first, it takes the data.
    std::string other = dir + "/other.bin";
    WriteWholeFile(other, Image(2));
    EXPECT_EQ(3, Qvprog("program -q -p " + port + " -d MBM28C64 " + other).code);
    Outcome erased = Qvprog("program --erase -p " + port + " -d MBM28C64 " + other);
    EXPECT_EQ(0, erased.code) << erased.out << erased.err;
    EXPECT_TRUE(SameChip(Image(2), dump));
    std::string log = sims.back()->ReadLog();
    EXPECT_LT(log.rfind("CMD ER"), log.rfind("CMD PG")) << log;

    std::string eprom = Programmer(dir + "/p.chip");
    Outcome refused = Qvprog("program --erase -p " + eprom + " -d 27C256 " + data);
    EXPECT_EQ(1, refused.code) << refused.out << refused.err;
    EXPECT_NE(std::string::npos, refused.out.find("Erase EPROM By The Ultraviolet Rays."))
        << refused.out;
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD PG"));
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD ER"));
}

const std::string Prompt = "press Enter, or q and Enter to stop";
const auto Deadline = std::chrono::seconds(20);

TEST_F(QvprogJobs, RepeatAsksForEachChipAndCounts) {
    NewJob();
    std::string port = Programmer(dir + "/r.chip", {"--error", "PG=12,00100,5A,00@2"});
    Terminal t("run " + job + " --repeat -p " + port);
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Chips so far: 0 good, 1 failed")) << t.Seen();
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(Prompt, 2, Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Chips so far: 0 good, 2 failed")) << t.Seen();
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(Prompt, 3, Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("Chips so far: 1 good, 2 failed")) << t.Seen();
    t.Type("q\n");
    EXPECT_EQ(3, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("3 chips, 1 good, 2 failed")) << t.Seen();
    std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(3u, serials.size());
    EXPECT_EQ(SerialState::Spoiled, serials[1].state);
    EXPECT_EQ(SerialState::Used, serials[2].state);
}

// A gang member stopped for silence is recorded: as a link fault with its number spoiled when it
// had taken one (and so touched its chip), as a refusal when it stopped before that.
TEST_F(QvprogJobs, AStalledGangMemberIsRecordedAndItsNumberSpoiled) {
    NewJob();
    const struct {
        const char *when;
        const char *silentAfter;
        const char *steps;
        bool numbered;
    } cases[] = {
        // Silent from the program command on: the member waits there in a long reply.
        {"in the program command", "6", "erase=stopped program=stopped", true},
        // Silent from the start: the member never got as far as its number.
        {"before its number", "0", "erase=not-run program=not-run", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        std::string good = Programmer(dir + "/g.chip");
        std::string silent = Programmer(dir + "/s.chip", {"--silent-after", c.silentAfter});
        const std::size_t before = Records().size();
        Outcome run = Qvprog("run --reply-timeout 600 --stall-limit 3 " + job + " -p " + good +
                                 " -p " + silent,
                             120);
        EXPECT_EQ(5, run.code) << run.out << run.err;
        std::vector<ChipRecord> records = Records();
        ASSERT_EQ(before + 2, records.size()) << "the stopped member's chip has no record";
        const ChipRecord &stopped =
            records[before].port == silent ? records[before] : records[before + 1];
        EXPECT_EQ(silent, stopped.port);
        EXPECT_EQ(4, stopped.exitCode);
        EXPECT_EQ(c.steps, stopped.steps);
        EXPECT_EQ(c.numbered, stopped.serial.has_value());
        // Spoiled are exactly the numbers of the stopped members' chips; every number has its
        // record.
        for (const SerialEntry &e : Serials()) {
            auto chip = std::find_if(records.begin(), records.end(),
                                     [&](const ChipRecord &r) { return r.serial == e.number; });
            ASSERT_NE(records.end(), chip) << e.number;
            EXPECT_EQ(chip->exitCode == 4 ? SerialState::Spoiled : SerialState::Used, e.state)
                << e.number;
        }
    }
}

// A stopped member's link fault that the log does not take waits in the journal with its number
// still taken, and goes in, the number spoiled with it, when the next run finds the log writable.
TEST_F(QvprogJobs, AStalledMembersRecordTheLogRefusesWaitsInTheJournal) {
    NewJob();
    sqlite3 *db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(logFile.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "CREATE TRIGGER full BEFORE INSERT ON qv_chips WHEN"
                                      " NEW.steps LIKE '%stopped%' BEGIN SELECT"
                                      " RAISE(ABORT, 'the disk is full'); END",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(db);
    std::string good = Programmer(dir + "/g.chip");
    std::string silent = Programmer(dir + "/s.chip", {"--silent-after", "6"});
    Outcome run = Qvprog(
        "run --reply-timeout 600 --stall-limit 3 " + job + " -p " + good + " -p " + silent, 120);
    EXPECT_EQ(5, run.code) << run.out << run.err;
    const std::string journal = dir + "/boot.qvjournal";
    EXPECT_NE(std::string::npos, run.err.find("the disk is full")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("kept in " + journal)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("1 chip waits in " + journal)) << run.err;
    ASSERT_EQ(1u, Records().size());
    std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(2u, serials.size());
    const std::uint64_t stalled =
        serials[0].state == SerialState::Taken ? serials[0].number : serials[1].number;
    EXPECT_EQ(1, std::count_if(serials.begin(), serials.end(),
                               [](const SerialEntry &e) { return e.state == SerialState::Taken; }));

    ASSERT_EQ(SQLITE_OK, sqlite3_open(logFile.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "DROP TRIGGER full", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    Outcome next = Qvprog("run -q " + job + " -p " + Programmer(dir + "/n.chip"));
    EXPECT_EQ(0, next.code) << next.out << next.err;
    EXPECT_NE(std::string::npos, next.err.find("1 chip kept in " + journal)) << next.err;
    std::vector<ChipRecord> records = Records();
    ASSERT_EQ(3u, records.size());
    auto kept = std::find_if(records.begin(), records.end(),
                             [&](const ChipRecord &r) { return r.serial == stalled; });
    ASSERT_NE(records.end(), kept);
    EXPECT_EQ(4, kept->exitCode);
    EXPECT_EQ("erase=stopped program=stopped", kept->steps);
    for (const SerialEntry &e : Serials())
        EXPECT_EQ(e.number == stalled ? SerialState::Spoiled : SerialState::Used, e.state)
            << e.number;
    struct stat info {};
    EXPECT_NE(0, stat(journal.c_str(), &info)) << "the journal is empty and gone";
}

// One Enter is one more chip, whatever line end the operator's side sends; a CR LF is not two.
TEST_F(QvprogJobs, ALineEndIsOneAnswerAtTheNextChipQuestion) {
    NewJob();
    const std::string dump = dir + "/e.chip";
    std::string port = Programmer(dump);
    const std::string errPath = dir + "/answers.err";
    for (const char *answers : {"\\r\\nq\\r\\n", "\\rq\\r", "\\nq\\n"}) {
        SCOPED_TRACE(answers);
        const int before = static_cast<int>(Records().size());
        const std::string command = std::string("printf '") + answers + "' | timeout -s KILL 60 " +
                                    QVPROG_PATH + " run --repeat -q " + job + " -p " + port +
                                    " >/dev/null 2>" + errPath;
        EXPECT_EQ(0, std::system(command.c_str()));
        const std::string err = ReadWholeFile(errPath);
        EXPECT_NE(std::string::npos, err.find("2 chips, 2 good, 0 failed")) << err;
        EXPECT_EQ(before + 2, static_cast<int>(Records().size()));
    }
    EXPECT_EQ(6u, Serials().size());
}

// A job that writes from 0x100 blank-checks every chip from there: the second chip's check is
// the first one's, not what the first chip's write left behind.
TEST_F(QvprogJobs, EveryChipIsBlankCheckedFromTheJobsStart) {
    NewJob("-s 100 -b 100 --blank-check");
    const std::string dump = dir + "/b.chip";
    std::string port = Programmer(dump);
    Terminal t("run " + job + " --repeat -p " + port);
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(Prompt, 2, Deadline)) << t.Seen();
    t.Type("q\n");
    EXPECT_EQ(0, t.Wait(Deadline)) << t.Seen();
    std::vector<std::string> checks;
    std::istringstream wire(ReadWholeFile(dump + ".wire"));
    for (std::string line; std::getline(wire, line);)
        if (line.find("CMD BL") != std::string::npos)
            checks.push_back(line.substr(line.find("CMD BL")));
    ASSERT_EQ(2u, checks.size()) << ReadWholeFile(dump + ".wire");
    for (const std::string &check : checks)
        EXPECT_EQ(0u, check.find("CMD BL100,1FFF")) << check;
}

// A 16-bit device's job names its byte order, and every chip gets its words that way, as the
// program that saved the job would have written them.
TEST_F(QvprogJobs, AWordDeviceJobGivesEveryChipItsByteOrder) {
    std::string swapped = Image(1).substr(0, 0x200);
    for (std::size_t i = 0; i < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    const struct {
        const char *option;
        const char *key;
        bool swaps; // the chip, low byte first, holds the image's pairs swapped
    } cases[] = {
        {"", "ByteOrder=evenlow", false},
        {" --byte-order evenhigh", "ByteOrder=evenhigh", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        Outcome made = Qvprog("job new " + job + " --force --model 33 -d HN27C4096 -e FF --file " +
                              data + c.option);
        ASSERT_EQ(0, made.code) << made.err;
        EXPECT_NE(std::string::npos, ReadWholeFile(job).find(c.key)) << ReadWholeFile(job);
        Outcome shown = Qvprog("job show " + job);
        EXPECT_NE(std::string::npos, shown.out.find(std::string("Order:    ") + (c.key + 10)))
            << shown.out;
        const std::string dump = dir + "/w" + (c.swaps ? "h" : "l") + ".chip";
        // The programmer starts out remembering the other order.
        std::string port = Programmer(dump, {"--device", "A3,HITACHI,HN27C4096"});
        Outcome run = Qvprog("run " + job + " -q -p " + port);
        ASSERT_EQ(0, run.code) << run.out << run.err;
        const std::string chip = ReadWholeFile(dump).substr(0, 0x200);
        EXPECT_TRUE(chip == (c.swaps ? swapped : Image(1).substr(0, 0x200)));
    }
    Outcome bytes = Qvprog("job new " + dir + "/b.qvjob --model 33 -d Am27C256 --file " + data +
                           " --byte-order evenhigh");
    EXPECT_EQ(2, bytes.code);
    EXPECT_NE(std::string::npos, bytes.err.find("ByteOrder= is for 16-bit devices")) << bytes.err;
}

// The counter passing its field is seen before the next chip: the run stops with no number
// taken for nothing; a first number that never fits is refused by job show and before any port.
TEST_F(QvprogJobs, ANumberThatNoLongerFitsStopsTheRun) {
    Outcome made = Qvprog("job new " + job + " --model 33 -d MBM28C64 --file " + data +
                          " --serial-at 10 --serial-length 1 --serial-encoding decimal "
                          "--serial-first 9");
    ASSERT_EQ(0, made.code) << made.err;
    std::string dump = dir + "/n.chip";
    std::string port = Programmer(dump);
    Terminal t("run " + job + " --repeat -p " + port);
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    t.Type("\n");
    EXPECT_EQ(1, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("stopped before the next chip: the last number of "
                                               "this round: serial number 10 does not fit in 1 "
                                               "byte"))
        << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("1 chip, 1 good, 0 failed")) << t.Seen();
    EXPECT_EQ(std::string::npos, t.Seen().find("refused")) << t.Seen();
    std::string want = Image(1);
    want[0x10] = '9';
    EXPECT_TRUE(SameChip(want, dump));
    std::vector<SerialEntry> serials = Serials();
    ASSERT_EQ(1u, serials.size());
    EXPECT_EQ(SerialState::Used, serials[0].state);
    // A gang of two would hand out 10 as its second number: refused before either port.
    const std::string wire = ReadWholeFile(dump + ".wire");
    Outcome shown = Qvprog("job show " + job);
    EXPECT_EQ(1, shown.code);
    EXPECT_NE(std::string::npos, shown.out.find("Problem:  the last number of this round"))
        << shown.out;
    EXPECT_EQ(wire, ReadWholeFile(dump + ".wire"));
}

// What the job and its log say already, before any programmer: the numbers fit, a UV EPROM is
// not erased by the programmer, the log can be written.
TEST_F(QvprogJobs, WhatFailsWithoutAProgrammerIsRefusedBeforeAnyPort) {
    std::string port = Programmer(dir + "/p.chip");
    const struct {
        const char *what;
        std::string options;
        const char *says;
    } cases[] = {
        {"first number too large",
         "-d MBM28C64 --serial-at 10 --serial-length 2 "
         "--serial-encoding decimal --serial-first 100",
         "the first number: serial number 100 does not fit in 2 bytes"},
        {"erase on a UV EPROM", "-d 27C64 --erase", "is a UV EPROM: it is erased by ultraviolet"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(logFile.c_str());
        Outcome made =
            Qvprog("job new " + job + " --force --model 33 --file " + data + " " + c.options);
        ASSERT_EQ(0, made.code) << made.err;
        Outcome shown = Qvprog("job show " + job);
        EXPECT_EQ(1, shown.code);
        EXPECT_NE(std::string::npos, shown.out.find(c.says)) << shown.out;
        Outcome run = Qvprog("run " + job + " -p " + port + " -p " + port + "x");
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.err.find(c.says)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("Nothing was sent to any programmer")) << run.err;
    }
    // A log that can no longer be written (as a read-only medium refuses every change; a trigger
    // stands in for it, since root writes to read-only files).
    unlink(logFile.c_str());
    NewJob("--force");
    sqlite3 *db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(logFile.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "CREATE TRIGGER frozen BEFORE UPDATE ON qv_meta BEGIN SELECT"
                                      " RAISE(ABORT, 'the medium is read-only'); END",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(db);
    Outcome run = Qvprog("run " + job + " -p " + port);
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.err.find("the medium is read-only")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Nothing was sent to any programmer")) << run.err;
    EXPECT_TRUE(Serials().empty());
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD")) << sims.back()->ReadLog();
}

TEST_F(QvprogJobs, CtrlCAtThePromptStopsCleanly) {
    NewJob();
    std::string port = Programmer(dir + "/c.chip");
    Terminal t("run " + job + " --repeat -p " + port);
    ASSERT_TRUE(t.WaitFor(Prompt, 1, Deadline)) << t.Seen();
    t.Type("\x03");
    EXPECT_EQ(0, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("1 chip, 1 good, 0 failed")) << t.Seen();
    EXPECT_EQ(1u, Records().size());
}

TEST_F(QvprogJobs, CtrlCDuringAWriteFinishesThatChip) {
    NewJob();
    std::string dump = dir + "/w.chip";
    // The programmer takes a while over each long command, so Ctrl-C lands inside the chip's run.
    std::string port = Programmer(dump, {"--busy", "400"});
    Terminal t("run " + job + " --repeat -p " + port);
    ASSERT_TRUE(sims.back()->WaitForLog("CMD PG", Deadline));
    t.Type("\x03");
    EXPECT_EQ(0, t.Wait(Deadline)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("stopping after this chip")) << t.Seen();
    EXPECT_EQ(std::string::npos, t.Seen().find(Prompt)) << t.Seen();
    EXPECT_NE(std::string::npos, t.Seen().find("1 chip, 1 good, 0 failed")) << t.Seen();
    EXPECT_TRUE(SameChip(WithSerial(41), dump));
    std::vector<ChipRecord> records = Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(0, records[0].exitCode);
    EXPECT_EQ("erase=ok program=ok", records[0].steps);
}
// A job whose data file, or a job path itself, is no regular file is refused before anything else
// is done, with what stands there; nothing waits and nothing reads without end.
TEST_F(QvprogJobs, NoRegularFileAsJobOrDataIsRefusedAtOnce) {
    NewJob();
    const std::string text = ReadWholeFile(job);
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop-b", (dir + "/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir + "/loop-b").c_str()), 0);
    struct Case {
        std::string file, message;
    };
    const Case cases[] = {
        {"/dev/zero", "the data file '/dev/zero' is a device, not a data file"},
        {"pipe", "is a FIFO, not a data file"},
        {".", "is a directory, not a data file"},
        {"loop-a", "is a loop of symbolic links, not a data file"},
    };
    for (const Case &c : cases) {
        std::string changed = text;
        changed.replace(changed.find("File=boot.bin"), 13, "File=" + c.file);
        WriteWholeFile(dir + "/other.qvjob", changed);
        Outcome shown = Qvprog("job show " + dir + "/other.qvjob", 10);
        EXPECT_EQ(shown.code, 2) << c.file << "\n" << shown.err;
        EXPECT_NE(shown.err.find(c.message), std::string::npos) << c.file << "\n" << shown.err;
    }
    for (const std::string &path : {std::string("/dev/zero"), fifo, dir}) {
        Outcome shown = Qvprog("job show " + path, 10);
        EXPECT_EQ(shown.code, 1) << path << "\n" << shown.err;
        EXPECT_NE(shown.err.find("cannot read the job file '" + path + "': it is"),
                  std::string::npos)
            << shown.err;
    }
}

// job new writes the job beside its place under a new name: a link planted where the old fixed
// name was is not followed, and a job kept private stays so.
TEST_F(QvprogJobs, JobNewWritesNothingThroughALinkAndKeepsTheMode) {
    const std::string victim = dir + "/victim";
    WriteWholeFile(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), (job + ".part").c_str()), 0);
    WriteWholeFile(job, "old");
    ASSERT_EQ(chmod(job.c_str(), 0600), 0);
    NewJob("--force");
    EXPECT_EQ(ReadWholeFile(victim), "keep me");
    EXPECT_NE(ReadWholeFile(job).find("[Job]"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(job.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}
// A job without SHA256= (as older jobs were written) is refused before any port with how to mend
// it; job seal adds the digest, keeps every other line, and the job then runs. A data file that
// no longer gives the job's CRC-32 is never sealed.
TEST_F(QvprogJobs, AJobWithoutTheDigestIsRefusedUntilSealed) {
    NewJob();
    std::string text = ReadWholeFile(job);
    const std::size_t at = text.find("SHA256=");
    const std::string shaLine = text.substr(at, 72);
    text.erase(at, 72);
    text.insert(text.find("[Job]"), "; made before SHA-256 was needed\r\n");
    WriteWholeFile(job, text);

    std::string port = Programmer(dir + "/seal.chip");
    Outcome run = Qvprog("run " + job + " -p " + port, 60);
    EXPECT_EQ(1, run.code) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.err.find("The job gives no SHA-256 of the image")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("qvprog job seal JOB")) << run.err;
    EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find("CMD")) << sims.back()->ReadLog();
    EXPECT_EQ(1, Qvprog("job show " + job).code);

    // A changed data file: nothing is sealed.
    std::string changed = Image(1);
    changed[0x100] ^= 0x01;
    WriteWholeFile(data, changed);
    Outcome refused = Qvprog("job seal " + job);
    EXPECT_EQ(1, refused.code) << refused.err;
    EXPECT_NE(std::string::npos, refused.err.find("CRC-32 of the image 0000-1FFF is "));
    EXPECT_EQ(text, ReadWholeFile(job));

    WriteWholeFile(data, Image(1));
    Outcome sealed = Qvprog("job seal " + job);
    ASSERT_EQ(0, sealed.code) << sealed.err;
    std::string expected = text;
    const std::size_t file = expected.find("File=boot.bin\n");
    expected.insert(file + 14, shaLine);
    EXPECT_EQ(expected, ReadWholeFile(job));
    EXPECT_EQ(0, Qvprog("job show " + job).code);
    Outcome again = Qvprog("job seal " + job);
    EXPECT_EQ(0, again.code);
    EXPECT_NE(std::string::npos, again.out.find("already")) << again.out;
    EXPECT_EQ(expected, ReadWholeFile(job));
}
// A job's name and its data file's name come from whoever wrote the job: job show prints their
// control characters as escapes, in its report and in its errors.
TEST_F(QvprogJobs, JobShowPrintsNoControlCharacters) {
    NewJob();
    std::string text = ReadWholeFile(job);
    text.replace(text.find("Name=boot"), 9, "Name=bo\x1b]0;x\x07ot");
    WriteWholeFile(job, text);
    Outcome shown = Qvprog("job show " + job, 30);
    EXPECT_EQ(0, shown.code) << shown.err;
    EXPECT_EQ(std::string::npos, shown.out.find('\x1b')) << shown.out;
    EXPECT_EQ(std::string::npos, shown.out.find('\x07')) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find("Job:      bo\\x1b]0;x\\x07ot")) << shown.out;

    text.replace(text.find("File=boot.bin"), 13, "File=bo\x1b[2Jot.bin");
    WriteWholeFile(job, text);
    Outcome missing = Qvprog("job show " + job, 30);
    EXPECT_EQ(1, missing.code) << missing.err;
    EXPECT_EQ(std::string::npos, missing.err.find('\x1b')) << missing.err;
    EXPECT_NE(std::string::npos, missing.err.find("bo\\x1b[2Jot.bin' does not exist"))
        << missing.err;
}
// A log whose latest record lies well ahead of this station's clock is said once; the chip is
// still programmed and recorded.
TEST_F(QvprogJobs, AClockFarFromTheLogsIsWarned) {
    NewJob();
    {
        std::string error;
        std::unique_ptr<ProductionLog> log = OpenProductionLog(logFile, error);
        ASSERT_TRUE(log) << error;
        ChipRecord ahead;
        ahead.time = "2099-01-01T00:00:00Z";
        ahead.job = "other";
        ASSERT_TRUE(log->Append(ahead, error)) << error;
    }
    const std::string dump = dir + "/clock.chip";
    Outcome run = Qvprog("run " + job + " -p " + Programmer(dump), 60);
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("qvprog run: warning: the log's latest record (2099-01-01T00:00:00Z) "
                           "is "))
        << run.err;
    EXPECT_TRUE(SameChip(WithSerial(41), dump));
    EXPECT_EQ(1u, Records().size());
}
} // namespace
