// Bit output of the packer, most significant bit first, as the 2.0 decoder's bit reader expects.
#pragma once
#include <cstdint>
#include <vector>

class BitWriter {
public:
    void Put(uint32_t value, uint32_t bits) {  // bits: 0 .. 24
        if (bits == 0) return;
        m_uAcc = (m_uAcc << bits) | (value & ((1u << bits) - 1));
        m_uCount += bits;
        while (m_uCount >= 8) {
            m_uCount -= 8;
            m_Bytes.push_back(uint8_t(m_uAcc >> m_uCount));
        }
    }
    uint64_t BitCount() const { return uint64_t(m_Bytes.size()) * 8 + m_uCount; }
    // Pads the last byte with zero bits and hands the bytes over.
    std::vector<uint8_t> Finish() {
        if (m_uCount) Put(0, 8 - m_uCount);
        return std::move(m_Bytes);
    }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_uAcc = 0;
    uint32_t m_uCount = 0;  // bits in m_uAcc not yet written
};
