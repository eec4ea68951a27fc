// The data-file side's key of the settings file, read and written side by side.
#include "files/file_settings.h"

#include "files/file_state.h"

namespace {
const SettingsKey Keys[] = {
    {"UserWorkFolder", "folder_name",
     [](SettingsStore &s, const SettingsKey &k) {
         WorkFolder = s.ReadText(k.section, k.key, "", 260);
     },
     [] { return WorkFolder; }},
};
} // namespace

std::span<const SettingsKey> FileSettingsKeys() {
    return Keys;
}
