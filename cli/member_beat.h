// A gang member's signs of life: a line on standard output whenever its link has made progress
// (a command or block sent, a reply line or a block's worth of data received), so that the
// gang's parent can tell a member at work from one that has stopped or only takes babble.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The line a member writes as a sign of life; its parent drops these before reading its result.
inline constexpr const char *MemberBeatLine = ".";

// A block's worth of received bytes: an upload's data without line ends counts once per this
// many bytes.
inline constexpr std::size_t MemberBeatBlockBytes = 256;

// From now on the ports the link opens in this process write a sign of life whenever a write goes
// out, a line end comes in, or MemberBeatBlockBytes more bytes have come in since either, at most
// one a second. A programmer's long silence within its reply limit is no traffic: the parent's
// limit allows for it.
void BeatOnPortTraffic();

// Written by a member of a job run once it has taken a serial number, before its chip is touched:
// should the member be stopped, its parent settles the number and records the chip.
void AnnounceMemberSerial(std::uint64_t serial);
// The number a member announced in `output`, if it did.
std::optional<std::uint64_t> AnnouncedSerial(const std::string &output);

// `output` without the signs of life and the announced number at its start.
std::string WithoutBeats(const std::string &output);
