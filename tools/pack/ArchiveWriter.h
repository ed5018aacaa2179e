// Writes RAR 2.x archives: the mark, the main header and one file header per entry with their
// header CRCs, stored or compressed data, optional RAR 2.0 encryption and solid streams.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class PackMethod { Store, Lz, Audio, Best };

struct PackEntry {
    std::string name;           // stored name; "/" is written as "\"
    std::vector<uint8_t> data;
};

struct PackOptions {
    std::string password;       // empty: no encryption
    PackMethod method = PackMethod::Best;
    bool solid = false;
    uint32_t chainLength = 64;  // hash-chain steps per match search
};

// The archive's bytes; false with a reason in error when an entry cannot be written.
bool WriteArchive(const std::vector<PackEntry> &entries, const PackOptions &options, std::vector<uint8_t> &archive,
                  std::string &error);
