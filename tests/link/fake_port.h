// Test doubles for the link: a serial port whose received bytes come from a script or from a
// responder that plays a programmer, and a user interface that records what it was asked.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/port.h"
#include "tests/support/recording_ui.h"

struct FakePort : SerialPort {
    struct Event {
        PortRead kind;
        uint8_t byte;
    };
    std::deque<Event> incoming;      // what the next reads return; Nothing once it is empty
    std::vector<std::string> writes; // every write, one entry each
    std::vector<PortLine> lines;
    std::vector<PortTimeouts> timeouts;
    int purges = 0;
    int silentReads = 0;
    int pendingTransmit = 0; // ClearErrors answers this, counting down to 0
    int clearCalls = 0;
    bool failWrites = false;
    // Called after each write with its text, so that a test can queue the answer.
    std::function<void(FakePort &, const std::string &)> respond;

    void Queue(const std::string &bytes) {
        for (char c : bytes)
            incoming.push_back({PortRead::Byte, static_cast<uint8_t>(c)});
    }
    void QueueSilence(int reads = 1) {
        for (int i = 0; i < reads; ++i)
            incoming.push_back({PortRead::Nothing, 0});
    }
    void QueueError() { incoming.push_back({PortRead::Error, 0}); }

    bool SetLine(const PortLine &line) override {
        lines.push_back(line);
        return true;
    }
    bool SetTimeouts(const PortTimeouts &t) override {
        timeouts.push_back(t);
        return true;
    }
    void PurgeReceive() override {
        ++purges;
        // Scripted silences and errors stay; only received bytes are discarded.
        std::deque<Event> kept;
        for (const Event &e : incoming)
            if (e.kind != PortRead::Byte)
                kept.push_back(e);
        incoming.swap(kept);
    }
    int ClearErrors() override {
        ++clearCalls;
        return pendingTransmit > 0 ? pendingTransmit-- : 0;
    }
    long Write(const uint8_t *data, std::size_t size) override {
        if (failWrites)
            return -1;
        std::string text(reinterpret_cast<const char *>(data), size);
        writes.push_back(text);
        if (respond)
            respond(*this, text);
        return static_cast<long>(size);
    }
    PortRead ReadByte(uint8_t &byte) override {
        if (incoming.empty()) {
            ++silentReads;
            return PortRead::Nothing;
        }
        Event e = incoming.front();
        incoming.pop_front();
        if (e.kind == PortRead::Nothing)
            ++silentReads;
        byte = e.byte;
        return e.kind;
    }
};
