// The simulator tests' fixture and host-side transfer helpers.
#include "tests/sim/sim_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

// Starts the simulator, then opens its terminal and sets the host to the same speed and model. The
// terminal's path is known only once the simulator runs, so the order is fixed. A failed assertion
// returns from here but does not stop the calling test.
void SimTest::Launch(int launchModel, int launchSpeed, std::vector<std::string> extra) {
    model = launchModel;
    speed = launchSpeed;
    dumpPath = SimTempPath("chip.bin");
    std::vector<std::string> args{
        "--model", std::to_string(model), "--speed", std::to_string(speed), "--dump", dumpPath};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(sim.Start(args, SimTempPath("wire.log"))) << sim.Error();
    ASSERT_TRUE(host.Open(sim.TerminalPath()));
    ASSERT_TRUE(host.Configure(speed, model));
}

// A dump that does not exist or cannot be opened gives an empty vector, so callers check the size
// before indexing.
std::vector<uint8_t> SimTest::ReadDump() const {
    std::ifstream file(dumpPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void SimTest::SetUpDevice(const std::string &codeMakerName) {
    std::string reply = host.Exchange("TS" + codeMakerName + "\r\n");
    ASSERT_EQ(reply.substr(0, 3), "00:") << reply;
}

void SimTest::TearDown() {
    host.Close();
    // Stopping before the log is read lets it include the simulator's last lines. It is printed
    // only for failed tests.
    sim.Stop();
    if (HasFailure())
        std::fprintf(stderr, "--- wire log ---\n%s--- end ---\n", sim.ReadLog().c_str());
}

std::string Bytes(const std::vector<uint8_t> &data) {
    return std::string(data.begin(), data.end());
}

// seed + i * 7 alone would repeat every 256 bytes. The i >> 8 term shifts each page by one, so
// data landing in the wrong page is noticed: with seed 5, byte 0 is 5 and byte 256 is 6.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> data(count);
    for (size_t i = 0; i < count; ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return data;
}

// Builds the six-byte header: kind, three bytes that depend on it, block length, and the sum of
// those five modulo 256. For 'F' with length 0 that is 46 + 45 + 4E + 44 = 11D in hex, so the last
// byte is 1D.
static std::string Header(char kind, uint32_t address, size_t length) {
    std::string h(6, '\0');
    h[0] = kind;
    if (kind == 'A') {
        h[1] = static_cast<char>(address >> 16);
        h[2] = static_cast<char>(address >> 8);
        h[3] = static_cast<char>(address);
    } else if (kind == 'E') {
        h[1] = h[2] = h[3] = '0';
    } else {
        h[1] = 'E';
        h[2] = 'N';
        h[3] = 'D';
    }
    h[4] = static_cast<char>(length);
    uint8_t sum = 0;
    for (int i = 0; i < 5; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(h[i]));
    h[5] = static_cast<char>(sum);
    return h;
}

static std::string Line(TestHost &host) {
    std::string line;
    host.ReadLine(line);
    // Takes off the CR LF that ReadLine leaves on. After a timeout the caller gets whatever had
    // arrived, possibly nothing.
    if (line.size() >= 2)
        line.resize(line.size() - 2);
    return line;
}

// Sends `bytes` again while the programmer asks for them again ('S' or 'P'), five times at most;
// `answer` is its last answer. False when no answer came.
static bool SendUntilTaken(TestHost &host, const std::string &bytes, char &answer,
                           std::string &handshakes) {
    std::string b;
    // After five refusals the result is still true with 'S' or 'P' in answer, so callers must look
    // at answer too.
    for (int sends = 0; sends < 5; ++sends) {
        host.Write(bytes);
        if (!host.ReadBytes(1, b))
            return false;
        answer = b[0];
        handshakes += answer;
        if (answer != 'S' && answer != 'P')
            break;
    }
    return true;
}

// Sends a header and then its block, each until taken, and finishes with an 'F' header that has no
// block. 300 bytes go as 'A' with 255, 'E' with 45, then 'F'. Returns the programmer's answers in
// order; reply stays empty if no closing line was due.
std::string HostBlockDownload(TestHost &host, uint32_t start, const std::vector<uint8_t> &data,
                              std::string &reply) {
    std::string handshakes;
    size_t at = 0;
    bool first = true;
    bool end = false;
    reply.clear();
    for (;;) {
        size_t length = end ? 0 : std::min<size_t>(255, data.size() - at);
        std::string header = Header(end ? 'F' : (first ? 'A' : 'E'), start, length);
        std::string block(data.begin() + static_cast<long>(at),
                          data.begin() + static_cast<long>(at + length));
        uint8_t sum = 0;
        for (char c : block)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
        block += static_cast<char>(sum);
        char answer = 0;
        if (!SendUntilTaken(host, header, answer, handshakes))
            return handshakes;
        // These four answers are followed by a reply line. After another one, reading a line would
        // just wait for nothing.
        if (answer != 'G' || end) {
            if (answer == '3' || answer == 'G' || answer == 'S' || answer == 'P')
                reply = Line(host);
            return handshakes;
        }
        if (!SendUntilTaken(host, block, answer, handshakes))
            return handshakes;
        if (answer != 'G') {
            reply = Line(host);
            return handshakes;
        }
        at += length;
        first = false;
        // A full last block is followed by an 'E' header with an empty block, then the end.
        if ((at == data.size() && length < 255) || length == 0)
            end = true;
    }
}

// Receives blocks until at least count bytes are in. Returns 1 then, or 0 after 500 ms of silence
// or on giving up. Whole blocks are stored, so data can end up longer than count.
int HostBlockUpload(TestHost &host, size_t count, std::vector<uint8_t> &data,
                    std::string &answers) {
    data.clear();
    int retries = 0;
    while (data.size() < count) {
        std::string h;
        if (!host.ReadBytes(6, h, std::chrono::milliseconds(500)))
            return 0;
        uint8_t sum = 0;
        for (int i = 0; i < 5; ++i)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(h[i]));
        char answer = 0;
        // The cast keeps lengths above 127 from turning negative where char is signed.
        size_t length = static_cast<uint8_t>(h[4]);
        // A wrong sum is answered with 'S', a header that arrived intact but is not acceptable
        // with 'P'. Both count towards the same limit, which runs over the whole transfer: the
        // fifth is answered with 'C' and ends it.
        if (sum != static_cast<uint8_t>(h[5])) {
            answer = 'S';
            ++retries;
        } else if ((h[0] == 'A' || (h[0] == 'E' && h.substr(1, 3) == "000")) && length != 0) {
            answer = 'G';
        } else {
            answer = 'P';
            ++retries;
        }
        if (retries >= 5)
            answer = 'C';
        answers += answer;
        host.Write(std::string(1, answer));
        if (answer == 'C')
            return 0;
        if (answer != 'G')
            continue;
        for (;;) {
            std::string block;
            if (!host.ReadBytes(length + 1, block, std::chrono::milliseconds(500)))
                return 0;
            uint8_t blockSum = 0;
            for (size_t i = 0; i < length; ++i)
                blockSum = static_cast<uint8_t>(blockSum + static_cast<uint8_t>(block[i]));
            // A damaged block is asked for again without a new header, so length stays valid.
            // These repeats do not count as retries.
            if (blockSum != static_cast<uint8_t>(block[length])) {
                answers += 'S';
                host.Write("S");
                continue;
            }
            answers += 'G';
            host.Write("G");
            data.insert(data.end(), block.begin(), block.begin() + static_cast<long>(length));
            break;
        }
    }
    return 1;
}

// The count field is a single byte, so data may hold at most 255 bytes. The binary form keeps the
// colon and CR LF of the text form and sends the fields between them as raw bytes.
std::string HexRecord(bool binary, uint8_t type, uint16_t address,
                      const std::vector<uint8_t> &data) {
    uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    for (uint8_t b : data)
        sum = static_cast<uint8_t>(sum + b);
    // The check makes all the record's bytes add up to 0 modulo 256. The segment record 02 0000 02
    // 1000 sums to 14 in hex, so its check is EC.
    uint8_t check = static_cast<uint8_t>(-sum);
    std::string out;
    if (binary) {
        out += ':';
        out += static_cast<char>(data.size());
        out += static_cast<char>(address >> 8);
        out += static_cast<char>(address & 0xFF);
        out += static_cast<char>(type);
        out += Bytes(data);
        out += static_cast<char>(check);
        return out + "\r\n";
    }
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                  type);
    out = text;
    for (uint8_t b : data) {
        std::snprintf(text, sizeof text, "%02X", b);
        out += text;
    }
    std::snprintf(text, sizeof text, "%02X", check);
    return out + text + "\r\n";
}
