// Huffman code lengths by the two-queue merge over sorted counts; when the deepest code is too
// long the counts are halved (kept nonzero) and the code rebuilt.
#include "HuffmanCode.h"

#include <algorithm>
#include <numeric>

namespace {

// Depth of every leaf of the Huffman tree over counts (all nonzero, at least two).
std::vector<uint32_t> HuffmanDepths(const std::vector<uint64_t> &counts) {
    const size_t n = counts.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return counts[a] < counts[b]; });
    // Nodes 0 .. n-1 are the leaves in sorted order, n .. 2n-2 the merged nodes.
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<size_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i) weight[i] = counts[order[i]];
    size_t leaf = 0, merged = n, next = n;
    auto take = [&]() {
        if (leaf < n && (merged >= next || weight[leaf] <= weight[merged])) return leaf++;
        return merged++;
    };
    for (; next < 2 * n - 1; ++next) {
        const size_t a = take(), b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = next;
    }
    std::vector<uint32_t> depth(2 * n - 1, 0);
    for (size_t i = 2 * n - 2; i-- > 0;) depth[i] = depth[parent[i]] + 1;
    std::vector<uint32_t> result(n);
    for (size_t i = 0; i < n; ++i) result[order[i]] = depth[i];
    return result;
}

}  // namespace

std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t> &counts, uint32_t maxLength) {
    std::vector<uint8_t> lengths(counts.size(), 0);
    std::vector<size_t> used;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i]) used.push_back(i);
    if (used.empty()) return lengths;
    if (used.size() == 1) used.push_back(used[0] == 0 ? 1 : 0);  // a complete code needs two
    std::sort(used.begin(), used.end());
    std::vector<uint64_t> c(used.size());
    for (size_t i = 0; i < used.size(); ++i) c[i] = std::max<uint32_t>(counts[used[i]], 1);
    for (;;) {
        const std::vector<uint32_t> depth = HuffmanDepths(c);
        if (*std::max_element(depth.begin(), depth.end()) <= maxLength) {
            for (size_t i = 0; i < used.size(); ++i) lengths[used[i]] = uint8_t(depth[i]);
            return lengths;
        }
        for (uint64_t &x : c) x = (x >> 1) | 1;
    }
}

std::vector<uint32_t> BuildCanonicalCodes(const std::vector<uint8_t> &lengths) {
    uint32_t count[17] = {};
    for (uint8_t l : lengths) count[l]++;
    count[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (uint32_t l = 1; l <= 16; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i]) codes[i] = next[lengths[i]]++;
    return codes;
}
