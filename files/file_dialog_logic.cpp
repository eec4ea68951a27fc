// Field texts and OK checks of the LOADFILE and SAVEFILE dialogs.
#include "files/file_dialog_logic.h"

#include <cstdio>
#include <cstring>

#include "buffer/image_buffer.h"
#include "files/file_dialog_ids.h"
#include "files/file_formats.h"
#include "files/file_transfer.h"
#include "files/transfer_state.h"

// Translates between the texts and buttons of the file dialogs and the shared transfer settings,
// without touching a window. Buttons and formats are matched by position in FileFormats, so the
// button identifiers must stay consecutive and in table order. The accept functions parse the
// fields with ParseHexField and store the results in the globals, for saving only after the range
// has been checked.
int FormatButton(int format) {
    for (int i = 0; i < FileFormatCount; ++i)
        if (FileFormats[i].id == format)
            return IDC_FILE_FORMAT_INTEL + i;
    return 0;
}

int FormatFromButtons(const std::function<bool(int button)> &isChecked, int current) {
    for (int i = 0; i < FileFormatCount; ++i)
        if (isChecked(IDC_FILE_FORMAT_INTEL + i))
            return FileFormats[i].id;
    return current;
}

std::string FileLengthText(uint32_t size) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld Bytes", static_cast<long>(size));
    return text;
}

std::string AddressFieldText(uint32_t value) {
    char text[16];
    // Padded to eight digits: 0x1FFFF becomes "0001FFFF".
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string FolderOfPath(const std::string &path) {
    std::size_t at = path.find_last_of("\\/");
    // The separator is kept: "C:\data\a.hex" has its last one at 7, so the first 8 characters,
    // "C:\data\", are returned.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

void AcceptLoadFields(int format, char *offsetText, char *startText) {
    FileFormat = format;
    ImageChanged = 1;
    FileOffset =
        static_cast<uint32_t>(ParseHexField(offsetText, static_cast<int>(std::strlen(offsetText))));
    LoadBufferStart =
        static_cast<uint32_t>(ParseHexField(startText, static_cast<int>(std::strlen(startText))));
}

int AcceptSaveFields(int format, char *offsetText, char *startText, char *endText) {
    // Every field is parsed before the checks, since ParseHexField rewrites the text and
    // IsImageAddressField is given that rewritten text along with the value. The offset itself is
    // not checked.
    int32_t offset = ParseHexField(offsetText, static_cast<int>(std::strlen(offsetText)));
    int32_t start = ParseHexField(startText, static_cast<int>(std::strlen(startText)));
    int32_t end = ParseHexField(endText, static_cast<int>(std::strlen(endText)));
    // SaveRangeValid is reached only when both addresses have passed on their own.
    if (!IsImageAddressField(startText, start) || !IsImageAddressField(endText, end) ||
        !SaveRangeValid(start, end))
        return 0;
    FileFormat = format;
    FileOffset = static_cast<uint32_t>(offset);
    SaveBufferStart = static_cast<uint32_t>(start);
    SaveBufferEnd = static_cast<uint32_t>(end);
    return 1;
}
