// What a load could not place in the image, told in the terms the user moves a file with: the
// program's "OffSet Address" and "Buffer Start Address" fields, or qvprog's options.
#pragma once
#include <cstdint>
#include <string>

#include "files/transfer_state.h"

// Where a load's data lay and what of it was left out (see FileDataSpan and LeftOutSpan).
struct LeftOutFacts {
    int format = 0;
    uint32_t offset = 0;      // "OffSet Address" of the load
    uint32_t bufferStart = 0; // "Buffer Start Address" of the load
    FileAddressSpan data;     // every data byte of the file
    FileAddressSpan leftOut;  // the bytes not placed
    uint64_t leftOutBytes = 0;
    bool storedAny = false; // whether any byte landed in the image
};

// The facts of the load just run, from the transfer state.
LeftOutFacts CurrentLeftOut(int format, uint32_t offset, uint32_t bufferStart);

// How to name the settings in the advice.
enum class FitTerms { Dialog, CommandLine };

// The settings that would bring every data byte of the file into the image, in `terms`: an offset
// (keeping the buffer start, or with buffer start 0) for the formats that use one, a buffer start
// for the others; or why none would. Empty when nothing was left out.
std::string FitAdvice(const LeftOutFacts &facts, FitTerms terms);

// The program's warning after a load that left bytes out: how many, the lowest such file address
// and the advice; a file none of whose bytes landed says so first. Empty when nothing was left out.
std::string LeftOutMessage(const LeftOutFacts &facts);
