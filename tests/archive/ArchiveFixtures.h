// Inputs and helpers shared by the archive tests: deterministic byte patterns, packing through
// the packer's library, extraction through the reader, and running unar and the unpack tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveWriter.h"

struct NamedInput {
    std::string name;
    std::vector<uint8_t> data;
};

// The cross-check inputs: empty, one byte, short text, random, long runs, a match of length 260
// at distance 1, data over 1 MB, 16-bit stereo PCM, distances at the length-adjustment steps.
std::vector<NamedInput> CrossCheckInputs();

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
std::vector<uint8_t> StereoPcm(size_t frames);

std::vector<uint8_t> PackInputs(const std::vector<NamedInput> &inputs, PackMethod method, const std::string &password,
                                bool solid);

// ExtractArchiveFile over bytes; false when it fails.
bool ExtractEntry(const std::vector<uint8_t> &archive, const char *name, const char *password,
                  std::vector<uint8_t> &out);

std::string TempDir(const std::string &tag);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
bool ReadFile(const std::string &path, std::vector<uint8_t> &bytes);
// Runs a shell command; its exit status.
int RunCommand(const std::string &command);
std::string Quote(const std::string &s);
