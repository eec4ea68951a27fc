// The job file: what the writer writes reads back the same, and every fault is named with its file
// and line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "files/file_formats.h"
#include "files/format_words.h"
#include "jobs/job_checks.h"
#include "jobs/job_file.h"
#include "platform/connection_string.h"

namespace {
// Values are chosen so that a lost or swapped key shows: deviceStart, deviceEnd, bufferStart and
// offset all differ. The steps list gives six values while ExpectSame compares seven step fields,
// so at least one step is left at its own default; the wordsLow job below covers readBack set to
// false.
ProductionJob FullJob() {
    ProductionJob j;
    j.name = "boot-v2";
    j.model = 33;
    j.maker = "AMD";
    j.device = "Am27C256";
    j.deviceStart = 0x10;
    j.deviceEnd = 0x7FFF;
    j.bufferStart = 0x100;
    j.rangeMode = 0;
    j.dataFile = "fw/boot.hex";
    j.format = FormatIntelHex;
    j.offset = 0x2000;
    // The leading zero digit matters. ReadJobText takes CRC32= only as eight hexadecimal digits,
    // so a writer that dropped the zero would write seven, a1b2c3d, and the job would not read
    // back.
    j.crc32 = 0x0a1b2c3d;
    j.sha256 = std::string(64, 'e');
    j.sum16 = 0x01DD;
    j.steps = {true, true, JobWrite::Write, true, true, true};
    // The prefix SN takes two of the six bytes at 7FF0 and leaves four for the number. A prefix
    // that fills the whole length is a fault to the reader, so prefix and length have to be
    // changed together.
    j.serial = SerialRule{0x7FF0, 6, SerialEncoding::Decimal, "SN", 100, 5};
    j.log = "postgresql://line@db/prod";
    return j;
}

// Compares field by field, so that a failure names the field that was lost on the way through the
// text. A field added to the job or its steps is covered by the round trip only once it has a line
// here.
void ExpectSame(const ProductionJob &a, const ProductionJob &b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.maker, b.maker);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.byteOrder, b.byteOrder);
    EXPECT_EQ(a.deviceStart, b.deviceStart);
    EXPECT_EQ(a.deviceEnd, b.deviceEnd);
    EXPECT_EQ(a.bufferStart, b.bufferStart);
    EXPECT_EQ(a.rangeMode, b.rangeMode);
    EXPECT_EQ(a.dataFile, b.dataFile);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.crc32, b.crc32);
    EXPECT_EQ(a.sha256, b.sha256);
    EXPECT_EQ(a.sum16, b.sum16);
    EXPECT_EQ(a.steps.erase, b.steps.erase);
    EXPECT_EQ(a.steps.blankCheck, b.steps.blankCheck);
    EXPECT_EQ(a.steps.write, b.steps.write);
    EXPECT_EQ(a.steps.verify, b.steps.verify);
    EXPECT_EQ(a.steps.checkBeforeWrite, b.steps.checkBeforeWrite);
    EXPECT_EQ(a.steps.listDifferences, b.steps.listDifferences);
    EXPECT_EQ(a.steps.readBack, b.steps.readBack);
    // ASSERT, because the block below dereferences b.serial as soon as a.serial is set. It returns
    // only from this helper, so the caller's loop goes on with its next job.
    ASSERT_EQ(a.serial.has_value(), b.serial.has_value());
    if (a.serial) {
        EXPECT_EQ(a.serial->address, b.serial->address);
        EXPECT_EQ(a.serial->length, b.serial->length);
        EXPECT_EQ(a.serial->encoding, b.serial->encoding);
        EXPECT_EQ(a.serial->prefix, b.serial->prefix);
        EXPECT_EQ(a.serial->first, b.serial->first);
        EXPECT_EQ(a.serial->step, b.serial->step);
    }
    EXPECT_EQ(a.log, b.log);
}

// Each job goes through WriteJobText and ReadJobText and must come back equal. The five jobs cover
// a full one, one with little more than the required keys, one with optional values taken away,
// and a word device in both byte orders.
TEST(JobFile, WrittenJobsReadBackTheSame) {
    ProductionJob minimal;
    minimal.name = "tray";
    minimal.device = "MBM28C64";
    minimal.deviceEnd = 0x1FFF;
    minimal.dataFile = "image.bin";
    // Zero is a checksum like any other value: it has to be written as 00000000 and come back as a
    // set optional, not as a missing one. It is also the only checksum this job has, and a job
    // without CRC32= or SHA256= is a fault.
    minimal.crc32 = 0;
    ProductionJob odd = FullJob();
    odd.rangeMode = 1;
    // The reader trims blanks around a plain value, so the blank at the end of this prefix
    // survives only if the writer protects it, as the quotes read in CommentsAfterAValue do.
    odd.serial->prefix = "A B ";
    odd.serial->encoding = SerialEncoding::Bcd;
    // With the digest and the sum gone, the CRC-32 alone meets the need for a checksum. The two
    // others must come back as empty optionals, not as zero or an empty text.
    odd.sha256.reset();
    odd.sum16.reset();
    odd.model = 11;
    odd.log.clear();
    ProductionJob words = minimal;
    words.device = "MBM29F200B";
    // 1 is evenhigh and 0 is evenlow. The jobs before these leave byteOrder at its default, so the
    // explicit orders and the unset one all pass through the text.
    words.byteOrder = 1;
    ProductionJob wordsLow = words;
    wordsLow.byteOrder = 0;
    // A file without ReadBack= reads as true, so this value survives only if the writer puts the
    // "no" into the text.
    wordsLow.steps.readBack = false;
    for (const ProductionJob &job : {FullJob(), minimal, odd, words, wordsLow}) {
        JobRead read = ReadJobText(WriteJobText(job), "t.qvjob");
        // Read faults are reported without ending the test, so that the comparison below still
        // shows which fields went wrong.
        for (const JobError &e : read.errors)
            ADD_FAILURE() << JobErrorText(e);
        ExpectSame(job, read.job);
    }
}

// Every format of the table is written by its own name and read back as itself; a value that
// names none is written so that reading it fails, never as a guess from the first byte.
TEST(JobFile, EveryFormatByItsOwnName) {
    ProductionJob job = FullJob();
    for (const FileFormatEntry &entry : FileFormats) {
        job.format = entry.id;
        std::string text = WriteJobText(job);
        // The line break on either side makes the whole line match: a format whose name is only
        // the beginning of another one's name would not pass for it.
        EXPECT_NE(text.find(std::string("\nFormat=") + entry.name + "\n"), std::string::npos)
            << text;
        JobRead read = ReadJobText(text, "t.qvjob");
        EXPECT_TRUE(read.errors.empty()) << entry.name;
        EXPECT_EQ(read.job.format, entry.id) << entry.name;
    }
    // "No format" has a word of its own in the file, guess, so the text says openly that the
    // format is left to be found out.
    job.format = NoFileFormat;
    EXPECT_NE(WriteJobText(job).find("\nFormat=guess\n"), std::string::npos);
    // An id past the table has no name. Whatever the writer puts there, the reader must refuse it
    // with exactly one error, and that error lists the names it does take, guess among them.
    job.format = FileFormatCount + 1;
    JobRead read = ReadJobText(WriteJobText(job), "t.qvjob");
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_NE(JobErrorText(read.errors[0]).find(FormatNamesText("guess")), std::string::npos)
        << JobErrorText(read.errors[0]);
}

// Shows what the reader tolerates in a file typed by hand: CR LF line ends, a comment line,
// section names in any case, blanks around key and value, an 0x before an address and capital hex
// digits. Keys left out take their defaults.
TEST(JobFile, ReadsAJobWrittenByHand) {
    const char *text = "; tray of boot chips\r\n"
                       "[job]\r\n  name = boot \r\n"
                       "[Programmer]\r\nModel=22\r\n"
                       "[Device]\r\nName=am27c256\r\n"
                       "[Range]\r\nDeviceEnd=0x7fff\r\n"
                       "[Data]\r\nFile=boot.s19\r\nCRC32=CBF43926\r\n";
    JobRead read = ReadJobText(text, "hand.qvjob");
    ASSERT_TRUE(read.errors.empty()) << JobErrorText(read.errors.front());
    EXPECT_EQ(read.job.name, "boot");
    EXPECT_EQ(read.job.model, 22);
    EXPECT_EQ(read.job.deviceEnd, 0x7FFFu);
    // Without a Format= line the field stays 0, and without a [Steps] section the write step is
    // Program.
    EXPECT_EQ(read.job.format, 0);
    EXPECT_EQ(read.job.crc32, 0xcbf43926u);
    EXPECT_EQ(read.job.steps.write, JobWrite::Program);
    // A job written before the read-back step was known reads the chip back too.
    EXPECT_TRUE(read.job.steps.readBack);
    EXPECT_FALSE(read.job.serial.has_value());
    // The same text with one section appended, so the only difference between the two reads is the
    // explicit ReadBack=no.
    JobRead off = ReadJobText(std::string(text) + "[Steps]\r\nReadBack=no\r\n", "hand.qvjob");
    ASSERT_TRUE(off.errors.empty()) << JobErrorText(off.errors.front());
    EXPECT_FALSE(off.job.steps.readBack);
}

const char *const GoodJob = "[Job]\n"           // 1
                            "Name=t\n"          // 2
                            "[Programmer]\n"    // 3
                            "Model=33\n"        // 4
                            "[Device]\n"        // 5
                            "Name=Am27C256\n"   // 6
                            "[Range]\n"         // 7
                            "DeviceEnd=7FFF\n"  // 8
                            "[Data]\n"          // 9
                            "File=data.bin\n"   // 10
                            "CRC32=00000000\n"; // 11

// One faulty text and the single error it must give. A line of 0 stands for an error that belongs
// to no line, such as a key that is not there at all.
struct BadJob {
    const char *what;
    std::string text;
    int line;
    const char *says;
};

TEST(JobFile, EachFaultIsNamedWithItsLine) {
    const std::string g = GoodJob;
    const BadJob cases[] = {
        {"unknown section", g + "[Extra]\nA=1\n", 12, "unknown section [Extra]"},
        {"unknown key", g + "Colour=blue\n", 12, "unknown key Colour= in [Data]"},
        {"key twice", g + "File=other.bin\n", 12,
         "File= is given twice in [Data] (first on line 10)"},
        {"no Key=Value", g + "just words\n", 12, "'just words' is no Key=Value line"},
        {"key before a section", "Name=x\n" + g, 1, "Name= stands before any section"},
        {"model", "[Job]\nName=t\n[Programmer]\nModel=44\n" + g.substr(g.find("[Device]")), 4,
         "Model=44 is not 11, 22 or 33"},
        {"missing name", g.substr(g.find("[Programmer]")), 0, "[Job] Name= is missing"},
        {"empty file",
         "[Job]\nName=t\n[Programmer]\nModel=33\n[Device]\nName=Am27C256\n[Range]\n"
         "DeviceEnd=7FFF\n[Data]\nFile=\nCRC32=00000000\n",
         10, "[Data] File= is missing"},
        {"address", g + "Offset=12G4\n", 12, "Offset=12G4 is not a hexadecimal address"},
        {"section twice", g + "[Range]\n", 12, "[Range] is given twice (first on line 7)"},
        {"data twice", g + "[Data]\nFile=other.bin\nCRC32=11111111\n", 12,
         "[Data] is given twice (first on line 9)"},
        {"crc length",
         "[Job]\nName=t\n[Programmer]\nModel=33\n[Device]\nName=Am27C256\n[Range]\n"
         "DeviceEnd=7FFF\n[Data]\nFile=data.bin\nCRC32=123\n",
         11, "CRC32=123 is not eight hexadecimal digits"},
        {"sha length", g + "SHA256=abc\n", 12, "SHA256=abc is not 64 hexadecimal digits"},
        {"no checksum",
         "[Job]\nName=t\n[Programmer]\nModel=33\n[Device]\nName=Am27C256\n[Range]\n"
         "DeviceEnd=7FFF\n[Data]\nFile=data.bin\n",
         10, "[Data] expects no checksum: give CRC32= or SHA256="},
        {"write step", g + "[Steps]\nWrite=maybe\n", 13, "Write=maybe is not program, write or no"},
        {"flag", g + "[Steps]\nErase=perhaps\n", 13, "Erase=perhaps is not yes or no"},
        {"byte order",
         std::string(g).replace(g.find("Name=Am27C256\n"), 14, "Name=Am27C256\nByteOrder=high\n"),
         7, "ByteOrder=high is not evenlow or evenhigh"},
        {"encoding", g + "[Serial]\nAddress=10\nEncoding=roman\n", 14,
         "Encoding=roman is not binary-le, binary-be, bcd, decimal or hex"},
        {"serial without address", g + "[Serial]\nLength=2\n", 0, "[Serial] Address= is missing"},
        {"prefix fills length", g + "[Serial]\nAddress=10\nLength=2\nPrefix=SN\n", 13,
         "the serial prefix 'SN' leaves no room for the number in 2 bytes"},
        {"step zero", g + "[Serial]\nAddress=10\nStep=0\n", 13, "the serial step must not be 0"},
    };
    for (const BadJob &c : cases) {
        JobRead read = ReadJobText(c.text, "bad.qvjob");
        if (std::string(c.says).empty()) {
            EXPECT_TRUE(read.errors.empty()) << c.what;
            continue;
        }
        // ASSERT guards the index into errors below and ends the whole test, so cases after a
        // failing one do not run. The message prints the job as the reader understood it.
        ASSERT_EQ(read.errors.size(), 1u) << c.what << ": " << WriteJobText(read.job);
        EXPECT_EQ(read.errors[0].line, c.line) << c.what;
        EXPECT_EQ(read.errors[0].text, c.says) << c.what;
        // The line number appears only when there is one: "bad.qvjob:12: unknown section [Extra]",
        // but "bad.qvjob: [Job] Name= is missing".
        EXPECT_EQ(JobErrorText(read.errors[0]),
                  "bad.qvjob" + (c.line ? ":" + std::to_string(c.line) : std::string()) + ": " +
                      c.says);
    }
}

// A comment may follow a value after a blank or a tab, as the user guide writes them; a ';' inside
// quotes or straight after other text is part of the value.
TEST(JobFile, CommentsAfterAValue) {
    const std::string g = GoodJob;
    struct Case {
        std::string line;
        // A pointer to member, so that a row can choose which text field of the job its value is
        // expected in; it is read below as read.job.*c.field.
        std::string ProductionJob::*field;
        std::string value;
    };
    // In the third row nothing blank stands before the ';', so it stays in the file name. In the
    // last row the comment is empty, and the blank before it goes too.
    const Case cases[] = {
        {"File=boot.hex            ; the firmware\n", &ProductionJob::dataFile, "boot.hex"},
        {"File=boot.hex\t; after a tab\n", &ProductionJob::dataFile, "boot.hex"},
        {"File=a;b.hex\n", &ProductionJob::dataFile, "a;b.hex"},
        {"File=boot.hex ;\n", &ProductionJob::dataFile, "boot.hex"},
    };
    for (const Case &c : cases) {
        std::string text = g;
        // 14 is the length of "File=data.bin" with its line break, which goes as well because each
        // row brings its own. If GoodJob no longer held that line, find would give npos and
        // replace would throw.
        text.replace(text.find("File=data.bin\n"), 14, c.line);
        JobRead read = ReadJobText(text, "c.qvjob");
        ASSERT_TRUE(read.errors.empty()) << c.line << JobErrorText(read.errors.front());
        EXPECT_EQ(read.job.*c.field, c.value) << c.line;
    }
    // The same rule in another section: a number followed by a comment still parses, and within
    // quotes both the blank and the ';' are kept. The four characters of the prefix leave two of
    // the six bytes for the number.
    JobRead read = ReadJobText(g + "[Serial]\nAddress=10   ; inside the range\nLength=6\n"
                                   "Prefix=\"S ;N\"  ; quoted\n",
                               "c.qvjob");
    ASSERT_TRUE(read.errors.empty()) << JobErrorText(read.errors.front());
    ASSERT_TRUE(read.job.serial.has_value());
    EXPECT_EQ(read.job.serial->address, 0x10u);
    EXPECT_EQ(read.job.serial->prefix, "S ;N");
}

// An editor that writes a UTF-8 byte order mark makes no other job.
TEST(JobFile, AByteOrderMarkIsNoPartOfTheFirstLine) {
    JobRead read = ReadJobText("\xEF\xBB\xBF" + std::string(GoodJob), "bom.qvjob");
    ASSERT_TRUE(read.errors.empty()) << JobErrorText(read.errors.front());
    EXPECT_EQ(read.job.name, "t");
    EXPECT_EQ(read.job.dataFile, "data.bin");
    // Only at the start: elsewhere those bytes are text.
    EXPECT_FALSE(ReadJobText(std::string(GoodJob) + "\xEF\xBB\xBF", "bom.qvjob").errors.empty());
}

// The example job of the user guide, as it stands there, is a job without a fault.
TEST(JobFile, TheGuidesExampleJobReadsAsWritten) {
    // Read from the source tree, so the guide itself is tested and not a copy. If the file cannot
    // be opened the text is empty, and the ASSERT on the introducing sentence fails.
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/docs/user-guide.md", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string guide = all.str();
    // The example is found by this sentence of the guide: rewording it there means changing it
    // here.
    const std::size_t intro = guide.find("The job file is plain text");
    ASSERT_NE(intro, std::string::npos);
    // The fence may name what its block is ("```ini").
    const std::size_t open = guide.find('\n', guide.find("```", intro)) + 1;
    // The search starts behind the opening fence's line, so it meets the closing fence. The text
    // between the two is the job without either fence.
    const std::size_t close = guide.find("```", open);
    ASSERT_NE(close, std::string::npos);
    const std::string example = guide.substr(open, close - open);
    JobRead read = ReadJobText(example, "guide.qvjob");
    // CheckJob adds its errors to those of the reader, so the loop below sees both. The callback
    // says that any data file exists, as the one named in the guide is not on this disk.
    CheckJob(read, "guide.qvjob", [](const std::string &) { return true; });
    for (const JobError &e : read.errors)
        ADD_FAILURE() << JobErrorText(e);
    EXPECT_EQ(read.job.name, "boot");
    EXPECT_EQ(read.job.device, "MBM28C64");
    EXPECT_EQ(read.job.rangeMode, 0);
    EXPECT_TRUE(read.job.sha256.has_value());
    EXPECT_TRUE(read.job.steps.erase);
    ASSERT_TRUE(read.job.serial.has_value());
    EXPECT_EQ(read.job.serial->prefix, "SN");
    EXPECT_EQ(read.job.log, "postgresql://line@db/production");
}

// One job that reads without a fault, and what CheckJob then says about it. The device and end
// texts may hold several lines each. An empty says means that no error is expected.
struct CheckCase {
    const char *what;
    std::string extra; // appended to the good job, or replacing lines below
    std::string device;
    std::string end;
    int line;
    const char *says;
    JobFault fault;
};

// These faults need the catalogue, the range rules or the disk, so ReadJobText lets them pass and
// CheckJob finds them.
TEST(JobChecks, CatalogueRangeSerialAndFile) {
    auto job = [](const std::string &device, const std::string &end, const std::string &extra) {
        return "[Job]\nName=t\n[Programmer]\nModel=33\n[Device]\n" + device + "\n[Range]\n" + end +
               "\n[Data]\nFile=data.bin\nCRC32=00000000\n" + extra;
    };
    const std::string dev = "Name=Am27C256", end = "DeviceEnd=7FFF";
    // The order of the checks shows in two rows: DeviceEnd=200000 already fails the range checks,
    // while FFFF passes them and is refused only against the device's last address 7FFF. In
    // "serial outside", 4 bytes from 7FFE end at 7FFE + 4 - 1 = 8001, beyond 7FFF.
    const CheckCase cases[] = {
        {"good", "", dev, end, 0, "", JobFault::Malformed},
        {"not in catalogue", "", "Name=Z80CPU", end, 6,
         "no device 'Z80CPU' in the Quorvel-33 catalogue", JobFault::Malformed},
        {"wrong maker", "", "Maker=Intel\nName=Am27C256", end, 7,
         "no device 'Am27C256' of 'Intel' in the Quorvel-33 catalogue", JobFault::Malformed},
        {"start after end", "", dev, "DeviceStart=200\nDeviceEnd=100", 8,
         "the range 200-100 from buffer start 0 (all) fails the range checks: \"Address Error.\"",
         JobFault::Malformed},
        {"end past the limit", "", dev, "DeviceEnd=200000", 8,
         "the range 0-200000 from buffer start 0 (all) fails the range checks: \"Address "
         "Error.\"",
         JobFault::Malformed},
        {"end past the device", "", dev, "DeviceEnd=FFFF", 8,
         "DeviceEnd=FFFF lies beyond the Am27C256's last address 7FFF", JobFault::Malformed},
        {"serial outside", "[Serial]\nAddress=7FFE\nLength=4\n", dev, end, 13,
         "the serial number's bytes 7FFE-8001 do not lie inside the image range 0-7FFF",
         JobFault::Malformed},
        {"serial in odd mode", "[Serial]\nAddress=10\nLength=2\n", dev, end + "\nMode=odd", 14,
         "a serial number of more than one byte needs Mode=all: in mode odd only every other "
         "image byte reaches the chip",
         JobFault::Malformed},
        {"byte order on a byte device", "", dev + "\nByteOrder=evenlow", end, 7,
         "ByteOrder= is for 16-bit devices; the Am27C256 takes bytes", JobFault::Malformed},
        {"missing file", "", dev, end, 10, "the data file 'dir/data.bin' does not exist",
         JobFault::MissingDataFile},
    };
    for (const CheckCase &c : cases) {
        JobRead read = ReadJobText(job(c.device, c.end, c.extra), "dir/t.qvjob");
        ASSERT_TRUE(read.errors.empty()) << c.what << ": " << JobErrorText(read.errors[0]);
        // The expected fault decides what the callback answers, so only the row for the missing
        // file sees its file as absent.
        const bool missing = c.fault == JobFault::MissingDataFile;
        CheckedRange range;
        CheckJob(
            read, "dir/t.qvjob",
            [&](const std::string &p) {
                // The path asked about is already joined to the job's folder: File=data.bin in
                // dir/t.qvjob gives dir/data.bin.
                EXPECT_EQ(p, "dir/data.bin");
                return !missing;
            },
            &range);
        if (std::string(c.says).empty()) {
            EXPECT_TRUE(read.errors.empty()) << c.what;
            // For a job without errors CheckJob also hands out the range: addresses 0 to 7FFF from
            // buffer start 0 end at buffer address 7FFF.
            EXPECT_EQ(range.bufferEnd, 0x7FFFu);
            continue;
        }
        ASSERT_EQ(read.errors.size(), 1u) << c.what;
        EXPECT_EQ(read.errors[0].text, c.says) << c.what;
        EXPECT_EQ(read.errors[0].line, c.line) << c.what;
        EXPECT_EQ(read.errors[0].fault, c.fault) << c.what;
    }
}

// OperationRange is state shared by the whole process, so working out a job's range must not leave
// its own values there.
TEST(JobChecks, TheCheckLeavesTheOperationRangeAlone) {
    OperationRange = {};
    // A mark that differs from the job's end 7FFF, so that an overwritten range would show.
    OperationRange.DeviceEnd = 0x1234;
    ProductionJob job;
    job.model = 33;
    job.deviceEnd = 0x7FFF;
    ASSERT_TRUE(JobRange(job, 0).has_value());
    EXPECT_EQ(OperationRange.DeviceEnd, 0x1234u);
    EXPECT_EQ(OperationRange.UserEndSet, 0);
}

// A word device counts addresses in words, the image in bytes. Addresses 0 to FF are 100 hex words
// or 200 hex bytes, so the last image byte is 1FF.
TEST(JobChecks, WordDevicesTakeTwoImageBytesPerAddress) {
    JobDevice d;
    std::string error;
    // An empty maker finds the device by its name alone.
    ASSERT_TRUE(FindJobDevice(33, "", "MBM29F200B", d, error)) << error;
    EXPECT_EQ(d.wordDevice, 1);
    EXPECT_EQ(d.lastAddress, 0x1FFFFu);
    ProductionJob job;
    job.model = 33;
    job.deviceEnd = 0xFF;
    std::optional<CheckedRange> r = JobRange(job, d.wordDevice);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->bufferEnd, 0x1FFu);

    // Either order in any case; and checked against the device it is for.
    for (const char *order : {"evenlow", "EVENHIGH"}) {
        JobRead read = ReadJobText(std::string("[Job]\nName=t\n[Programmer]\nModel=33\n[Device]\n"
                                               "Name=MBM29F200B\nByteOrder=") +
                                       order +
                                       "\n[Range]\nDeviceEnd=FF\n[Data]\nFile=d.bin\n"
                                       "CRC32=00000000\n",
                                   "w.qvjob");
        CheckJob(read, "w.qvjob", [](const std::string &) { return true; });
        EXPECT_TRUE(read.errors.empty()) << order;
        // The reader keeps the order as a number, 0 for evenlow and 1 for evenhigh, whatever the
        // case of the letters in the file.
        EXPECT_EQ(read.job.byteOrder, std::string(order) == "evenlow" ? 0 : 1) << order;
    }
}

// A relative data file is taken from the job's folder, and an absolute one stays as it is. A job
// without a Where= logs beside itself, under its own name with .qvlog in place of its extension.
TEST(JobChecks, PathsBesideTheJob) {
    ProductionJob job;
    job.dataFile = "fw/a.hex";
    EXPECT_EQ(JobDataPath("/line/jobs/boot.qvjob", job), "/line/jobs/fw/a.hex");
    EXPECT_EQ(JobDataPath("boot.qvjob", job), "fw/a.hex");
    job.dataFile = "/abs/a.hex";
    EXPECT_EQ(JobDataPath("/line/jobs/boot.qvjob", job), "/abs/a.hex");
    EXPECT_EQ(JobLogLocation("/line/jobs/boot.qvjob", job), "/line/jobs/boot.qvlog");
    // Only a dot in the last part of the path starts an extension. The one in v1.2 belongs to a
    // folder, so .qvlog is appended and nothing is cut.
    EXPECT_EQ(JobLogLocation("/line/v1.2/boot", job), "/line/v1.2/boot.qvlog");
    job.log = "postgresql://db/x";
    EXPECT_EQ(JobLogLocation("/line/jobs/boot.qvjob", job), "postgresql://db/x");
}

TEST(JobChecks, AWhereIsTakenFromTheJobsFolderAsTheDataFileIs) {
    // The join is plain text: "../" stays in the result and is not resolved. In the last row
    // "hosts" is no key of a connection string, so the text names a file although it holds a '='.
    const struct {
        const char *jobPath, *where, *location;
    } cases[] = {
        {"/line/jobs/boot.qvjob", "station.qvlog", "/line/jobs/station.qvlog"},
        {"/line/jobs/boot.qvjob", "logs/boot.qvlog", "/line/jobs/logs/boot.qvlog"},
        {"/line/jobs/boot.qvjob", "../all.qvlog", "/line/jobs/../all.qvlog"},
        {"jobs/boot.qvjob", "station.qvlog", "jobs/station.qvlog"},
        {"boot.qvjob", "station.qvlog", "station.qvlog"},
        {"/line/jobs/boot.qvjob", "/var/lib/line/boot.qvlog", "/var/lib/line/boot.qvlog"},
        {"/line/jobs/boot.qvjob", "postgresql://db.line/prod", "postgresql://db.line/prod"},
        {"/line/jobs/boot.qvjob", "postgres://u@db/prod?sslmode=require",
         "postgres://u@db/prod?sslmode=require"},
        // A connection string in key=value form is a server, not a file in the job's folder.
        {"/line/jobs/boot.qvjob", "host=db.line dbname=prod", "host=db.line dbname=prod"},
        {"/line/jobs/boot.qvjob", "dbname = prod", "dbname = prod"},
        {"/line/jobs/boot.qvjob", "hosts=x.qvlog", "/line/jobs/hosts=x.qvlog"},
    };
    for (const auto &c : cases) {
        ProductionJob job;
        job.log = c.where;
        EXPECT_EQ(JobLogLocation(c.jobPath, job), c.location) << c.jobPath << " " << c.where;
        // Where the data file of that name would be read from.
        job.dataFile = c.where;
        // Only for file names must both functions agree. A server is passed through for the log,
        // while a data file has no such form.
        if (!IsLocationUrl(c.where) && !IsKeyValueConnectionString(c.where)) {
            EXPECT_EQ(JobLogLocation(c.jobPath, job), JobDataPath(c.jobPath, job)) << c.where;
        }
    }
    for (const char *where : {"postgresql://h/d", "postgres://h/d", "sqlite3://x"})
        EXPECT_TRUE(IsLocationUrl(where)) << where;
    for (const char *where : {"C://line/boot.qvlog", "a:/b", "://x", "logs/x://y", "x.qvlog"})
        EXPECT_FALSE(IsLocationUrl(where)) << where;
}
} // namespace
