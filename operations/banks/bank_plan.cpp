// The bank plan of the Quorvel-22/33 operations.
#include "operations/banks/bank_plan.h"

#include <algorithm>

#include "operations/banks/banks.h"
#include "operations/frame/transfer_layout.h"

// Banks count from 1. The cap keeps every address of a one-bank device in bank 1, however high.
int BankOf(uint8_t deviceCode, uint32_t address) {
    return static_cast<int>(
        std::min<uint32_t>(address / (BankLastWordAddress + 1) + 1, BankCount(deviceCode)));
}

BankPlan PlanBanks(uint32_t deviceStart, uint32_t deviceEnd, uint32_t bufferStart, int rangeMode,
                   uint8_t deviceCode, int wordDevice) {
    BankPlan plan;
    plan.layout = TransferLayout(rangeMode, wordDevice);
    const int first = BankOf(deviceCode, deviceStart);
    const int last = BankOf(deviceCode, deviceEnd);
    const uint32_t bankUnits = wordDevice ? 0x40000 : 0x80000;
    const uint32_t p0 = wordDevice ? 2 * deviceStart : deviceStart;
    const uint32_t p1 = wordDevice ? 2 * deviceEnd + 1 : deviceEnd;
    const uint32_t spread = rangeMode == 0 ? 1 : 2;
    for (int k = first; k <= last; ++k) {
        const uint32_t index = static_cast<uint32_t>(k - 1);
        BankStep step;
        step.bank = k;
        step.deviceFirst = k == first ? deviceStart - index * bankUnits : 0;
        step.deviceLast = k == last ? deviceEnd - index * bankUnits : bankUnits - 1;
        step.programmerFirst = k == first ? p0 - index * BankBufferBytes : 0;
        step.programmerLast = k == last ? p1 - index * BankBufferBytes : BankBufferBytes - 1;
        // Later banks continue the image where the previous one stopped; spread doubles the
        // distance when rangeMode is not 0. For words 0x30000 to 0x4FFFF on a two-bank device, p0
        // is 0x60000. Bank 1 fills programmer bytes 0x60000 to 0x7FFFF from bufferStart, and bank
        // 2 starts at bufferStart + 0x20000 with spread 1.
        step.imageStart =
            k == first ? bufferStart : bufferStart + spread * (index * BankBufferBytes - p0);
        plan.banks.push_back(step);
    }
    return plan;
}
