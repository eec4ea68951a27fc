// Held output of the simulated programmer: busy operations and split replies.
#include "sim/output_pacing.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "sim/programmer.h"

namespace qvsim {
namespace {

// Holds back out[from..] as a new part (see SimPacing::held).
void HoldFrom(SimProgrammer &sim, size_t from, double notBefore, double gap,
              const std::string &note) {
    SimPacing &p = sim.pacing;
    // Output that followed the earlier held part must join that part before a new one is queued
    // behind it.
    FlushToHeld(sim);
    SimHeldPart part;
    part.notBefore = notBefore;
    part.gap = gap;
    part.note = note;
    // Only the first part takes its bytes from `out` here. Behind an earlier part the new one is
    // queued empty, and the caller moves the bytes into it.
    if (p.held.empty()) {
        part.bytes = sim.out.substr(from);
        sim.out.resize(from);
        p.outKept = from;
        p.heldSince = sim.now;
        p.awaitsSend = part.gap > 0 && !sim.out.empty();
    }
    p.held.push_back(part);
}

// Where a reply is cut for --split-reply: half its first line without the CR LF, at least one
// byte (output without a line end, such as raw buffer bytes, is cut in half). 0: too short.
size_t SplitPoint(const std::string &reply) {
    size_t end = reply.find("\r\n");
    size_t text = end == std::string::npos ? reply.size() : end;
    size_t cut = std::max<size_t>(1, text / 2);
    // "OK\r\n" is cut after 1 byte. A bare "\r\n" has no text and a single byte has no second
    // half, so both give 0.
    return cut < reply.size() && cut <= text ? cut : 0;
}

} // namespace

bool LongOperation(int model, const std::string &key) {
    static const char *const buffered[] = {"BL", "ER", "WT", "PG", "CP", "RD", "CL"};
    static const char *const quorvel11[] = {"RB", "RP", "RR"};
    if (model == 11)
        return std::find(std::begin(quorvel11), std::end(quorvel11), key) != std::end(quorvel11);
    return std::find(std::begin(buffered), std::end(buffered), key) != std::end(buffered);
}

void FlushToHeld(SimProgrammer &sim) {
    SimPacing &p = sim.pacing;
    if (p.held.empty() || sim.out.size() <= p.outKept)
        return;
    p.held.back().bytes += sim.out.substr(p.outKept);
    sim.out.resize(p.outKept);
}

void HoldOutput(SimProgrammer &sim, size_t mark) {
    if (sim.config.busyMs <= 0 || sim.out.size() <= mark)
        return;
    SimPacing &p = sim.pacing;
    // Output produced behind earlier held output is already counted into the last held part.
    size_t produced = sim.out.size() - mark;
    HoldFrom(sim, mark, sim.now + sim.config.busyMs / 1000.0, 0, "done");
    // An empty part means that something was already held and the flush added this command's
    // output to the part before. Its last `produced` bytes are moved over, so that they get their
    // own release time.
    if (p.held.back().bytes.empty()) {
        std::string &before = p.held[p.held.size() - 2].bytes;
        p.held.back().bytes = before.substr(before.size() - produced);
        before.resize(before.size() - produced);
    }
    LogFormat(sim.log, "NOTE", "busy for %d ms", sim.config.busyMs);
}

void SplitReply(SimProgrammer &sim, const std::string &key, size_t produced) {
    SimPacing &p = sim.pacing;
    long *seen = nullptr;
    for (auto &entry : p.splitSeen)
        if (entry.first == key)
            seen = &entry.second;
    const SimSplitReply *rule = nullptr;
    for (const SimSplitReply &split : sim.config.splitReplies) {
        if (split.command != key)
            continue;
        // Only commands named by some rule are counted. The entry is added once, so `seen` stays
        // valid for the rest of the loop.
        if (seen == nullptr) {
            p.splitSeen.emplace_back(key, 0);
            seen = &p.splitSeen.back().second;
        }
        // The first matching rule wins; nth 0 matches every time. With nth 2, the second command
        // finds *seen at 1 and matches.
        if (rule == nullptr && (split.nth == 0 || split.nth == *seen + 1))
            rule = &split;
    }
    if (seen == nullptr)
        return;
    ++*seen;
    if (rule == nullptr || produced == 0)
        return;
    // After the flush the reply is the tail of either `out` or the last held part, whichever
    // `source` then names. A busy command's reply is thus split inside its held part.
    FlushToHeld(sim);
    std::string &source = p.held.empty() ? sim.out : p.held.back().bytes;
    size_t start = source.size() - produced;
    size_t cut = SplitPoint(source.substr(start));
    if (cut == 0) {
        LogFormat(sim.log, "NOTE", "reply to %s too short to split", key.c_str());
        return;
    }
    LogFormat(sim.log, "FAULT",
              "split reply to %s (number %ld): %zu of %zu bytes now, the rest %d ms later",
              key.c_str(), *seen, cut, produced, rule->ms);
    std::string rest = source.substr(start + cut);
    source.resize(start + cut);
    // Starting at the end of `out` moves nothing; it only queues the part, whose bytes are filled
    // in next. The -1 sets no absolute time, so only the gap counts.
    HoldFrom(sim, sim.out.size(), -1, rule->ms / 1000.0, "rest of the split reply to " + key);
    p.held.back().bytes = rest;
}

double HeldDue(const SimProgrammer &sim) {
    const SimPacing &p = sim.pacing;
    if (p.held.empty())
        return -1;
    const SimHeldPart &front = p.held.front();
    // Infinity keeps the part from being released, yet is not negative, which would mean that
    // nothing is held. SimSent ends this wait.
    if (p.awaitsSend)
        return std::numeric_limits<double>::infinity();
    return std::max(front.notBefore, p.heldSince + front.gap);
}

// Once the caller has emptied `out`, a stale `outKept` would make FlushToHeld take new output for
// old and let it go ahead of the held parts.
void ClampKept(SimProgrammer &sim) {
    sim.pacing.outKept = std::min(sim.pacing.outKept, sim.out.size());
}

void ReleaseHeld(SimProgrammer &sim, double now) {
    SimPacing &p = sim.pacing;
    while (!p.held.empty() && now >= HeldDue(sim)) {
        sim.out += p.held.front().bytes;
        LogLine(sim.log, "NOTE", p.held.front().note);
        p.held.erase(p.held.begin());
        p.heldSince = now;
        p.awaitsSend = !p.held.empty() && p.held.front().gap > 0;
        // The released bytes now count as kept, so a later flush does not push them back into the
        // next part. A next part with a gap ends the loop here, since it first waits for SimSent.
        p.outKept = sim.out.size();
        sim.lastActivity = now;
    }
}

} // namespace qvsim
