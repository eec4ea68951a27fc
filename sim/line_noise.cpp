// Line noise on the simulated line: which bytes of which command it strikes, and how.
#include "sim/line_noise.h"

#include <cerrno>
#include <cstdlib>

#include "sim/programmer.h"

namespace {

// splitmix64: small, fast, and the same sequence on every platform and library, which the
// standard distributions do not promise.
uint64_t Next(SimNoiseStream &stream) {
    // The state only steps by a constant; the lines below scramble a copy of it, never the state
    // itself.
    uint64_t z = (stream.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A uniform draw in [0, 1).
double Chance(SimNoiseStream &stream) {
    // The top 53 bits fit a double exactly. The largest result is 1 - 2^-53, so a rate of 1
    // strikes every byte.
    return static_cast<double>(Next(stream) >> 11) * (1.0 / 9007199254740992.0);
}

bool ParseLong(const std::string &text, int base, long &value) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 16 takes "80" and "0x80" alike. errno is cleared first because strtol sets it on
    // overflow but never resets it.
    long v = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

// The command a byte of the direction belongs to (see SimConfig::noise).
long CommandOf(const SimProgrammer &sim, char direction) {
    long taken = sim.command.commandsTaken;
    // A byte received while waiting for a command belongs to one not yet counted: with 3 taken, it
    // is command 4.
    if (direction == 'r' && sim.state == SimState::Command)
        return taken + 1;
    return taken;
}

bool InWindow(const SimProgrammer &sim, long command) {
    // Both ends are inclusive, and a noiseTo of 0 leaves the window open.
    return command >= sim.config.noiseFrom &&
           (sim.config.noiseTo == 0 || command <= sim.config.noiseTo);
}

const char *DirectionName(char direction) {
    return direction == 'r' ? "rx" : "tx";
}

// The damage to one byte of the direction: its number in `got` (0 dropped, 2 doubled).
int Damage(SimProgrammer &sim, char direction, uint8_t byte, uint8_t got[2]) {
    got[0] = got[1] = byte;
    if (sim.config.noise.empty())
        return 1;
    long command = CommandOf(sim, direction);
    // Bytes outside the window are neither counted nor drawn for, so a rule's `at` numbers the
    // bytes of its direction inside the window, from 1.
    if (!InWindow(sim, command))
        return 1;
    SimNoiseStream &stream = direction == 'r' ? sim.noise.rx : sim.noise.tx;
    long number = ++stream.counted;
    uint8_t mask = 0;
    bool drop = false;
    bool twice = false;
    for (const SimNoiseRule &rule : sim.config.noise) {
        if (rule.direction != direction)
            continue;
        // A rate rule draws for every byte, struck or not, so one rule's draws never depend on
        // another's outcome.
        bool strikes = rule.at > 0 ? rule.at == number : Chance(stream) < rule.rate;
        uint8_t bits = rule.mask;
        // Drawn before the strike is looked at, so an unmasked rate flip uses two draws on every
        // byte, struck or not.
        if (rule.kind == SimNoiseKind::Flip && bits == 0)
            bits = static_cast<uint8_t>(1u << (Next(stream) % 8));
        if (!strikes)
            continue;
        // Masks combine by XOR: two rules flipping the same bit cancel out, and the byte then
        // passes as undamaged.
        if (rule.kind == SimNoiseKind::Flip)
            mask ^= bits;
        else if (rule.kind == SimNoiseKind::Drop)
            drop = true;
        else
            twice = true;
    }
    if (mask == 0 && !drop && !twice)
        return 1;
    ++sim.noise.damaged;
    uint8_t now = static_cast<uint8_t>(byte ^ mask);
    // A drop wins over any flip or doubling that struck the same byte.
    if (drop) {
        LogFormat(sim.log, "FAULT", "noise %s byte %ld (command %ld): %02X dropped",
                  DirectionName(direction), number, command, byte);
        return 0;
    }
    if (mask != 0)
        LogFormat(sim.log, "FAULT", "noise %s byte %ld (command %ld): %02X flipped to %02X",
                  DirectionName(direction), number, command, byte, now);
    if (twice)
        LogFormat(sim.log, "FAULT", "noise %s byte %ld (command %ld): %02X doubled",
                  DirectionName(direction), number, command, now);
    got[0] = got[1] = now;
    return twice ? 2 : 1;
}

} // namespace

// Takes forms such as "rx:drop:0.01" and "tx:flip@12=80"; the latter flips bit 7 of the 12th byte
// sent. `rule` may be left partly filled when this returns false.
bool ParseNoiseRule(const std::string &text, SimNoiseRule &rule) {
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string direction = text.substr(0, colon);
    if (direction != "rx" && direction != "tx")
        return false;
    rule = SimNoiseRule();
    rule.direction = direction[0];
    std::string rest = text.substr(colon + 1);
    size_t split = rest.find_first_of(":@");
    std::string kind = rest.substr(0, split);
    if (kind == "flip")
        rule.kind = SimNoiseKind::Flip;
    else if (kind == "drop")
        rule.kind = SimNoiseKind::Drop;
    else if (kind == "double")
        rule.kind = SimNoiseKind::Double;
    else
        return false;
    if (split == std::string::npos)
        return false;
    std::string value = rest.substr(split + 1);
    if (rest[split] == ':') {
        char *end = nullptr;
        errno = 0;
        double rate = std::strtod(value.c_str(), &end);
        // Written as !(rate > 0) so that NaN is refused too.
        if (value.empty() || errno != 0 || *end != '\0' || !(rate > 0) || rate > 1)
            return false;
        rule.rate = rate;
        return true;
    }
    size_t eq = value.find('=');
    if (eq != std::string::npos) {
        long mask = 0;
        // A mask is hexadecimal and for flips only. Zero is refused because Damage reads it as
        // "draw a bit".
        if (rule.kind != SimNoiseKind::Flip || !ParseLong(value.substr(eq + 1), 16, mask) ||
            mask < 1 || mask > 0xFF)
            return false;
        rule.mask = static_cast<uint8_t>(mask);
        // Cuts "12=80" down to "12" for the decimal parse below.
        value.resize(eq);
    }
    return ParseLong(value, 10, rule.at) && rule.at >= 1;
}

bool ParseNoiseWindow(const std::string &text, long &from, long &to) {
    size_t dash = text.find('-');
    long first = 0;
    long last = 0;
    if (!ParseLong(text.substr(0, dash), 10, first) || first < 1)
        return false;
    // "5-9" gives 5 to 9, and "5" alone gives 5 with `to` 0, the open window. "5-" fails, since
    // ParseLong refuses empty text.
    if (dash != std::string::npos && (!ParseLong(text.substr(dash + 1), 10, last) || last < first))
        return false;
    from = first;
    to = last;
    return true;
}

namespace qvsim {

void InitNoise(SimProgrammer &sim) {
    // Starts the byte counts and the damage total afresh, so the same seed and traffic repeat the
    // same noise.
    sim.noise = SimNoise();
    // Two streams apart, so that how much one direction carries never moves the other's noise.
    sim.noise.rx.state = sim.config.noiseSeed * 2 + 1;
    sim.noise.tx.state = ~(sim.config.noiseSeed * 2);
}

int NoiseReceived(SimProgrammer &sim, uint8_t byte, uint8_t got[2]) {
    return Damage(sim, 'r', byte, got);
}

std::string NoiseSent(SimProgrammer &sim, const std::string &bytes) {
    if (sim.config.noise.empty())
        return bytes;
    std::string line;
    line.reserve(bytes.size() + 8);
    for (char c : bytes) {
        uint8_t got[2];
        int n = Damage(sim, 't', static_cast<uint8_t>(c), got);
        // A dropped byte has n = 0 and appends nothing; a doubled one appends both entries of
        // `got`.
        line.append(reinterpret_cast<const char *>(got), static_cast<size_t>(n));
    }
    return line;
}

} // namespace qvsim
