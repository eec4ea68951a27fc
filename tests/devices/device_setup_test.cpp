// The set-up exchange, the restore after connecting and the stored device, against the in-process
// simulated programmer, and over a scripted port for broken replies no programmer sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "app/settings_file.h"
#include "devices/device_catalogue.h"
#include "devices/device_selection.h"
#include "devices/device_setup.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "platform/ini_file_store.h"
#include "sim/sim_port.h"
#include "tests/support/recording_ui.h"
#include "tests/link/fake_port.h"
#include "tests/support/process_state.h"

namespace {
// Text of the box for a refused set-up. It is compared whole, line break included, so a change of
// wording in the application has to be repeated here.
const std::string Message23 = "Your Quorvel Can't Use This Device Now.\nChoose a device again.";

// The code under test works on process-wide state: the selection, the operation range, the model,
// the link port and the settings. SetUp puts that state at a known start with a scripted port
// attached. A test then either fills replies or calls Simulate to put a simulated programmer in
// the port's place. Results are read from the lines written, the globals and the recorded boxes
// and status texts.
class DeviceSetupTest : public testing::Test {
protected:
    RecordingUi ui;
    // Borrowed: AttachLinkPort takes ownership of the fake. Simulate sets this to null, so tests
    // that use port must stay with the scripted port.
    FakePort *port = nullptr;
    // Command text -> reply bytes; a command not listed gets no answer at all.
    std::map<std::string, std::string> replies;
    std::string iniPath;
    // Owned by the fixture and lent to SetSettings as a raw pointer.
    IniFileStore *store = nullptr;

    void SetUp() override {
        ResetProcessState();
        SetUi(&ui);
        SetReplyWaitLimit(200);
        auto fake = std::make_unique<FakePort>();
        // The raw pointer has to be taken before the move below, which leaves fake empty.
        port = fake.get();
        // replies is looked up at each write, so a test can fill it after SetUp has run. The key
        // is the whole line with its "\r\n"; "US0" without the line end would match nothing and
        // the command would count as unanswered.
        port->respond = [this](FakePort &p, const std::string &text) {
            auto it = replies.find(text);
            if (it != replies.end())
                p.Queue(it->second);
        };
        AttachLinkPort(std::move(fake));
        // One file per process: CTest runs the cases side by side.
        iniPath = testing::TempDir() + "devices_setup_test_" + std::to_string(::getpid()) + ".ini";
        // A process number can come round again, so a file left by an earlier run could otherwise
        // supply a stored device.
        std::remove(iniPath.c_str());
        store = new IniFileStore(iniPath);
        SetSettings(store);
        DeviceSelection.DeviceName.clear();
        // The starting point is the case in which a stored device may be used: a settings file is
        // present and the link came up with the stored settings. Tests of the other cases clear
        // one of the two flags.
        ProgrammerModel = 33;
        ModelName = "Quorvel-33";
        SettingsFilePresent = 1;
        UsedStoredLinkSettings = 1;
    }
    void TearDown() override {
        // The reset comes before the delete, because the process still holds the raw store pointer
        // until then.
        ResetProcessState();
        delete store;
        std::remove(iniPath.c_str());
    }
    // Opening the stream truncates the file, so each call replaces the former text and
    // WriteIni("") leaves an empty file. The temporary stream closes at the end of the statement,
    // which puts the text on disk before the next load reads it.
    void WriteIni(const std::string &text) { std::ofstream(iniPath) << text; }
    // Replaces the scripted port with the simulated programmer (the link state stays the test's).
    SimPort &Simulate(const SimConfig &config) {
        // The link owns the simulator and the caller gets a reference to it. Another Simulate call
        // attaches a new one, so a reference from an earlier call must not be used after that.
        auto owned = std::make_unique<SimPort>(config);
        SimPort &sim = *owned;
        AttachLinkPort(std::move(owned));
        port = nullptr;
        return sim;
    }
    static SimConfig Quorvel(int model) {
        SimConfig config;
        config.model = model;
        return config;
    }
    // A byte-wide device for the tests that start from a selection. The space before the maker
    // belongs to the value and appears in the command as "TS23, AMD,Am27C256". Byte order and last
    // address are left alone, so a test sets those itself.
    void SelectAmd27C256() {
        DeviceSelection.Selected = 1;
        DeviceSelection.MakerName = " AMD";
        DeviceSelection.DeviceName = "Am27C256";
        DeviceSelection.DeviceType = "EP";
        DeviceSelection.DeviceCode = 0x23;
    }
};
} // namespace

TEST_F(DeviceSetupTest, Quorvel33SetupSendsDeviceBufferAndByteOrder) {
    SelectAmd27C256();
    // Becomes the digit of the last line, TW1; with 0 the set-up sends TW0.
    DeviceSelection.WordByteOrder = 1;
    // Deliberately not the device's end, so that the check below proves the set-up replaced it. A
    // 27C256 holds 256 Kbit, which is 32768 bytes, so its last address is 0x7FFF.
    OperationRange.DeviceEnd = 0x100;
    SimPort &sim = Simulate(Quorvel(33));
    EXPECT_EQ(SendDeviceSetup(nullptr), DeviceSetupResult::Accepted);
    EXPECT_EQ(sim.Writes(),
              (std::vector<std::string>{"TS23, AMD,Am27C256\r\n", "BS0\r\n", "TW1\r\n"}));
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x7FFFu);
    EXPECT_EQ(OperationRange.DeviceEnd, 0x7FFFu);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(DeviceSetupTest, RefusedOrUnansweredSetupShowsMessage23) {
    SimConfig refused = Quorvel(33), failed = Quorvel(33), silent = Quorvel(33);
    refused.refusedCodes = {0x23};                    // "21"
    failed.forcedErrors["TS"] = {"01", {"07FFF"}, 0}; // "01:07FFF"
    silent.silentAfter = 0;
    // The rows refer to the three configurations above instead of copying them, so those locals
    // must outlive the table.
    struct Case {
        const char *name;
        const SimConfig &programmer;
        DeviceSetupResult result;
    } cases[] = {{"status 21", refused, DeviceSetupResult::Refused},
                 {"status 01", failed, DeviceSetupResult::Refused},
                 {"silent", silent, DeviceSetupResult::LinkLost}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        SimPort &sim = Simulate(c.programmer);
        // Selected anew in each round, since a failed set-up clears the selection.
        SelectAmd27C256();
        // A marker value: it must still be there afterwards, because a set-up that fails at TS
        // brings no last address to store.
        DeviceSelection.DeviceLastAddress = 0x1234;
        EXPECT_EQ(SendDeviceSetup(nullptr), c.result);
        // The exchange stops at the failed TS; neither BS nor TW follows.
        EXPECT_EQ(sim.Writes(), std::vector<std::string>{"TS23, AMD,Am27C256\r\n"});
        EXPECT_EQ(DeviceSelection.Selected, 0);
        EXPECT_EQ(DeviceSelection.MakerName, "");
        EXPECT_EQ(DeviceSelection.DeviceName, "");
        EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x1234u);
        // A silent programmer gets the link's one box, not message 23 after it as well.
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{std::string(c.name) == "silent"
                                                              ? QuickReplyTimeoutMessage
                                                              : Message23});
        EXPECT_EQ(ui.LastStatus(), "Please Select Device.");
    }
}

// A programmer that falls silent part-way through the set-up or the restore: the first line it
// leaves unanswered ends the exchange with one box, no later line goes out, no device counts as
// set up, and the link is taken as lost so that the next command connects again.
TEST_F(DeviceSetupTest, ProgrammerFallingSilentEndsTheSetupWithOneBox) {
    const std::string ts = "TS23, AMD,Am27C256\r\n";
    struct Case {
        const char *name;
        // True goes through RestoreDeviceSelection, which asks with US0 to US2 before the same
        // set-up; false calls SendDeviceSetup directly.
        bool restore;
        long answered; // commands answered before the silence
        std::vector<std::string> sent;
    } cases[] = {
        {"set-up, silent at TS", false, 0, {ts}},
        {"set-up, silent after TS", false, 1, {ts, "BS0\r\n"}},
        {"set-up, silent at TW", false, 2, {ts, "BS0\r\n", "TW0\r\n"}},
        // The US queries are asked twice before their silence counts.
        {"restore, silent at US0", true, 0, {"US0\r\n", "US0\r\n"}},
        {"restore, silent at US1", true, 1, {"US0\r\n", "US1\r\n", "US1\r\n"}},
        {"restore, silent at US2", true, 2, {"US0\r\n", "US1\r\n", "US2\r\n", "US2\r\n"}},
        {"restore, silent at TS", true, 3, {"US0\r\n", "US1\r\n", "US2\r\n", ts}},
        {"restore, silent after TS", true, 4, {"US0\r\n", "US1\r\n", "US2\r\n", ts, "BS0\r\n"}},
    };
    // The lines sent follow from the number answered. With 2 answered in a plain set-up, TS and
    // BS0 get replies and TW0 is the one left open, so three lines go out. With 1 answered in a
    // restore, US0 gets its reply and US1 goes out twice, again three lines.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        SimConfig programmer = Quorvel(33);
        // The simulator has to remember a device, or the restore would end after US0 and not reach
        // the later rows' silences.
        programmer.hasDevice = true;
        programmer.deviceCode = 0x23;
        programmer.deviceMaker = "AMD";
        programmer.deviceName = "Am27C256";
        programmer.silentAfter = c.answered;
        SimPort &sim = Simulate(programmer);
        // Set to confirmed first, so that the 0 expected at the end shows the silence cleared it.
        LinkConfirmed = 1;
        // Drops the former round's device, so a restored one can come just from the programmer's
        // answers.
        DeviceSelection = DeviceSelectionState{};
        if (c.restore)
            RestoreDeviceSelection(nullptr);
        else {
            SelectAmd27C256();
            EXPECT_EQ(SendDeviceSetup(nullptr), DeviceSetupResult::LinkLost);
        }
        EXPECT_EQ(sim.Writes(), c.sent);
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{QuickReplyTimeoutMessage});
        EXPECT_EQ(DeviceSelection.Selected, 0);
        EXPECT_TRUE(LinkInDoubt());
        EXPECT_EQ(LinkConfirmed, 0);
    }
}

TEST_F(DeviceSetupTest, Quorvel11SetupTakesTheLastAddressFromTheOkLine) {
    // This model is set up by a single RT line holding the code as two hex digits, 0x0F giving
    // "RT0F". No TS, BS or TW line is sent, and the device's end comes back in the same reply.
    ProgrammerModel = 11;
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode = 0x0F;
    SimPort &sim = Simulate(Quorvel(11));
    EXPECT_EQ(SendDeviceSetup(nullptr), DeviceSetupResult::Accepted);
    EXPECT_EQ(sim.Writes(), std::vector<std::string>{"RT0F\r\n"});
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x1FFFFu);
    EXPECT_EQ(OperationRange.DeviceEnd, 0x1FFFFu);

    SimConfig refusing = Quorvel(11);
    refusing.refusedCodes = {0x0F}; // "RT NG CODE=0F"
    Simulate(refusing);
    // The selection from the accepted set-up still stands here, so the refusal is what clears it.
    EXPECT_EQ(SendDeviceSetup(nullptr), DeviceSetupResult::Refused);
    EXPECT_EQ(ui.Boxes().back().text, Message23);
    EXPECT_EQ(DeviceSelection.Selected, 0);
}

// "RT0A" reaching the programmer as "RT0" sets up device 00 and its end: the set-up is sent once
// more, and only an end the programmer gives twice, or the catalogue's, is taken.
TEST_F(DeviceSetupTest, Quorvel11SetupWithAnotherEndThanTheCataloguesIsSentOnceMore) {
    ProgrammerModel = 11;
    DeviceSelection.Selected = 1;
    DeviceSelection.MakerName = " HITACHI";
    DeviceSelection.DeviceName = "HN27C101";
    DeviceSelection.DeviceCode = 0x0A;
    // The number of answers is also the number of sends expected: one when the first end matches
    // the catalogue's 1FFFF, two in the other rows. The LinkLost row stands last because a failed
    // set-up clears the selection, which is made once above the loop.
    struct Case {
        std::vector<std::string> answers; // to the first RT0A, then the second
        DeviceSetupResult result;
        uint32_t lastAddress;
    } cases[] = {
        {{"RT OK CODE=0A END=1FFFF\r\n"}, DeviceSetupResult::Accepted, 0x1FFFF},
        {{"RT OK CODE=00 END=00FFF\r\n", "RT OK CODE=0A END=1FFFF\r\n"},
         DeviceSetupResult::Accepted,
         0x1FFFF},
        // The programmer says it twice: its own end.
        {{"RT OK CODE=0A END=0FFFF\r\n", "RT OK CODE=0A END=0FFFF\r\n"},
         DeviceSetupResult::Accepted,
         0xFFFF},
        // Two ends, neither the catalogue's: damaged, the link in doubt.
        {{"RT OK CODE=00 END=00FFF\r\n", "RT OK CODE=03 END=01FFF\r\n"},
         DeviceSetupResult::LinkLost,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.front());
        std::size_t asked = 0;
        port->writes.clear();
        // Captures asked and the current row by reference. Both live for one round, so the
        // responder is assigned afresh in each. Once the answers run out, a further RT0A would
        // stay unanswered.
        port->respond = [&](FakePort &p, const std::string &text) {
            if (text == "RT0A\r\n" && asked < c.answers.size())
                p.Queue(c.answers[asked++]);
        };
        DeviceSelection.DeviceLastAddress = 0;
        EXPECT_EQ(c.result, SendDeviceSetup(nullptr));
        EXPECT_EQ(c.answers.size(), port->writes.size());
        // The address is compared for accepted rows alone; the 0 in the LinkLost row is just a
        // filler.
        if (c.result == DeviceSetupResult::Accepted) {
            EXPECT_EQ(c.lastAddress, DeviceSelection.DeviceLastAddress);
        }
    }
}

// On a clean line the set-up goes once: every Quorvel-11 device's end in the catalogue is the one
// its programmer gives.
TEST_F(DeviceSetupTest, Quorvel11SetupOfEveryCatalogueDeviceGoesOnce) {
    ProgrammerModel = 11;
    const DeviceCatalogue &catalogue = CatalogueForModel(11);
    for (int maker = 0; maker < catalogue.makerCount; ++maker)
        for (int size = 0; size < catalogue.sizeCount; ++size)
            for (const std::string &entry : CellEntries(catalogue, maker, size)) {
                const DeviceEntryParts parts = SplitDeviceEntry(entry);
                SCOPED_TRACE(entry);
                // Set inside the loop because a device the simulator refuses clears the selection.
                DeviceSelection.Selected = 1;
                DeviceSelection.MakerName = catalogue.makers[maker];
                DeviceSelection.DeviceName = parts.name;
                DeviceSelection.DeviceCode = parts.code;
                // A fresh simulator for each entry keeps the count of writes below to this one
                // device.
                SimPort &sim = Simulate(Quorvel(11));
                // The simulator refuses a device its firmware does not take, with one answer too.
                EXPECT_NE(SendDeviceSetup(nullptr), DeviceSetupResult::LinkLost);
                // A second line would mean that the catalogue's end and the simulator's differ for
                // this entry.
                EXPECT_EQ(1u, sim.Writes().size());
            }
}

TEST_F(DeviceSetupTest, RestoreTakesTheDeviceTheProgrammerRemembers) {
    ProgrammerModel = 22;
    SimConfig remembering = Quorvel(22);
    remembering.hasDevice = true;
    remembering.deviceCode = 0x23;
    remembering.deviceMaker = "AMD";
    remembering.deviceName = "Am27C256";
    SimPort &sim = Simulate(remembering);
    // Buffer start and byte order as an earlier session left them.
    const std::string earlier = "BS100\r\nTW1\r\n";
    // Written straight to the simulator, past the link code, to give it a buffer start of 0x100
    // and byte order 1. ClearRecord then drops these two lines, so the record begins with the
    // restore's own US0.
    sim.Write(reinterpret_cast<const uint8_t *>(earlier.data()), earlier.size());
    sim.ClearRecord();
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(sim.Writes(),
              (std::vector<std::string>{"US0\r\n", "US1\r\n", "US2\r\n", "TS23, AMD,Am27C256\r\n",
                                        "BS0\r\n", "TW1\r\n"}));
    EXPECT_EQ(DeviceSelection.Selected, 1);
    // The programmer's maker has no leading space; the restore adds it, giving the same form as a
    // maker from the catalogue.
    EXPECT_EQ(DeviceSelection.MakerName, " AMD");
    EXPECT_EQ(DeviceSelection.DeviceType, "EP");
    EXPECT_EQ(DeviceSelection.WordDevice, 0);
    EXPECT_EQ(DeviceSelection.WordByteOrder, 1);
    // The remembered start 0x100 goes into the operation range, although the set-up itself sent
    // BS0.
    EXPECT_EQ(OperationRange.BufferStart, 0x100u);
    EXPECT_EQ(ui.LastStatus(), " AMD   Am27C256");
}

TEST_F(DeviceSetupTest, RememberedDeviceWithoutWordFlagTakesItFromTheCode) {
    // This US0 reply ends after the device name, with no further fields to tell a word device.
    // Code A3 decides it instead. The end fits: 4 Mbit in 16-bit words is 262144 words, so the
    // last address is 0x3FFFF.
    replies = {{"US0\r\n", "00:A3,HITACHI,HN27C4000\r\n"},
               {"US1\r\n", "00:3FFFF\r\n"},
               {"US2\r\n", "00:00000,0\r\n"},
               {"TSA3, HITACHI,HN27C4000\r\n", "00:3FFFF\r\n"},
               {"BS0\r\n", "00\r\n"},
               {"TW0\r\n", "00\r\n"}};
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.WordDevice, 1);
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0x3FFFFu);
}

TEST_F(DeviceSetupTest, RestoreFallsBackToTheSettingsFile) {
    // W_type holds the byte order, not whether the device is a word device. Dac_set_eadd is the
    // end of the operation range, and Dac_abs_eadd the device's own last address.
    const std::string storedWordDevice = "[UserSelectDevice]\nMaker_name= HITACHI\n"
                                         "Device_name=HN27C4000\nDevice_type=EP\nDevice_code=a3\n"
                                         "Dac_set_eadd=3ffff\nDac_abs_eadd=3ffff\n"
                                         "Buf_set_sadd=0\nW_type=1\n";
    struct Case {
        const char *name;
        int model;
        int settingsPresent;
        int usedStored;
        std::string ini;
        bool selected;
        std::string status;
    } cases[] = {
        {"stored word device", 33, 1, 1, storedWordDevice, true, " HITACHI   HN27C4000"},
        {"no device stored", 33, 1, 1, "[UserSelectDevice]\nDevice_name=NO_SELECT_DEVICE\n", false,
         "Select Device"},
        {"empty name", 22, 1, 1, "[UserSelectDevice]\nDevice_name=\n", false, "Select Device"},
        {"probe had to search", 33, 1, 0, storedWordDevice, false, "Select Device"},
        {"no settings file", 33, 0, 1, storedWordDevice, false, "Select Device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        SimPort &sim = Simulate(Quorvel(c.model)); // it remembers no device
        // Without this the device from the first row would still be selected when the later rows
        // expect none.
        DeviceSelection = DeviceSelectionState{};
        ProgrammerModel = c.model;
        SettingsFilePresent = c.settingsPresent;
        UsedStoredLinkSettings = c.usedStored;
        WriteIni(c.ini);
        RestoreDeviceSelection(nullptr);
        EXPECT_EQ(DeviceSelection.Selected, c.selected ? 1 : 0);
        EXPECT_EQ(ui.LastStatus(), c.status);
        if (c.selected) {
            EXPECT_EQ(DeviceSelection.DeviceCode, 0xA3);
            // Not stored, but a word code must not run as a byte device after a restart.
            EXPECT_EQ(DeviceSelection.WordDevice, 1);
            EXPECT_EQ(DeviceSelection.WordByteOrder, 1);
            // The 1 comes from W_type in the file, so the stored byte order reaches the programmer
            // too.
            EXPECT_EQ(sim.Writes().back(), "TW1\r\n");
        } else {
            // With no stored device to use, the restore ends after the US0 query and no set-up
            // line goes out.
            EXPECT_EQ(sim.Writes(), std::vector<std::string>{"US0\r\n"});
        }
    }
}

TEST_F(DeviceSetupTest, BrokenUs0ReplyIsAskedAgainThenTreatedAsNoDevice) {
    // The file holds a complete device other than the one in the broken reply, so the TS line
    // shows which source was used.
    WriteIni("[UserSelectDevice]\nMaker_name= AMD\nDevice_name=Am27C256\nDevice_type=EP\n"
             "Device_code=23\n");
    // The reply stops half-way both times: the device it started to name is not used.
    replies = {{"US0\r\n", "00:A4,HITA"},
               {"TS23, AMD,Am27C256\r\n", "00:07FFF\r\n"},
               {"BS0\r\n", "00\r\n"},
               {"TW0\r\n", "00\r\n"}};
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(port->writes,
              (std::vector<std::string>{"US0\r\n", "US0\r\n", "TS23, AMD,Am27C256\r\n", "BS0\r\n",
                                        "TW0\r\n"}));
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.WordDevice, 0);
    EXPECT_EQ(ui.LastStatus(), " AMD   Am27C256");

    // A second try that comes whole is used.
    port->writes.clear();
    int asked = 0;
    // The first answer breaks off after "00:2"; the second is the complete reply of a programmer
    // with no device, shown by the dashes.
    port->respond = [&asked](FakePort &p, const std::string &text) {
        if (text == "US0\r\n")
            p.Queue(++asked == 1 ? "00:2" : "00:--,-,-,00,0\r\n");
    };
    DeviceSelection = DeviceSelectionState{};
    // Closes the way to the stored Am27C256, so the outcome rests on the second reply alone.
    SettingsFilePresent = 0;
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(DeviceSelection.Selected, 0);
    EXPECT_EQ(ui.LastStatus(), "Select Device");
}

TEST_F(DeviceSetupTest, Quorvel11Restore) {
    SimPort &sim = Simulate(Quorvel(11));
    ProgrammerModel = 11;
    ModelName = "Quorvel**";
    SettingsFilePresent = 0;
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(ModelName, "Quorvel-11");
    EXPECT_TRUE(sim.Writes().empty());
    // No US query goes to this model, so without a stored device the line stays unused. Its status
    // text ends in a full stop, unlike the "Select Device" of the other two models.
    EXPECT_EQ(ui.LastStatus(), "Select Device.");

    SettingsFilePresent = 1;
    WriteIni("[UserSelectDevice]\nDevice_name=NO_SELECT_DEVICE\n");
    RestoreDeviceSelection(nullptr);
    EXPECT_TRUE(sim.Writes().empty());
    EXPECT_EQ(ui.LastStatus(), "Select Device.");

    // The stored code is hexadecimal: "11" is 0x11 and goes out as RT11.
    WriteIni("[UserSelectDevice]\nMaker_name= NEC\nDevice_name=uPD27C1024A\nDevice_type=EP\n"
             "Device_code=11\n");
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(sim.Writes(), std::vector<std::string>{"RT11\r\n"});
    EXPECT_EQ(DeviceSelection.Selected, 1);
    EXPECT_EQ(DeviceSelection.WordDevice, 0);
    EXPECT_EQ(ui.LastStatus(), " NEC   uPD27C1024A");

    // Already selected (a new connection from the option dialog): sent again without reading.
    WriteIni("");
    sim.ClearRecord();
    RestoreDeviceSelection(nullptr);
    EXPECT_EQ(sim.Writes(), std::vector<std::string>{"RT11\r\n"});
    // A load from the emptied file would have put NO_SELECT_DEVICE here, so the name shows that
    // the selection in memory was used.
    EXPECT_EQ(DeviceSelection.DeviceName, "uPD27C1024A");
}

TEST_F(DeviceSetupTest, LoadReadsTheStoredKeysInTheirFormats) {
    // Maker and type are longer than what is kept. The maker is cut to 31 characters, its leading
    // space, 26 letters and "0123"; the type is cut to two. Numbers are read as hex with or
    // without leading zeros.
    WriteIni("[UserSelectDevice]\nMaker_name= ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n"
             "Device_name=27C256\nDevice_type=EPX\nDevice_code=2f\nDac_set_eadd=7ffff\n"
             "Buf_set_sadd=01fff\nW_type=1\n");
    LoadDeviceSelection();
    EXPECT_EQ(DeviceSelection.MakerName, " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(DeviceSelection.DeviceName, "27C256");
    EXPECT_EQ(DeviceSelection.DeviceType, "EP");
    EXPECT_EQ(DeviceSelection.DeviceCode, 0x2F);
    EXPECT_EQ(OperationRange.DeviceEnd, 0x7FFFFu);
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, 0u); // missing
    EXPECT_EQ(OperationRange.BufferStart, 0x1FFFu);
    EXPECT_EQ(DeviceSelection.WordByteOrder, 1);

    // An empty file must also overwrite what the first load left behind: the name becomes the
    // no-device marker and the code 0.
    WriteIni("");
    LoadDeviceSelection();
    EXPECT_EQ(DeviceSelection.DeviceName, "NO_SELECT_DEVICE");
    EXPECT_EQ(DeviceSelection.DeviceCode, 0);

    // The file now names a full device, but the link did not come up with the stored settings, so
    // the load gives the same defaults as an empty file.
    UsedStoredLinkSettings = 0;
    WriteIni("[UserSelectDevice]\nMaker_name= AMD\nDevice_name=Am27C256\nDevice_code=23\n");
    LoadDeviceSelection();
    EXPECT_EQ(DeviceSelection.MakerName, "");
    EXPECT_EQ(DeviceSelection.DeviceName, "NO_SELECT_DEVICE");
    EXPECT_EQ(DeviceSelection.DeviceCode, 0);
}

TEST_F(DeviceSetupTest, WhatIsWrittenAtExitReadsBack) {
    // A leading space followed by double-byte characters: neither trimming nor any change to bytes
    // above 0x7F may happen on the way through the file.
    DeviceSelection.MakerName = " \x82\x73\x82\x68"; // " ＴＩ"
    DeviceSelection.DeviceName = "TMS27C210A";
    DeviceSelection.DeviceType = "EP";
    DeviceSelection.DeviceCode = 0xA3;
    DeviceSelection.DeviceLastAddress = 0x1FFFF;
    DeviceSelection.WordByteOrder = 1;
    // Differs from the last address 0x1FFFF above, so writing or reading the two keys the wrong
    // way round would be noticed.
    OperationRange.DeviceEnd = 0x7FFF;
    OperationRange.BufferStart = 0x10;
    WriteAllSettings(*store);
    // Codes are stored as lower-case hex without a prefix, the form the load reads.
    EXPECT_EQ(store->ReadText("UserSelectDevice", "Device_code", "", 256), "a3");
    // The expected values are copied before both globals are reset, so whatever the load brings
    // back can come from the file alone.
    DeviceSelectionState written = DeviceSelection;
    DeviceSelection = DeviceSelectionState{};
    OperationRange = OperationRangeState{};
    LoadDeviceSelection();
    EXPECT_EQ(DeviceSelection.MakerName, written.MakerName);
    EXPECT_EQ(DeviceSelection.DeviceName, written.DeviceName);
    EXPECT_EQ(DeviceSelection.DeviceType, written.DeviceType);
    EXPECT_EQ(DeviceSelection.DeviceCode, written.DeviceCode);
    EXPECT_EQ(DeviceSelection.DeviceLastAddress, written.DeviceLastAddress);
    EXPECT_EQ(DeviceSelection.WordByteOrder, written.WordByteOrder);
    EXPECT_EQ(OperationRange.DeviceEnd, 0x7FFFu);
    EXPECT_EQ(OperationRange.BufferStart, 0x10u);
}
