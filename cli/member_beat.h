// A gang member's signs of life: a line on standard output whenever bytes have moved on its port,
// so that the gang's parent can tell a member at work from one that has stopped.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The line a member writes as a sign of life; its parent drops these before reading its result.
inline constexpr const char *MemberBeatLine = ".";

// From now on the ports the link opens in this process write a sign of life whenever a byte goes
// out or comes in, at most one a second. A programmer's long silence within its reply limit is
// no traffic: the parent's limit allows for it.
void BeatOnPortTraffic();

// Written by a member of a job run once it has taken a serial number, before its chip is touched:
// should the member be stopped, its parent settles the number and records the chip.
void AnnounceMemberSerial(std::uint64_t serial);
// The number a member announced in `output`, if it did.
std::optional<std::uint64_t> AnnouncedSerial(const std::string &output);

// `output` without the signs of life and the announced number at its start.
std::string WithoutBeats(const std::string &output);
