// The journal beside a job: chips the log did not take are kept, written once the log answers
// (each exactly once, also after a write that failed half-way), in order, and never lost to a
// crash's cut-off line or to several processes writing at once. And what an SQLite log does when it
// cannot be written: a file kept locked, or removed or replaced under it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "log_test_support.h"
#include "logbook/log_journal.h"

namespace {

using logtest::Slurp;

// A real SQLite log that can be made to fail: all of it (`down`), or every write of a record
// after `appendsLeft` more have succeeded (a record settled with its number fails as a whole).
class FlakyLog final : public ProductionLog {
public:
    explicit FlakyLog(std::unique_ptr<ProductionLog> log) : log_(std::move(log)) {}
    bool down = false;
    int appendsLeft = -1;
    int appendsTried = 0;

    bool TakeSerial(const std::string &c, std::uint64_t f, std::uint64_t s, std::uint64_t &n,
                    std::string &e) override {
        return Up(e) && log_->TakeSerial(c, f, s, n, e);
    }
    bool SettleSerial(const std::string &c, std::uint64_t n, SerialOutcome o,
                      std::string &e) override {
        return Up(e) && log_->SettleSerial(c, n, o, e);
    }
    bool Append(const ChipRecord &r, std::string &e) override {
        return RecordTaken(e) && Up(e) && log_->Append(r, e);
    }
    bool SettleWithRecord(const std::string &c, std::uint64_t n, SerialOutcome o,
                          const ChipRecord &r, std::string &e) override {
        return RecordTaken(e) && Up(e) && log_->SettleWithRecord(c, n, o, r, e);
    }
    bool Records(const std::string &j, const std::string &s, std::vector<ChipRecord> &o,
                 std::string &e) override {
        return Up(e) && log_->Records(j, s, o, e);
    }
    bool Serials(const std::string &c, std::vector<SerialEntry> &o, std::string &e) override {
        return Up(e) && log_->Serials(c, o, e);
    }
    std::string Shown() const override { return log_->Shown(); }
    bool LogClock(std::string &iso, bool &isNow, std::string &e) override {
        return log_->LogClock(iso, isNow, e);
    }
    bool CheckWritable(std::string &e) override { return Up(e) && log_->CheckWritable(e); }
    bool OtherTables(std::vector<std::string> &names, std::string &e) override {
        return Up(e) && log_->OtherTables(names, e);
    }
    bool Identity(LogIdentity &out, std::string &e) override {
        return Up(e) && log_->Identity(out, e);
    }
    bool Adopt(LogIdentity &out, std::string &e) override { return Up(e) && log_->Adopt(out, e); }

private:
    bool RecordTaken(std::string &error) {
        ++appendsTried;
        if (appendsLeft == 0) {
            error = "the record cannot be written: disk full";
            return false;
        }
        if (appendsLeft > 0) {
            --appendsLeft;
        }
        return true;
    }
    bool Up(std::string &error) {
        if (down) {
            error = "the server did not answer within 30 s";
        }
        return !down;
    }
    std::unique_ptr<ProductionLog> log_;
};

class LogJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = logtest::ScratchDir();
        journal_ = JournalPath(dir_ + "/boot.qvjob");
        std::string error;
        auto opened = OpenProductionLog(dir_ + "/boot.qvlog", error);
        ASSERT_NE(opened, nullptr) << error;
        log_ = std::make_unique<FlakyLog>(std::move(opened));
    }

    DoneChip Chip(std::optional<std::uint64_t> serial, int exitCode, const std::string &port) {
        DoneChip chip;
        chip.log = log_->Shown();
        chip.counter = serial ? "boot" : "";
        chip.outcome = exitCode == 0 ? SerialOutcome::Used : SerialOutcome::Spoiled;
        ChipRecord &r = chip.record;
        r.time = "2027-01-04T10:00:0" + std::to_string(next_++) + "Z";
        r.station = "bench\t2";
        r.job = "boot";
        r.port = port;
        r.model = "Quorvel-33";
        r.device = "MBM28C64";
        r.dataFile = "boot\\new\nline.hex";
        r.serial = serial;
        r.steps = exitCode == 0 ? "erase=ok program=ok" : "erase=ok program=failed";
        r.bytes = 8192;
        r.seconds = 3.25;
        r.exitCode = exitCode;
        return chip;
    }

    std::uint64_t Take() {
        std::uint64_t n = 0;
        std::string error;
        EXPECT_TRUE(log_->TakeSerial("boot", 1, 1, n, error)) << error;
        return n;
    }

    std::vector<ChipRecord> Records() {
        std::vector<ChipRecord> out;
        std::string error;
        EXPECT_TRUE(log_->Records("boot", "", out, error)) << error;
        return out;
    }

    std::size_t Waiting() {
        std::vector<DoneChip> chips;
        std::size_t unreadable = 0;
        std::string error;
        EXPECT_TRUE(ReadJournal(journal_, chips, unreadable, error)) << error;
        return chips.size();
    }

    std::string dir_, journal_;
    std::unique_ptr<FlakyLog> log_;
    int next_ = 0;
};

TEST_F(LogJournalTest, ChipsKeptWhileTheLogIsDownAreWrittenWhenItAnswers) {
    const std::uint64_t first = Take();
    log_->down = true;
    std::string error;
    const DoneChip chips[] = {Chip(first, 0, "/dev/ttyUSB0"),
                              Chip(std::nullopt, 0, "/dev/ttyUSB1")};
    for (const DoneChip &chip : chips) {
        EXPECT_FALSE(WriteDoneChip(*log_, chip, error));
        ASSERT_TRUE(KeepInJournal(journal_, chip, error)) << error;
    }
    std::vector<DoneChip> waiting;
    std::size_t unreadable = 0;
    ASSERT_TRUE(ReadJournal(journal_, waiting, unreadable, error)) << error;
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(unreadable, 0u);
    // Every field survives the journal's escaping.
    EXPECT_EQ(waiting[0].record.station, "bench\t2");
    EXPECT_EQ(waiting[0].record.dataFile, "boot\\new\nline.hex");
    EXPECT_EQ(waiting[0].record.serial, first);
    EXPECT_FALSE(waiting[1].record.serial);

    std::size_t written = 0;
    EXPECT_FALSE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Waiting(), 2u);

    log_->down = false;
    ASSERT_TRUE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error)) << error;
    EXPECT_EQ(written, 2u);
    EXPECT_NE(access(journal_.c_str(), F_OK), 0) << "an empty journal is removed";
    const std::vector<ChipRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(records[1].port, "/dev/ttyUSB1");
    std::vector<SerialEntry> serials;
    ASSERT_TRUE(log_->Serials("boot", serials, error)) << error;
    ASSERT_EQ(serials.size(), 1u);
    EXPECT_EQ(serials[0].state, SerialState::Used);
}

TEST_F(LogJournalTest, AChipWrittenHalfWayOrTwiceEndsInTheLogOnce) {
    const DoneChip chip = Chip(Take(), 0, "/dev/ttyUSB0");
    std::string error;
    // The record refused: its number is not settled either, and the journal's try writes both.
    log_->appendsLeft = 0;
    EXPECT_FALSE(WriteDoneChip(*log_, chip, error));
    std::vector<SerialEntry> serials;
    ASSERT_TRUE(log_->Serials("boot", serials, error)) << error;
    ASSERT_EQ(serials.size(), 1u);
    EXPECT_EQ(serials[0].state, SerialState::Taken);
    EXPECT_TRUE(Records().empty());
    log_->appendsLeft = -1;
    ASSERT_TRUE(WriteKeptChip(*log_, chip, error)) << error;
    // And a write whose answer was lost, tried again, leaves one record.
    ASSERT_TRUE(WriteKeptChip(*log_, chip, error)) << error;
    EXPECT_EQ(Records().size(), 1u);
    ASSERT_TRUE(log_->Serials("boot", serials, error)) << error;
    EXPECT_EQ(serials[0].state, SerialState::Used);
    // A number an older qvprog settled before its record, which it never wrote: the journal's try
    // writes the record and settles nothing again.
    const DoneChip older = Chip(Take(), 3, "/dev/ttyUSB1");
    ASSERT_TRUE(log_->SettleSerial("boot", *older.record.serial, SerialOutcome::Spoiled, error))
        << error;
    ASSERT_TRUE(WriteKeptChip(*log_, older, error)) << error;
    EXPECT_EQ(Records().size(), 2u);
    // A chip of the same second on the same port that differs only in its seconds is another.
    DoneChip next = Chip(std::nullopt, 0, "/dev/ttyUSB0");
    next.record.time = chip.record.time;
    next.record.seconds = chip.record.seconds + 0.001;
    ASSERT_TRUE(WriteKeptChip(*log_, next, error)) << error;
    EXPECT_EQ(Records().size(), 3u);

    // A number settled the other way is no chip of this journal's: refused, not overwritten.
    DoneChip other = chip;
    other.outcome = SerialOutcome::Spoiled;
    other.record.time = "2027-01-04T11:00:00Z";
    EXPECT_FALSE(WriteKeptChip(*log_, other, error));
    EXPECT_NE(error.find("already used"), std::string::npos) << error;
}

TEST_F(LogJournalTest, AnotherLogsChipsAndThoseAfterARefusalStayInOrder) {
    std::string error;
    DoneChip elsewhere = Chip(std::nullopt, 0, "/dev/ttyS9");
    elsewhere.log = "postgresql://line@db/other";
    const DoneChip mine[] = {Chip(std::nullopt, 0, "/dev/ttyUSB0"),
                             Chip(std::nullopt, 3, "/dev/ttyUSB1"),
                             Chip(std::nullopt, 0, "/dev/ttyUSB2")};
    ASSERT_TRUE(KeepInJournal(journal_, mine[0], error)) << error;
    ASSERT_TRUE(KeepInJournal(journal_, elsewhere, error)) << error;
    ASSERT_TRUE(KeepInJournal(journal_, mine[1], error)) << error;
    ASSERT_TRUE(KeepInJournal(journal_, mine[2], error)) << error;
    struct stat before {};
    ASSERT_EQ(stat(journal_.c_str(), &before), 0);
    ASSERT_EQ(chmod(journal_.c_str(), 0640), 0);

    log_->appendsLeft = 1; // the first goes in, the second is refused
    std::size_t written = 0;
    EXPECT_FALSE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error));
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(log_->appendsTried, 2) << "nothing after a refusal is tried";
    std::vector<DoneChip> left;
    std::size_t unreadable = 0;
    ASSERT_TRUE(ReadJournal(journal_, left, unreadable, error)) << error;
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].record.port, "/dev/ttyS9");
    EXPECT_EQ(left[1].record.port, "/dev/ttyUSB1");
    EXPECT_EQ(left[2].record.port, "/dev/ttyUSB2");
    struct stat after {};
    ASSERT_EQ(stat(journal_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u) << "the rewritten journal keeps its mode";

    log_->appendsLeft = -1;
    ASSERT_TRUE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error)) << error;
    EXPECT_EQ(written, 2u);
    ASSERT_TRUE(ReadJournal(journal_, left, unreadable, error)) << error;
    ASSERT_EQ(left.size(), 1u) << "the other log's chip waits for its own log";
    EXPECT_EQ(left[0].log, "postgresql://line@db/other");
    EXPECT_EQ(Records().size(), 3u);
}

TEST_F(LogJournalTest, ALineCutOffByACrashIsNoChipAndTakesNoneWithIt) {
    std::string error;
    ASSERT_TRUE(KeepInJournal(journal_, Chip(std::nullopt, 0, "/dev/ttyUSB0"), error)) << error;
    {
        std::ofstream cut(journal_, std::ios::app | std::ios::binary);
        cut << "chip1\tboot.qvlog\t\tused\t2027-01-04T";
    }
    ASSERT_TRUE(KeepInJournal(journal_, Chip(std::nullopt, 0, "/dev/ttyUSB1"), error)) << error;
    std::vector<DoneChip> chips;
    std::size_t unreadable = 0;
    ASSERT_TRUE(ReadJournal(journal_, chips, unreadable, error)) << error;
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[1].record.port, "/dev/ttyUSB1");
    EXPECT_EQ(unreadable, 1u);
    std::size_t written = 0;
    ASSERT_TRUE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error)) << error;
    EXPECT_EQ(written, 2u);
    EXPECT_NE(Slurp(journal_).find("chip1\tboot.qvlog\t\tused"), std::string::npos)
        << "what is no chip is kept for a person to look at";
}

TEST_F(LogJournalTest, ManyWritersAndAWriterToTheLogAtOnceLoseNothing) {
    constexpr int kThreads = 6, kEach = 30;
    std::vector<std::vector<DoneChip>> chips(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            chips[t].push_back(Chip(std::nullopt, 0, "/dev/ttyUSB" + std::to_string(t)));
            chips[t].back().record.time =
                "2027-01-04T10:" + std::to_string(10 + t) + ":" + std::to_string(10 + i) + "Z";
        }
    }
    std::vector<std::thread> writers;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            std::string error;
            for (const DoneChip &chip : chips[t]) {
                EXPECT_TRUE(KeepInJournal(journal_, chip, error)) << error;
            }
            ++done;
        });
    }
    // The journal is rewritten and removed under the writers' feet meanwhile.
    std::string error;
    std::size_t total = 0;
    while (done < kThreads) {
        std::size_t written = 0;
        EXPECT_TRUE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error)) << error;
        total += written;
    }
    for (std::thread &w : writers) {
        w.join();
    }
    std::size_t written = 0;
    ASSERT_TRUE(WriteJournalToLog(journal_, *log_, log_->Shown(), written, error)) << error;
    total += written;
    EXPECT_EQ(total, static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(Records().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(Waiting(), 0u);
}

TEST(LogJournalPathTest, TheJournalLivesBesideTheJob) {
    EXPECT_EQ(JournalPath("/line/jobs/boot.qvjob"), "/line/jobs/boot.qvjournal");
    EXPECT_EQ(JournalPath("/line/v1.2/boot"), "/line/v1.2/boot.qvjournal");
    EXPECT_EQ(JournalPath("boot.qvjob"), "boot.qvjournal");
    EXPECT_EQ(JournalPath("/line/.boot"), "/line/.boot.qvjournal");
}

TEST(SqliteLogTest, ALogFileRemovedOrReplacedMidRunIsSaidNotWrittenIntoTheVoid) {
    const std::string dir = logtest::ScratchDir();
    const std::string path = dir + "/boot.qvlog";
    for (const bool replace : {false, true}) {
        std::string error;
        auto log = OpenProductionLog(path, error);
        ASSERT_NE(log, nullptr) << error;
        std::uint64_t n = 0;
        ASSERT_TRUE(log->TakeSerial("boot", 1, 1, n, error)) << error;
        if (replace) {
            std::ofstream(dir + "/other") << "";
            ASSERT_EQ(rename((dir + "/other").c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(rename(path.c_str(), (dir + "/archived.qvlog").c_str()), 0);
        }
        EXPECT_FALSE(log->SettleSerial("boot", n, SerialOutcome::Used, error));
        EXPECT_NE(error.find("removed or replaced"), std::string::npos) << error;
        ChipRecord record;
        record.job = "boot";
        record.serial = n;
        EXPECT_FALSE(log->SettleWithRecord("boot", n, SerialOutcome::Used, record, error));
        EXPECT_NE(error.find("removed or replaced"), std::string::npos) << error;
        EXPECT_FALSE(log->CheckWritable(error));
        EXPECT_NE(error.find("removed or replaced"), std::string::npos) << error;
        std::vector<ChipRecord> records;
        EXPECT_FALSE(log->Records("boot", "", records, error));
        unlink(path.c_str());
    }
}

} // namespace

namespace {

TEST(SqliteLogTest, AFileAnotherProcessKeepsLockedIsGivenUpWithinTheStationsBound) {
    const std::string dir = logtest::ScratchDir();
    const std::string path = dir + "/boot.qvlog";
    LogAccess access;
    access.callMilliseconds = 400;
    std::string error;
    auto log = OpenProductionLog(path, error, LogOpening::MakeIfMissing, access);
    ASSERT_NE(log, nullptr) << error;
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::uint64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(log->TakeSerial("boot", 1, 1, n, error));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(350)) << error;
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << error;
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(log->TakeSerial("boot", 1, 1, n, error)) << error;
    EXPECT_EQ(n, 1u);
}

} // namespace
