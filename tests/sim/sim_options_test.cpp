// qvsim's command line: values in either form, switches that add up, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_options.h"

namespace {

// Everything one parse yields, kept together so that a test can check the result, the message and
// the settings.
struct Parsed {
    // 1 when the options were taken, also when help ended the parse, and 0 when they were refused
    // with a message in error.
    int ok = 0;
    bool help = false;
    std::string error;
    SimConfig config;
};

// Takes the arguments by value because the parser needs writable strings. They end with this call,
// so a config that kept pointers into them would dangle in the tests.
Parsed Parse(std::vector<std::string> args) {
    // The program name goes in before the pointers are gathered, since a later insertion could
    // move the strings and leave argv stale.
    args.insert(args.begin(), "qvsim");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    // Ends the array with a null pointer as main's argv does. The count passed below comes from
    // args and leaves it out.
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok = ParseSimOptions(static_cast<int>(args.size()), argv.data(), parsed.config,
                                parsed.error, parsed.help);
    return parsed;
}

TEST(SimOptionsTest, ValuesInEitherForm) {
    // Mixes "--name=value" with "--name value". --pace takes no value and stands before --busy, so
    // the 250 checked below also shows that it did not swallow the next argument.
    Parsed p = Parse({"--model=22", "--speed", "19200", "--device=4A,SST,SST27SF010", "--pace",
                      "--busy=250", "--not-blank", "100=5A", "--stream-error=3:C"});
    ASSERT_EQ(1, p.ok) << p.error;
    EXPECT_EQ(22, p.config.model);
    EXPECT_EQ(19200, p.config.speed);
    EXPECT_EQ("1.37", p.config.firmware); // the model's own when none is given
    EXPECT_TRUE(p.config.hasDevice);
    EXPECT_EQ(0x4A, p.config.deviceCode);
    EXPECT_EQ("SST", p.config.deviceMaker);
    EXPECT_EQ("SST27SF010", p.config.deviceName);
    EXPECT_TRUE(p.config.pace);
    EXPECT_EQ(250, p.config.busyMs);
    EXPECT_TRUE(p.config.notBlank);
    // Address and data are hexadecimal, so "100" is 256 here, while the 250 of --busy is decimal.
    EXPECT_EQ(0x100u, p.config.notBlankAddress);
    EXPECT_EQ(0x5Au, p.config.notBlankData);
    EXPECT_EQ(3, p.config.streamErrorAfter);
    EXPECT_EQ('C', p.config.streamErrorKind);
}

TEST(SimOptionsTest, RepeatedSwitchesAddUp) {
    // In "--error=ER=15@2" the first equals sign ends the switch's name and the second belongs to
    // its value.
    Parsed p = Parse({"--error", "WT=11,01234,5A,00", "--error=ER=15@2", "--refuse-device", "23",
                      "--refuse-device=4a", "--split-reply", "ON=40@1", "--split-reply=ON=60@2"});
    ASSERT_EQ(1, p.ok) << p.error;
    // The size is checked before the lookups, because operator[] on a standard map adds a missing
    // key and would hide a lost entry.
    ASSERT_EQ(2u, p.config.forcedErrors.size());
    EXPECT_EQ("11", p.config.forcedErrors["WT"].status);
    EXPECT_EQ((std::vector<std::string>{"01234", "5A", "00"}), p.config.forcedErrors["WT"].fields);
    // Zero means no limit: a forced reply given without a count keeps coming for every such
    // command.
    EXPECT_EQ(0, p.config.forcedErrors["WT"].times);
    EXPECT_EQ("15", p.config.forcedErrors["ER"].status);
    EXPECT_EQ(2, p.config.forcedErrors["ER"].times);
    // The codes keep the order given, and hexadecimal digits are taken in either case, as "4a"
    // shows.
    EXPECT_EQ((std::vector<uint8_t>{0x23, 0x4A}), p.config.refusedCodes);
    EXPECT_FALSE(p.config.refuseAll);
    // In the order given: the first that matches a command acts.
    ASSERT_EQ(2u, p.config.splitReplies.size());
    // Both rules are for ON and both survive, since splits are kept in a list while forced errors
    // are kept by command.
    EXPECT_EQ(40, p.config.splitReplies[0].ms);
    EXPECT_EQ(1, p.config.splitReplies[0].nth);
    EXPECT_EQ(60, p.config.splitReplies[1].ms);
    EXPECT_EQ(2, p.config.splitReplies[1].nth);
}

TEST(SimOptionsTest, NoiseRulesAddUpInTheirOrder) {
    // A rule strikes by chance after a second colon or at a fixed byte after "@", so the first
    // fills rate and the second fills at.
    Parsed p = Parse({"--noise", "rx:flip:1e-3", "--noise=tx:double@40", "--noise-seed", "99",
                      "--noise-commands=4-12"});
    ASSERT_EQ(1, p.ok) << p.error;
    ASSERT_EQ(2u, p.config.noise.size());
    EXPECT_EQ('r', p.config.noise[0].direction);
    EXPECT_DOUBLE_EQ(1e-3, p.config.noise[0].rate);
    EXPECT_EQ('t', p.config.noise[1].direction);
    EXPECT_EQ(SimNoiseKind::Double, p.config.noise[1].kind);
    EXPECT_EQ(40, p.config.noise[1].at);
    EXPECT_EQ(99u, p.config.noiseSeed);
    // Both ends belong to the window, so 4-12 covers nine commands.
    EXPECT_EQ(4, p.config.noiseFrom);
    EXPECT_EQ(12, p.config.noiseTo);
}

TEST(SimOptionsTest, FaultsStrikeAtAChosenPosition) {
    Parsed p =
        Parse({"--error", "WT=11,01234,5A,00@3-4", "--nak-header", "S:2@5", "--nak-block=P:1@7",
               "--bad-upload-check", "3@2", "--bad-upload-header=1@9", "--cut-after", "17"});
    ASSERT_EQ(1, p.ok) << p.error;
    // A range becomes a number to let pass and a number to strike: 3-4 gives skip = 3 - 1 = 2 and
    // times = 4 - 3 + 1 = 2.
    EXPECT_EQ(2, p.config.forcedErrors["WT"].skip);
    EXPECT_EQ(2, p.config.forcedErrors["WT"].times);
    EXPECT_EQ('S', p.config.headerNak);
    EXPECT_EQ(2, p.config.headerNakCount);
    // Here "@" gives the starting position and the number before it the count, so "S:2@5" means
    // two from the fifth. A single "@N" on --error is the count instead.
    EXPECT_EQ(5, p.config.headerNakFrom);
    EXPECT_EQ('P', p.config.blockNak);
    EXPECT_EQ(1, p.config.blockNakCount);
    EXPECT_EQ(7, p.config.blockNakFrom);
    EXPECT_EQ(3, p.config.badUploadChecks);
    EXPECT_EQ(2, p.config.badUploadCheckFrom);
    EXPECT_EQ(1, p.config.badUploadHeaders);
    EXPECT_EQ(9, p.config.badUploadHeaderFrom);
    EXPECT_EQ(17, p.config.cutAfter);
    // Without a position they strike from the first, as before.
    Parsed q = Parse({"--nak-block", "S:2", "--bad-upload-check", "3"});
    EXPECT_EQ(1, q.config.blockNakFrom);
    EXPECT_EQ(1, q.config.badUploadCheckFrom);
}

TEST(SimOptionsTest, HelpStopsTheParse) {
    for (const char *help : {"--help", "-h"}) {
        // The second --model has a value that is refused elsewhere. The parse still succeeds, so
        // nothing after the help switch was looked at.
        Parsed p = Parse({"--model", "22", help, "--model", "44"});
        EXPECT_EQ(1, p.ok) << help;
        EXPECT_TRUE(p.help) << help;
    }
}

TEST(SimOptionsTest, Refusals) {
    struct Case {
        std::vector<std::string> args;
        const char *error;
    };
    // Several values sit just past a limit: the firmware text has 20 characters where 19 are
    // allowed, and the code "100" is 0x100, one more than a byte holds. "--nak" is the start of
    // real switches, so its refusal shows that names must match in full.
    const Case cases[] = {
        {{"--model", "44"}, "--model must be 11, 22 or 33"},
        {{"--speed=4800"}, "--speed must be 9600, 19200 or 38400"},
        {{"--firmware", "12345678901234567890"}, "--firmware needs a text of 1 to 19 characters"},
        {{"--device", "23,AMD"}, "--device needs CODE or CODE,MAKER,NAME with a hexadecimal code"},
        {{"--rx-timeout", "0"}, "--rx-timeout needs milliseconds"},
        {{"--xoff", "60001"}, "--xoff needs milliseconds"},
        {{"--refuse-device", "100"}, "--refuse-device needs a hexadecimal code or all"},
        {{"--error", "WT=11@0"}, "--error needs CMD=STATUS[,FIELD...][@N] or [@K-M]"},
        {{"--error", "WT=11@3-2"}, "--error needs CMD=STATUS[,FIELD...][@N] or [@K-M]"},
        {{"--error", "WT=11@0-2"}, "--error needs CMD=STATUS[,FIELD...][@N] or [@K-M]"},
        {{"--nak-block", "X:1"}, "--nak-block needs S:N or P:N, with @K from 1"},
        {{"--nak-header", "S:1@0"}, "--nak-header needs S:N or P:N, with @K from 1"},
        {{"--bad-upload-check", "2@"}, "--bad-upload-check needs a count, with @K from 1"},
        {{"--cut-after", "-1"}, "--cut-after needs a count"},
        {{"--stop-block", "0"}, "--stop-block needs a block number from 1"},
        {{"--stream-error", "3:Q"}, "--stream-error needs N or N:W, N:C, N:H"},
        {{"--not-blank", "1=10000"}, "--not-blank needs ADDR or ADDR=DATA in hexadecimal"},
        {{"--split-reply", "ONN=4"},
         "--split-reply needs CMD=MS[@N] (two-letter command, 1 to 600000 ms)"},
        {{"--download-end", "3G"}, "--download-end needs a two-digit status or silent"},
        {{"--noise", "rx:flip:2"},
         "--noise needs rx or tx, flip, drop or double, and :RATE (0 to 1) or @N (from 1, a flip "
         "also =MASK in hexadecimal), for example rx:flip:1e-3 or tx:drop@40"},
        {{"--noise-commands", "5-2"}, "--noise-commands needs K or K-M, commands counted from 1"},
        {{"--noise-seed", "x"}, "--noise-seed needs a number"},
        {{"--pace=1"}, "unknown or incomplete option: --pace=1"},
        {{"--model"}, "unknown or incomplete option: --model"},
        {{"--nak", "S:1"}, "unknown or incomplete option: --nak"},
        {{"--model", "22", "stray"}, "unexpected argument: stray"},
    };
    for (const Case &c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_EQ(0, p.ok) << c.args[0];
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(c.error, p.error) << c.args[0];
    }
}

TEST(SimOptionsTest, UsageNamesEverySwitchTheParserTakes) {
    std::string usage = SimUsageText();
    EXPECT_EQ(0u, usage.find("Usage: qvsim [options]\n\nOptions:\n"));
    // Each listed switch is taken, with a value where the usage shows one; a switch left out of
    // the parse would be "unknown".
    for (size_t at = 0; (at = usage.find("\n  --", at)) != std::string::npos;) {
        // Steps over the line feed and two spaces to the dashes, which also moves the next search
        // past this match.
        at += 3;
        size_t end = usage.find(' ', at);
        std::string name = usage.substr(at, end - at);
        // A single space after the name is followed by the value's placeholder, as in
        // "--silent-after N". A second space is padding, so a switch without a value needs at
        // least two spaces before its description.
        bool takesValue = usage[end + 1] != ' ';
        Parsed p = Parse({takesValue ? name + "=1" : name});
        // A value of 1 is wrong for some switches, such as --model, so the parse may fail. Only
        // the "unknown" message counts, and that also appears when a switch without a value is
        // given one.
        EXPECT_EQ(std::string::npos, p.error.find("unknown")) << name << ": " << p.error;
    }
    // Pins the blank line before the heading and the first switch under it, so the faults stay a
    // section of their own.
    EXPECT_NE(std::string::npos, usage.find("\n\nFaults to inject:\n  --silent-after N "));
}

} // namespace
