// The production log's reports: records and serial numbers in, the yield, text, CSV and JSON out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "log_test_support.h"
#include "logbook/log_report.h"

namespace {

// Builds small production-log reports in memory and checks what the report code makes of them: the
// yield rows, serial-number runs, text, CSV and JSON, and the parsing of a start date. Most tests
// start from one shared set of four chips and four serial entries, returned by value, so a test
// can alter its copy without touching the others. Expected strings spell out exact spacing, column
// order and number format, so a change to the shared data or to a report's layout shows up in
// several tests at once. Two tests also write the output to a scratch directory and have python3
// parse it, which needs that program on the path.
ChipRecord Chip(const std::string &time, const std::string &device,
                std::optional<std::uint64_t> serial, int exitCode, const std::string &steps) {
    ChipRecord r;
    r.time = time;
    r.station = "bench-1";
    r.job = "boot";
    r.port = "/dev/ttyS0";
    r.model = "Quorvel-22";
    r.firmware = "1.57";
    r.device = device;
    r.dataFile = "boot.hex";
    r.dataSha256 = "ab01";
    r.serial = serial;
    r.steps = steps;
    r.bytes = 8192;
    r.seconds = 3.5;
    r.exitCode = exitCode;
    return r;
}

// A number that is only taken has an empty settling time; a used or spoiled one is settled five
// seconds after it was taken.
SerialEntry Serial(std::uint64_t number, SerialState state) {
    return SerialEntry{number, state, "2026-12-15T08:00:00Z",
                       state == SerialState::Taken ? "" : "2026-12-15T08:00:05Z"};
}

// Two devices, a failed chip with a spoiled number, a chip whose number was never settled, and
// a record with texts that need quoting.
LogReport Fixture() {
    LogReport report;
    report.job = "boot";
    report.since = "2026-12-15";
    // The order matters: tests change records by index, and the 28C256 sits between 27C64 chips so
    // that grouping can't rely on neighbouring records. Numbers 10 to 12 each have a record here,
    // while 13 has none but is still unsettled.
    report.records = {
        Chip("2026-12-15T08:00:01Z", "27C64", 10, 0, "blank=ok write=ok verify=ok"),
        Chip("2026-12-15T08:01:00Z", "27C64", 11, 6, "blank=ok write=ok verify=failed"),
        Chip("2026-12-15T08:02:00Z", "28C256", std::nullopt, 0, "erase=ok write=ok verify=ok"),
        Chip("2026-12-15T08:03:00Z", "27C64", 12, 0, "blank=ok write=ok verify=ok"),
    };
    // Quotes, a comma and a line break in one name force CSV quoting. The backslash and tab in the
    // station below need escapes in JSON but no quotes in CSV.
    report.records[2].dataFile = "rom \"A\", rev 2\r\nnew.hex";
    report.records[2].station = "back\\slash\ttab";
    report.serials = {Serial(10, SerialState::Used), Serial(11, SerialState::Spoiled),
                      Serial(12, SerialState::Used), Serial(13, SerialState::Taken)};
    return report;
}

TEST(LogReportTest, YieldPerDeviceInTheOrderDevicesFirstAppear) {
    // The fourth record joins the first row although another device came between them, so 27C64
    // has 2 good of 3 tried, or 66.667 percent.
    const std::vector<DeviceYield> yields = YieldByDevice(Fixture().records);
    ASSERT_EQ(yields.size(), 2u);
    EXPECT_EQ(yields[0].device, "27C64");
    EXPECT_EQ(yields[0].good, 2);
    EXPECT_EQ(yields[0].failed, 1);
    EXPECT_NEAR(yields[0].percent, 66.667, 0.001);
    EXPECT_EQ(yields[1].device, "28C256");
    EXPECT_EQ(yields[1].good, 1);
    EXPECT_EQ(yields[1].failed, 0);
    EXPECT_DOUBLE_EQ(yields[1].percent, 100.0);
    EXPECT_TRUE(YieldByDevice({}).empty());
}

// Refusals (the gate, a counter's refusal, a link that never came up) are no chips: they are
// counted apart, outside the yield; and two data files under one job name are two lines.
TEST(LogReportTest, RefusalsAndOtherDataAreToldApart) {
    LogReport report = Fixture();
    // Exit code 1 marks this record and the next as refused. The one after them has exit code 4
    // and counts as failed, although its steps say only that they were stopped.
    report.records.push_back(Chip("2026-12-15T09:00:00Z", "27C64", std::nullopt, 1, "gate=failed"));
    report.records.push_back(
        Chip("2026-12-15T09:01:00Z", "27C64", 14, 1, "blank=not-run write=not-run verify=not-run"));
    report.records.push_back(
        Chip("2026-12-15T09:02:00Z", "27C64", 15, 4, "blank=stopped write=stopped verify=stopped"));
    // The same device and job as the first chip, but with another file and hash, so it gets a row
    // of its own. That row comes last because its data appears last.
    ChipRecord other = Chip("2026-12-15T09:03:00Z", "27C64", 16, 0, "blank=ok write=ok verify=ok");
    other.dataFile = "boot-rev3.hex";
    other.dataSha256 = "cd02";
    report.records.push_back(other);
    const std::vector<DeviceYield> yields = YieldByDevice(report.records);
    ASSERT_EQ(yields.size(), 3u);
    EXPECT_EQ(yields[0].good, 2);
    EXPECT_EQ(yields[0].failed, 2); // the verify failure and the stopped member's link fault
    EXPECT_EQ(yields[0].refused, 2);
    // Refusals stay out of the divisor: 2 good of 2 + 2 is 50 percent, where counting the 2
    // refusals would give 33.3.
    EXPECT_DOUBLE_EQ(yields[0].percent, 50.0);
    EXPECT_EQ(yields[2].dataSha256, "cd02");
    EXPECT_EQ(yields[2].good, 1);
    const std::string text = ReportText(report);
    // The Refused and Data columns appear in this report, while the unaltered fixture's table ends
    // at Yield.
    EXPECT_NE(text.find("Device  Good  Failed  Yield  Refused  Data\n"
                        "27C64      2       2   50.0%        2  boot.hex (SHA-256 ab01)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("27C64      1       0  100.0%        0  boot-rev3.hex (SHA-256 cd02)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("were given different data files"), std::string::npos) << text;
    EXPECT_NE(ReportJson(report).find("\"refused\":2,\"data_file\":\"boot.hex\""),
              std::string::npos);
}

// A number settled without the record of its chip is flagged wherever the serials are shown.
TEST(LogReportTest, ANumberSettledWithoutARecordIsFlagged) {
    LogReport report = Fixture();
    report.serials.push_back(Serial(14, SerialState::Used));
    report.serials.push_back(Serial(15, SerialState::Spoiled));
    report.serials.push_back(Serial(16, SerialState::Taken));
    // Number 16 and the fixture's 13 have no record either, but they are only taken, so they are
    // not reported.
    EXPECT_EQ(SettledWithoutRecord(report.serials, report.records),
              (std::vector<std::uint64_t>{14, 15}));
    // The text joins neighbouring numbers into a run, while the JSON lists each one.
    EXPECT_NE(ReportText(report).find("  WITHOUT A RECORD: 14-15 (settled, but no chip record"),
              std::string::npos)
        << ReportText(report);
    EXPECT_NE(ReportJson(report).find("\"serials_without_record\":[14,15]"), std::string::npos);
    // With nothing to flag, the text drops the line entirely, but the JSON keeps its key with an
    // empty array, so a reader can count on the key being there.
    EXPECT_EQ(ReportText(Fixture()).find("WITHOUT A RECORD"), std::string::npos);
    EXPECT_NE(ReportJson(Fixture()).find("\"serials_without_record\":[]"), std::string::npos);
}

TEST(LogReportTest, SerialNumbersAsRuns) {
    struct Case {
        std::vector<std::uint64_t> numbers;
        std::uint64_t step;
        const char *text;
    };
    // A run goes on only while the gap equals the step: 1005 is missing, so 1006 stands alone, and
    // with step 5 the jump from 20 to 30 ends the run. The step is named in the text only when it
    // isn't 1.
    const Case cases[] = {
        {{}, 1, ""},
        {{7}, 1, "7"},
        {{1000, 1001, 1002, 1003, 1004, 1006}, 1, "1000-1004, 1006"},
        {{1, 3, 4, 5, 9}, 1, "1, 3-5, 9"},
        {{10, 15, 20, 30}, 5, "10-20 by 5, 30"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SerialRuns(c.numbers, c.step), c.text);
    }
    // The numbers are out of order on purpose. Sorted they are 100, 110 and 130, with gaps of 10
    // and 20, and the step is 10 even though 120 is absent. A single number has no gap to measure,
    // so the step falls back to 1.
    EXPECT_EQ(CounterStep({Serial(100, SerialState::Used), Serial(130, SerialState::Used),
                           Serial(110, SerialState::Spoiled)}),
              10u);
    EXPECT_EQ(CounterStep({Serial(100, SerialState::Used)}), 1u);
}

TEST(LogReportTest, TextShowsYieldSerialsAndEveryChip) {
    const std::string text = ReportText(Fixture());
    // Each part is searched for on its own, so the order of the sections isn't checked. A closing
    // newline in a part pins the end of that line, and a chip without a serial number shows a
    // dash.
    const char *expected[] = {
        "Job boot since 2026-12-15: 4 chips\n",
        ("Device  Good  Failed  Yield\n"
         "27C64      2       1   66.7%\n"
         "28C256     1       0  100.0%\n"),
        ("Serial numbers\n"
         "  used:      10, 12\n"
         "  spoiled:   11\n"
         "  unsettled: 13\n"),
        "Time                  Station  ",
        "2026-12-15T08:01:00Z  bench-1  ",
        "  27C64   11      6     3.50     blank=ok write=ok verify=failed\n",
        "  28C256  -       0     3.50     erase=ok write=ok verify=ok\n",
    };
    for (const char *part : expected) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
    }
    // With no start date, chips or serial numbers, only the heading remains, without the word
    // "since" and without empty tables.
    EXPECT_EQ(ReportText(LogReport{"boot", "", {}, {}}), "Job boot: 0 chips\n");
}

TEST(LogReportTest, CsvQuotesAsRfc4180) {
    struct Case {
        const char *field, *quoted;
    };
    // Only a comma, a quote, CR or LF brings quotes, and inner quotes are doubled. Empty text and
    // outer spaces stay bare.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" padded ", " padded "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CsvField(c.field), c.quoted);
    }
    const std::string csv = ReportCsv(Fixture());
    const std::string header = "time,station,job,port,model,firmware,device,data_file,"
                               "data_sha256,serial,steps,bytes,seconds,exit_code\r\n";
    // The column order is part of the format: the Python check further down reads the data file,
    // serial and exit code as columns 7, 9 and 13, counted from 0.
    EXPECT_EQ(csv.substr(0, header.size()), header);
    EXPECT_NE(csv.find("\r\n2026-12-15T08:01:00Z,bench-1,boot,/dev/ttyS0,Quorvel-22,1.57,27C64,"
                       "boot.hex,ab01,11,blank=ok write=ok verify=failed,8192,3.50,6\r\n"),
              std::string::npos)
        << csv;
    // The missing serial number is an empty cell, seen as two commas in a row, so later columns
    // don't shift. The line break inside the quoted name is kept as it is.
    EXPECT_NE(csv.find("\r\n2026-12-15T08:02:00Z,back\\slash\ttab,boot,/dev/ttyS0,Quorvel-22,1.57,"
                       "28C256,\"rom \"\"A\"\", rev 2\r\nnew.hex\",ab01,,erase=ok write=ok "
                       "verify=ok,8192,3.50,0\r\n"),
              std::string::npos)
        << csv;
}

// A cell a spreadsheet would take as a formula begins with an apostrophe; the rest of the quoting
// is as before.
TEST(LogReportTest, CsvCellsNeverRunAsFormulas) {
    struct Case {
        const char *field, *cell;
    };
    // The apostrophe goes inside the quotes when both are needed. Only the first character
    // decides, so "a=1" and "1-2" stay unchanged, while a leading tab or CR counts like the signs
    // themselves.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"=1,2", "\"'=1,2\""},
        {"a=1", "a=1"},
        {"1-2", "1-2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CsvField(c.field), c.cell) << c.field;
    }
    LogReport report = Fixture();
    report.records[0].dataFile = "=cmd|' /C calc'!A0";
    report.records[0].station = "@bench";
    const std::string csv = ReportCsv(report);
    EXPECT_NE(csv.find(",'@bench,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'=cmd|' /C calc'!A0,"), std::string::npos) << csv;
}

// The text report shows a record's control characters as escapes: an ESC from a name never
// reaches the terminal.
TEST(LogReportTest, TextShowsControlCharactersAsEscapes) {
    LogReport report = Fixture();
    report.job = "boot\x1b]0;owned\x07";
    report.records[0].station = "bench\x1b[2J";
    // The literal is split because a hex escape takes in every hex digit that follows, so "31"
    // would become part of it. The two bytes C2 9B are U+009B, a control character that some
    // terminals treat like ESC and "["; it is escaped as one code point.
    report.records[0].device = "27C64\xC2\x9B"
                               "31m";
    const std::string text = ReportText(report);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
    EXPECT_NE(text.find("Job boot\\x1b]0;owned\\x07"), std::string::npos) << text;
    EXPECT_NE(text.find("bench\\x1b[2J"), std::string::npos) << text;
    EXPECT_NE(text.find("27C64\\u009b31m"), std::string::npos) << text;
}

TEST(LogReportTest, CsvReadsBackThroughAnIndependentParser) {
    const std::string dir = logtest::ScratchDir();
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Python opens it. Binary mode keeps the CRLF line ends as written.
    std::ofstream(dir + "/log.csv", std::ios::binary) << ReportCsv(Fixture());
    // Row 0 is the header, so rows[3] is the third chip. The printed values are five rows, one
    // common column count, the intact file name, the empty serial cell and the second chip's exit
    // code 6. Opening with newline='' keeps Python from changing the CRLF inside the name.
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "print(len(rows), len(set(map(len,rows))), rows[3][7] == 'rom \"A\", rev 2\\r\\nnew.hex',"
        " rows[3][9] == '', rows[2][13])\n";
    std::ofstream(dir + "/check.py") << script;
    FILE *pipe = popen(("python3 '" + dir + "/check.py' '" + dir + "/log.csv'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // A script that fails before printing leaves nothing to read, so the test stops here and
    // doesn't compare an empty line.
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "5 1 True True 6\n");
}

TEST(LogReportTest, JsonIsOneObjectWithEscapedStrings) {
    struct Case {
        const char *text, *json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"a\tb\r\nc", "\"a\\tb\\r\\nc\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        // UTF-8 as it is ("データ.bin"); the same name in code page 932 converted to it.
        {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin",
         "\"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin\""},
        {"\x83\x66\x81\x5B\x83\x5E.bin", "\"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin\""},
        // Neither: each stray byte is U+FFFD, the UTF-8 around it kept ("é").
        {"\xC3\xA9\xFF", "\"\xC3\xA9\xEF\xBF\xBD\""},
        {"\x80x", "\"\xEF\xBF\xBDx\""},
        // A surrogate and an overlong form are no UTF-8 either.
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF0\x80\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JsonQuoted(c.text), c.json) << c.text;
    }
    LogReport report = Fixture();
    // Only the name changes, not the hash. The summary below still counts 2 good and 1 failed in
    // one row, so a different file name with the same hash doesn't split a device's yield.
    report.records[0].dataFile = "\x83\x66\x81\x5B\x83\x5E.bin"; // from a Windows station
    report.records[1].station = "bench-\xFF";
    const std::string json = ReportJson(report);
    // This fixes the key order and the rounding to one decimal. Unlike the text table, the JSON
    // gives the refused count even when it is 0.
    const std::string start =
        "{\"job\":\"boot\",\"since\":\"2026-12-15\",\"summary\":[{\"device\":\"27C64\","
        "\"good\":2,\"failed\":1,\"yield_percent\":66.7,\"refused\":0,\"data_file\":";
    EXPECT_EQ(json.substr(0, start.size()), start);
    EXPECT_NE(json.find("\"serials\":{\"used\":[10,12],\"spoiled\":[11],\"unsettled\":[13]}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"station\":\"back\\\\slash\\ttab\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"serial\":null,"), std::string::npos) << json;

    // Python's parser agrees on its shape and its strings.
    const std::string dir = logtest::ScratchDir();
    std::ofstream(dir + "/log.json", std::ios::binary) << json;
    // Strict decoding makes Python fail on any byte that isn't UTF-8, so this also proves that the
    // converted name and the replaced stray byte came out as valid text. The doubled backslashes
    // leave the escapes for Python to read.
    std::ofstream(dir + "/check.py")
        << "import json,sys\n"
           "d=json.load(open(sys.argv[1],encoding='utf-8',errors='strict'))\n"
           "r=d['records']\n"
           "print(len(r), r[2]['data_file'] == 'rom \"A\", rev 2\\r\\nnew.hex', r[2]['serial'],"
           " r[1]['exit_code'], d['summary'][1]['yield_percent'],"
           " r[0]['data_file'] == '\\u30c7\\u30fc\\u30bf.bin', r[1]['station'] == "
           "'bench-\\ufffd')\n";
    FILE *pipe = popen(("python3 '" + dir + "/check.py' '" + dir + "/log.json'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "4 True None 6 100.0 True True\n");
}

// The serial summary covers the numbers taken from --since on, as the chips shown do.
TEST(LogReportTest, SinceAppliesToTheSerialNumbers) {
    // Number 7 is taken before midnight and settled after it, which shows that the time of taking
    // decides, not the time of settling.
    const std::vector<SerialEntry> entries = {
        {7, SerialState::Used, "2026-12-14T23:59:59Z", "2026-12-15T00:00:02Z"},
        {8, SerialState::Spoiled, "2026-12-15T00:00:00Z", "2026-12-15T00:00:05Z"},
        {9, SerialState::Taken, "2026-12-15T08:30:00Z", ""},
    };
    struct Case {
        std::string since;
        std::vector<std::uint64_t> numbers;
    };
    // The bound is inclusive: 8, taken exactly at midnight, belongs to the 15th, and 9 is kept
    // from 08:30 but dropped one second later.
    const Case cases[] = {
        {"", {7, 8, 9}},
        {"2026-12-15", {8, 9}},
        {"2026-12-15T08:30", {9}},
        {"2026-12-15T08:30:01", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::uint64_t> got;
        for (const SerialEntry &e : SerialsSince(entries, c.since)) {
            got.push_back(e.number);
        }
        EXPECT_EQ(got, c.numbers) << c.since;
    }
}

TEST(LogReportTest, SinceTakesADateOrATime) {
    struct Case {
        const char *text;
        bool ok;
        const char *iso;
    };
    // Accepted input comes out with a T between date and time and no Z, at the precision it was
    // given. Days are checked against the month and the leap-year rule: 2028 and 2000 have a 29
    // February, 2027 and 2100 don't. An hour without minutes, single-digit fields and trailing
    // characters are refused.
    const Case cases[] = {
        {"2026-12-15", true, "2026-12-15"},
        {"2026-12-15T08:30", true, "2026-12-15T08:30"},
        {"2026-12-15 08:30:15", true, "2026-12-15T08:30:15"},
        {"2026-12-15T08:30:15Z", true, "2026-12-15T08:30:15"},
        {"2026-13-01", false, ""},
        {"2026-12-32", false, ""},
        {"2026-1-5", false, ""},
        {"15.12.2026", false, ""},
        {"2026-12-15T24:00", false, ""},
        {"2027-02-30", false, ""},
        {"2027-02-29", false, ""},
        {"2028-02-29", true, "2028-02-29"},
        {"2100-02-29", false, ""},
        {"2000-02-29", true, "2000-02-29"},
        {"2027-04-31", false, ""},
        {"2027-12-31T23:59:59", true, "2027-12-31T23:59:59"},
        {"2026-12-15T08", false, ""},
        {"2026-12-15x", false, ""},
        {"", false, ""},
        {"yesterday", false, ""},
    };
    for (const Case &c : cases) {
        std::string iso;
        EXPECT_EQ(NormalizeSince(c.text, iso), c.ok) << c.text;
        // The output is compared only on success; what it holds after a refusal is not checked
        // here.
        if (c.ok) {
            EXPECT_EQ(iso, c.iso) << c.text;
        }
    }
}

} // namespace
