// The data file's SHA-256, which every chip's record carries.
#include "station/data_hash.h"

#include "buffer/checksums.h"
#include "platform/data_file.h"

bool HashDataFile(const std::string &path, std::string &digest) {
    DataFileHandle file = OpenDataFileForRead(path);
    if (file == nullptr)
        return false;
    Sha256 hash;
    uint8_t buffer[65536];
    long got = 0;
    while ((got = ReadDataFile(file, buffer, sizeof buffer)) > 0)
        hash.Update(buffer, static_cast<std::size_t>(got));
    CloseDataFile(file);
    // The loop ends on 0 at the end of the file and on a negative count when a read fails;
    // `digest` is set only after the former, never from a partial read.
    if (got < 0)
        return false;
    digest = DigestText(hash.Final());
    return true;
}
