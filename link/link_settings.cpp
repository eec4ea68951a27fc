// The link's keys of the settings file, read and written side by side.
#include "link/link_settings.h"

#include "link/link_state.h"
#include "link/model_traits.h"

namespace {
const SettingsKey Keys[] = {
    {"ConnectQuorvel", "UserQuorvel",
     [](SettingsStore &s, const SettingsKey &k) {
         ProgrammerModel = s.ReadInt(k.section, k.key, 22);
     },
     [] { return std::to_string(ProgrammerModel); }},
    {"ConnectQuorvel", "RomVersion",
     [](SettingsStore &s, const SettingsKey &k) {
         RomVersion = s.ReadText(k.section, k.key, "-.--", 20);
     },
     [] { return RomVersion; }},
    {"CommPort", "CommName",
     [](SettingsStore &s, const SettingsKey &k) {
         CommName = s.ReadText(k.section, k.key, "COM1", 20);
     },
     [] { return CommName; }},
    {"CommPort", "CommSpeed",
     [](SettingsStore &s, const SettingsKey &k) {
         const int fixed = TraitsOf(ProgrammerModel).fixedBaud;
         CommSpeed = fixed ? fixed : s.ReadInt(k.section, k.key, 9600);
     },
     [] { return std::to_string(CommSpeed); }},
};
} // namespace

std::span<const SettingsKey> LinkSettingsKeys() {
    return Keys;
}
