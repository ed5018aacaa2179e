// Time of one physics step of the web world per link, on random but fixed webs of 1 000, 10 000
// and 100 000 links: a sagging net of silk with drop links and riders (sliding and driven).
// The counter ns_per_link is the step's processor time divided by the link count.
#include "core/Random.h"
#include "web/Cobweb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A side x side net of nodes (border fixed), joined to the right and downward: about
// 2 side^2 links, mixed as in a web with its drops and leaves: mostly silk, one link in a
// hundred a drop link, one in twenty a forceless leaf or frame link. One link in a hundred
// carries a sliding rider, one in a thousand a driven one. Positions, masses and stiffnesses
// are jittered from a seed.
void BuildNet(CCobweb &web, int links) {
    Random::Seed(20240613u);
    const int side = static_cast<int>(std::sqrt(links / 2.0)) + 1;
    auto jitter = [] { return RandomRange(-100, 100) / 1000.0f; };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            web.m_Nodes.emplace_back(D3DXVECTOR3(x + jitter(), jitter(), -y + jitter()), 0.1f + RandomRange(0, 20) / 100.0f,
                                     border ? 1 : 0);
        }
    auto link = [&](int a, int b) {
        if (static_cast<int>(web.m_Links.size()) >= links) return;
        const int pick = RandomRange(0, 99);
        const int type = pick == 0 ? LINK_DROP : (pick < 6 ? (pick % 2 ? LINK_LEAF : LINK_FRAME) : LINK_SILK);
        const float rest = PointDistance(web.m_Nodes[a].m_vPos, web.m_Nodes[b].m_vPos) * 0.98f;
        web.m_Links.emplace_back(a, b, rest, 60.0f + RandomRange(0, 40), 1.2f + RandomRange(0, 9) / 10.0f, type);
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            if (x + 1 < side) link(i, i + 1);
            if (y + 1 < side) link(i, i + side);
        }
    const int linkCount = static_cast<int>(web.m_Links.size());
    for (int k = 0; k < linkCount; ++k) {
        const int pick = RandomRange(0, 999);
        if (pick >= 11) continue;
        web.m_Nodes.emplace_back(web.GetPointOnLink(k, 0.5f), 0.5f, 0);
        const int carrier = static_cast<int>(web.m_Nodes.size()) - 1;
        web.m_Attachments.emplace_back(k, 0.5f, carrier, pick == 0 ? 1.0f : 0.2f, pick == 0 ? 1 : 0);
    }
    web.RebuildAdjacency();
}

void BM_PhysicsStep(benchmark::State &state) {
    CCobweb web;
    BuildNet(web, static_cast<int>(state.range(0)));
    for (int i = 0; i < 200; ++i) web.Update(0.016f);  // let the net settle into its sag
    for (auto _ : state) {
        web.Update(0.016f);
        benchmark::ClobberMemory();
    }
    const double links = static_cast<double>(web.m_Links.size());
    state.counters["links"] = links;
    state.counters["nodes"] = static_cast<double>(web.m_Nodes.size());
    state.counters["riders"] = static_cast<double>(web.m_Attachments.size());
    state.counters["ns_per_link"] =
        benchmark::Counter(links * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// With --benchmark_repetitions=N the "min" line gives the run least disturbed by other work
// on the machine.
BENCHMARK(BM_PhysicsStep)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
