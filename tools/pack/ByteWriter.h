// Little-endian header fields appended to a byte vector, as archive headers store them; shared by
// the packer and the tests that lay archives out by hand.
#pragma once
#include <cstdint>
#include <vector>

namespace rar {

inline void Put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

inline void Put32(std::vector<uint8_t> &v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

}  // namespace rar
