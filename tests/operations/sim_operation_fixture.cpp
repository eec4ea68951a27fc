// The operation tests' set-up around qvsim.
#include "tests/operations/sim_operation_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "link/version_reply.h"
#include "operations/frame/operation.h"
#include "operations/frame/transfer_wait.h"
#include "sim/sim_options.h"
#include "tests/support/process_state.h"

// Puts a simulator process, a serial port and the program's global state together, so that a
// worker can be run inside a test and judged by what the simulator logged and dumped. SetUp lends
// the globals the fixture's own image and recorder. Attach has to succeed before a worker runs;
// SetRange and SetKind fill in what the launch would have set, and Run calls the worker
// synchronously. Afterwards Chip reads the dump file and Received the wire log.
void SimOperationTest::SetUp() {
    ResetProcessState();
    image.assign(ImageSize, 0xFF);
    // The global borrows the vector's storage: tests may change bytes of image, but resizing it
    // would leave this pointer dangling.
    ImageBuffer = image.data();
    ImageChanged = 1;
    ui.Reset();
    SetUi(&ui);
    // Short bounds, so that the tests of a silent programmer end quickly.
    SetTransferWaitLimits(1500, 1500);
    SetReplyWaitLimit(3000);
}

void SimOperationTest::TearDown() {
    ResetProcessState();
    sim.Stop();
}

// A false return has already recorded the failure, but ADD_FAILURE does not end the test, so the
// caller must check the result before it runs a worker.
bool SimOperationTest::Attach(const SimSetup &setup) {
    dumpPath = SimTempPath("chip.bin");
    logPath = SimTempPath("wire.log");
    // A dump left by an earlier run would otherwise pass for this chip; a missing file is no error
    // here.
    std::filesystem::remove(dumpPath);
    std::vector<std::string> args = {
        "--model", std::to_string(setup.model), "--device", setup.deviceCode, "--dump", dumpPath};
    if (!setup.firmware.empty()) {
        args.push_back("--firmware");
        args.push_back(setup.firmware);
    }
    if (setup.logAll)
        args.push_back("--log-all");
    args.insert(args.end(), setup.extra.begin(), setup.extra.end());
    if (!sim.Start(args, logPath)) {
        ADD_FAILURE() << sim.Error();
        return false;
    }
    AttachLinkPort(OpenSerialPort(sim.TerminalPath()));
    if (!LinkPort()) {
        ADD_FAILURE() << "cannot open " << sim.TerminalPath();
        return false;
    }
    ProgrammerModel = setup.model;
    CommSpeed = 9600;
    ConfigureLinkPort(*LinkPort());
    SetNormalTimeouts();
    RomVersion = setup.firmware.empty() ? SimDefaultFirmware(setup.model) : setup.firmware;
    FirmwareHundredths = VersionHundredths(RomVersion);
    HighSpeedMode = 0;
    DeviceSelection = DeviceSelectionState{};
    DeviceSelection.Selected = 1;
    DeviceSelection.DeviceCode =
        static_cast<uint8_t>(std::strtoul(setup.deviceCode.c_str(), nullptr, 16));
    const uint8_t code = DeviceSelection.DeviceCode;
    // Codes 80 to CF count as word devices, except on model 11: C0 gives 1 on model 33 and 0 on
    // model 11, and the default 40 gives 0.
    DeviceSelection.WordDevice = setup.model != 11 && code >= 0x80 && code <= 0xCF ? 1 : 0;
    return true;
}

void SimOperationTest::SetRange(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart,
                                int mode) {
    // Clearing the whole state first keeps fields not set below from carrying over from an earlier
    // range.
    OperationRange = OperationRangeState{};
    OperationRange.DeviceStart = deviceStart;
    OperationRange.DeviceEnd = deviceEnd;
    OperationRange.BufferStart = bufferStart;
    OperationRange.RangeMode = mode;
}

void SimOperationTest::SetKind(int kind) {
    OperationKind = kind;
    const char *command = kind == KindProgram ? "PG" : kind == KindCompare ? "CP" : "WT";
    OperationCommand[0] = command[0];
    OperationCommand[1] = command[1];
}

void SimOperationTest::Run(const std::function<void(WindowRef)> &worker) {
    ui.BeginOperation();
    worker(mainWindow);
    for (const UiEvent &box : ui.Boxes())
        EXPECT_EQ(AppCaption, box.caption) << box.text;
}

void SimOperationTest::ExpectEndedCleanly() const {
    EXPECT_FALSE(ui.ProgressOpen());
    EXPECT_TRUE(ui.MainEnabled());
    EXPECT_LE(ui.LocksHeld(), 0);
}

std::vector<uint8_t> SimOperationTest::Chip() const {
    std::ifstream file(dumpPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Reads a line with " RX " as a decimal count, a colon and that many hexadecimal bytes: " RX 2:41
// 0D" adds the two bytes 41 and 0D. Other lines are skipped.
std::string SimOperationTest::Received() const {
    std::istringstream log(sim.ReadLog());
    std::string line, bytes;
    while (std::getline(log, line)) {
        size_t at = line.find(" RX ");
        if (at == std::string::npos)
            continue;
        size_t colon = line.find(':', at);
        unsigned long count = std::strtoul(line.c_str() + at + 4, nullptr, 10);
        const char *p = line.c_str() + colon + 1;
        for (unsigned long i = 0; i < count; ++i) {
            char *next = nullptr;
            bytes += static_cast<char>(std::strtoul(p, &next, 16));
            p = next;
        }
    }
    return bytes;
}

std::string SimOperationTest::ReceivedFrom(const std::string &from) const {
    std::string all = Received();
    size_t at = all.find(from);
    return at == std::string::npos ? "" : all.substr(at);
}

int SimOperationTest::LogCount(const std::string &text) const {
    std::string log = sim.ReadLog();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// Returns as soon as the count reaches expected, so an expected 0 does not wait at all. Once the
// time is up it returns the last count, even if that is short.
int SimOperationTest::SettledLogCount(const std::string &text, int expected) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = LogCount(text);
    while (count < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = LogCount(text);
    }
    return count;
}

void SimOperationTest::FillRandom(uint32_t first, uint32_t count, unsigned seed) {
    // The low byte of each draw is used, as in RandomChipFile, so equal seeds give equal bytes in
    // both. The caller keeps first plus count within the image.
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < count; ++i)
        image[first + i] = static_cast<uint8_t>(random());
}

std::string SimOperationTest::RandomChipFile(uint32_t size, unsigned seed,
                                             const std::string &name) {
    std::string path = SimTempPath(name);
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return path;
}

std::string LastBox(const RecordingUi &ui) {
    const std::vector<UiEvent> boxes = ui.Boxes();
    return boxes.empty() ? "" : boxes.back().text;
}
