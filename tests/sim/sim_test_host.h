// A minimal host for the simulator's own tests: the slave end of the pseudo-terminal set up as
// the program sets up its COM port, with reads that wait for a condition up to a deadline.
#pragma once
#include <chrono>
#include <string>

struct TestHost {
    int fd = -1;
    ~TestHost();
    bool Open(const std::string &path);
    void Close();
    // Speed, 8N1, and the flow control of the model: XON/XOFF for 11, RTS/CTS otherwise.
    bool Configure(int speed, int model);
    // XON/XOFF output flow control off, as before the Quorvel-11's binary read.
    bool BinaryReceive(int speed);
    // Discards what was received, then writes the bytes (a command goes out like this).
    bool Send(const std::string &bytes);
    // Writes without discarding anything first (raw data, handshake answers).
    bool Write(const std::string &bytes);
    // One line up to and including its LF; false when none completes before the deadline.
    bool ReadLine(std::string &line,
                  std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));
    // Sends a command and returns its reply line without CR LF ("" when none came).
    std::string Exchange(const std::string &command);
    // Exactly `count` bytes; false when they do not all come before the deadline.
    bool ReadBytes(size_t count, std::string &bytes,
                   std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));
    // True when no byte arrives for the given time.
    bool Quiet(std::chrono::milliseconds time);
};
