// The Quorvel-11 device catalogue, laid out as the printed list: maker by maker, one size a line.
#include "devices/device_catalogue.h"

namespace {
// clang-format off
const char *const Makers[] = {
    " FUJITSU",
    " HITACHI",
    " Intel",
    " NEC",
    " TOSHIBA",
    " MITSUBISHI",
};

const char *const Sizes[] = {
    "  4KByte( 32kbit)",
    "  8KByte( 64kbit)",
    " 16KByte(128kbit)",
    " 32KByte(256kbit)",
    " 64KByte(512kbit)",
    "128KByte(  1Mbit)",
    " 64KWord(  1MBit)",
};

const DeviceCell Devices[6][7] = {
    { // FUJITSU
        /*    4KByte */ {"MBM2732A:EP:00", "MBM27C32A:EP:00"},
        /*    8KByte */ {"MBM2764:EP:03", "MBM27C64:EP:03"},
        /*   16KByte */ {"MBM27128A:EP:05", "MBM27128:EP:06", "MBM27C128:EP:06"},
        /*   32KByte */ {"MBM27C256:EP:07", "MBM27256:EP:08", "MBM27C256A:EP:08",
                         "MBM27C256H:EP:08"},
        /*   64KByte */ {"MBM27C512:EP:09"},
        /*  128KByte */ {"MBM27C1001:EP:0E", "MBM2C1000:EP:0F"},
        /*   64KWord */ {"MBM27C1024:EP:12"},
    },
    { // HITACHI
        /*    4KByte */ {"HN482732A:EP:00"},
        /*    8KByte */ {"HN482764:EP:01", "HN27C64:EP:01"},
        /*   16KByte */ {"HN4827128:EP:04", "HN27128A:EP:05"},
        /*   32KByte */ {"HN27256:EP:08", "HN27C256:EP:08"},
        /*   64KByte */ {"HN27512:EP:09"},
        /*  128KByte */ {"HN27C101:EP:0A", "HN27C301:EP:0B"},
        /*   64KWord */ {"HN27C1024H:EP:10"},
    },
    { // Intel
        /*    4KByte */ {"2732A:EP:00"},
        /*    8KByte */ {"2764:EP:01", "27C64:EP:02", "2764A:EP:02"},
        /*   16KByte */ {"27128:EP:04", "27128A:EP:05"},
        /*   32KByte */ {"27256:EP:08", "27C256:EP:08"},
        /*   64KByte */ {"27512:EP:09"},
        /*  128KByte */ {},
        /*   64KWord */ {},
    },
    { // NEC
        /*    4KByte */ {"uPD2732A:EP:00"},
        /*    8KByte */ {"uPD2764:EP:01", "uPD27C64:EP:01"},
        /*   16KByte */ {"uPD27128:EP:04"},
        /*   32KByte */ {"uPD27256:EP:07", "uPD27C256:EP:07", "uPD27256A:EP:08",
                         "uPD27C256A:EP:08"},
        /*   64KByte */ {"uPD27C512:EP:09"},
        /*  128KByte */ {"uPD27C1001A:EP:0C", "uPD27C1000A:EP:0D"},
        /*   64KWord */ {"uPD27C1024A:EP:11"},
    },
    { // TOSHIBA
        /*    4KByte */ {},
        /*    8KByte */ {"TMM2764:EP:01", "TMM2764A:EP:02", "TMM2764D:EP:01", "TMM2764AD:EP:02"},
        /*   16KByte */ {"TMM27128:EP:04", "TMM27128A:EP:05"},
        /*   32KByte */ {"TMM27256:EP:07", "TC57256:EP:07", "TMM27256A:EP:08", "TC57256A:EP:08"},
        /*   64KByte */ {"TMM27512:EP:09"},
        /*  128KByte */ {"TC571000:EP:0C", "TC571001:EP:0D"},
        /*   64KWord */ {"TC571024:EP:11"},
    },
    { // MITSUBISHI
        /*    4KByte */ {},
        /*    8KByte */ {"M5L2764:EP:01"},
        /*   16KByte */ {"M5L27128:EP:04", "M5M27C128:EP:04"},
        /*   32KByte */ {"M5L27256:EP:08", "M5M27C256:EP:08"},
        /*   64KByte */ {"M5L27512:EP:09"},
        /*  128KByte */ {"M5M27C101:EP:0A", "M5M27C100:EP:0B"},
        /*   64KWord */ {"M5M27C102:EP:10"},
    },
};
// clang-format on
} // namespace

const DeviceCatalogue Quorvel11Catalogue = {11, Makers, 6, Sizes, 7, &Devices[0][0], 6};
