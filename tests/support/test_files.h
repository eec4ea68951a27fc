// Reading and writing whole files, and the random images the tests write, for every test folder.
#pragma once
#include <cstddef>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWholeFile(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// `size` bytes that differ from one seed to another but are the same on every run.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    std::mt19937 random(seed);
    for (char &c : data)
        c = static_cast<char>(random());
    return data;
}
