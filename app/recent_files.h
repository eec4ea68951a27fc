// The list of data files opened or saved lately, newest first, as the File menu offers them and
// as section RecentFiles of the settings file keeps them.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/settings_store.h"

// How many files the list keeps.
inline constexpr int RecentFilesLimit = 6;

// The paths (UTF-8), newest first, without duplicates; at most RecentFilesLimit.
extern std::vector<std::string> RecentFiles;

// Puts `path` first, dropping an earlier entry for the same file (Windows paths compare without
// regard to the case of ASCII letters) and the oldest beyond the limit.
void RememberRecentFile(std::vector<std::string> &list, const std::string &path);
// Takes `path` off the list; nothing when it is not there.
void ForgetRecentFile(std::vector<std::string> &list, const std::string &path);
// The same file as Windows would see it: equal but for the case of ASCII letters.
bool SameFilePath(const std::string &a, const std::string &b);

// The menu text of entry `index` (0 first): "&1 " and the path shortened to at most `maxChars`
// characters by leaving out folders in the middle ("C:\Work\...\Board\rom.hex"); the drive or
// share and the file name always stay. An '&' of the path is doubled so that the menu shows it.
std::string RecentMenuText(int index, const std::string &path, std::size_t maxChars = 48);
// The path shortened as the menu shows it, without the number.
std::string ShortenedPath(const std::string &path, std::size_t maxChars);

// How a path is kept in the settings file and taken back from it: the program keeps it in code
// page 932 when that holds it exactly and marked UTF-8 otherwise; tests may keep it as it is.
struct RecentPathCodec {
    std::string (*store)(const std::string &path) = nullptr;
    std::string (*take)(const std::string &stored) = nullptr;
};
void SetRecentPathCodec(const RecentPathCodec &codec);

// Section RecentFiles, keys File1 to File6, newest first. Reading skips empty and repeated
// entries; writing happens only once the list has been used or the file held the section, so
// that the file of a user who never opened a file keeps only its usual sections.
void ReadRecentFileSettings(SettingsStore &store);
void WriteRecentFileSettings(SettingsStore &store);
