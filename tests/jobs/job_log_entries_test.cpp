// A job's [Log] keys set in its text: the job reads back with them, and nothing else changes.
#include <gtest/gtest.h>

#include "jobs/job_file.h"
#include "jobs/job_log_entries.h"

namespace {
// An identity as the reader accepts it: 32 hexadecimal digits. A shorter one is refused in the
// last test.
const std::string Id = "0123456789abcdef0123456789abcdef";
const std::string Head = "; station 4's job\n[Job]\nName=boot\n";

// A key already in [Log] is rewritten where it stands, and a missing Identity= goes right below
// the header. A missing section is appended after a blank line, with the line ends of the text.
// Without a where, an existing Where= is left alone.
TEST(JobLogEntries, SetsTheKeysAndKeepsEveryOtherLine) {
    const struct {
        std::string text;
        std::optional<std::string> where;
        std::string want;
    } cases[] = {
        {Head, std::nullopt, Head + "\n[Log]\nIdentity=" + Id + "\n"},
        {"[Job]\nName=boot", std::nullopt, "[Job]\nName=boot\n\n[Log]\nIdentity=" + Id + "\n"},
        {Head + "[log]\n; kept\nwhere = a.qvlog\n[Steps]\nErase=yes\n", std::string("b.qvlog"),
         Head + "[log]\nIdentity=" + Id + "\n; kept\nWhere=b.qvlog\n[Steps]\nErase=yes\n"},
        {Head + "[Log]\nIDENTITY=ffffffffffffffffffffffffffffffff\nWhere=a\n", std::nullopt,
         Head + "[Log]\nIdentity=" + Id + "\nWhere=a\n"},
        {"[Job]\r\nName=boot\r\n", std::nullopt,
         "[Job]\r\nName=boot\r\n\r\n[Log]\r\nIdentity=" + Id + "\r\n"},
        // A key of another section with the same name is not the log's.
        {"[Data]\nWhere=x\n", std::nullopt, "[Data]\nWhere=x\n\n[Log]\nIdentity=" + Id + "\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.want, WithLogEntries(c.text, Id, c.where)) << c.text;
    }
}

TEST(JobLogEntries, AJobReadsBackWithTheIdentity) {
    ProductionJob job;
    job.name = "boot";
    job.device = "MBM28C64";
    job.deviceEnd = 0x1FFF;
    job.dataFile = "boot.bin";
    job.sha256 = std::string(64, 'a');
    const std::string text = WithLogEntries(WriteJobText(job), Id, std::string("line.qvlog"));
    JobRead read = ReadJobText(text, "boot.qvjob");
    ASSERT_TRUE(read.errors.empty()) << JobErrorText(read.errors.front());
    EXPECT_EQ(Id, read.job.logId);
    EXPECT_EQ("line.qvlog", read.job.log);
    // The edited text equals what the writer makes of the job read from it, so both place and
    // spell the [Log] keys alike.
    EXPECT_EQ(text, WriteJobText(read.job));

    // WithLogEntries puts in the identity it is given without checking it; the reader is the one
    // that refuses it.
    JobRead bad = ReadJobText(WithLogEntries(WriteJobText(job), "12ab", std::nullopt), "b.qvjob");
    ASSERT_EQ(1u, bad.errors.size());
    EXPECT_NE(std::string::npos, bad.errors[0].text.find("Identity=12ab is not a log's identity"));
}
} // namespace
