// Path search on a finished web: the spider's greedy depth-first search from where it stands to
// points spread over the whole web (spiral middles, radius points, the frame), and, for scale, the
// headless build of a whole web from scratch at 1/60 s per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/Random.h"
#include "web/SpiderWorld.h"

namespace {

// Times the spider's path search on a completed web, and the building of such a web. This function
// seeds the generator, lays the web from the built-in outline and steps the world until it reports
// itself built, returning null if a stage fails. The search benchmark keeps one such world and
// cycles through targets on its threads, while the build benchmark makes a new world in each
// iteration.
std::unique_ptr<CSpiderWorld> BuildWeb()
{
    Random::Seed(1);
    auto world = std::make_unique<CSpiderWorld>();
    ID3DXMesh *pOutline = nullptr;
    if (FAILED(CreateBuiltInOutline(&pOutline))) {
        return nullptr;
    }
    const bool laid = world->Setup(pOutline);
    pOutline->Release();
    if (!laid) {
        return nullptr;
    }
    // Gives up after 432000 steps, which is two hours of simulated time, so a web that never
    // finishes cannot hang the benchmark.
    for (int frame = 0; frame < 60 * 7200 && !world->IsBuilt(); ++frame) {
        world->Step(1.0f / 60.0f);
    }
    return world->IsBuilt() ? std::move(world) : nullptr;
}

struct Target {
    int link;
    float t;
};

void BM_FindPathOnFinishedWeb(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count; the web is built once, outside the timed loop.
    static std::unique_ptr<CSpiderWorld> world = BuildWeb();
    if (!world) {
        state.SkipWithError("the web could not be built");
        return;
    }
    CCobweb &web = world->m_Cobweb;
    std::vector<Target> targets;
    auto add = [&](std::vector<WebThread> &list, float fraction) {
        for (WebThread &thread : list) {
            D3DXVECTOR3 point;
            float t = 0.0f;
            const int link = web.LocateOnThread(thread, fraction, point, &t);
            // A negative link means that no point was found at this fraction, so the thread gives
            // no target.
            if (link >= 0) {
                targets.push_back({link, t});
            }
        }
    };
    add(web.m_Spiral, 0.5f);
    add(web.m_Radii, 0.3f);
    add(web.m_Radii, 1.0f);
    add(web.m_Frame, 0.5f);
    WebThread path;
    size_t next = 0;
    long long links = 0;
    for (auto _ : state) {
        const Target &target = targets[next];
        next = (next + 1) % targets.size();
        const int found = world->m_Spider.FindPath(target.link, target.t, path);
        benchmark::DoNotOptimize(found);
        links += static_cast<long long>(path.m_Links.size());
    }
    state.counters["web_links"] = static_cast<double>(web.m_Links.size());
    // The library divides the sum by the iterations, giving the mean number of links in a path.
    state.counters["path_links"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindPathOnFinishedWeb);

void BM_BuildWholeWeb(benchmark::State &state)
{
    for (auto _ : state) {
        // The world is destroyed at the end of each iteration, so the time includes its teardown
        // as well as the outline's creation.
        auto world = BuildWeb();
        if (!world) {
            state.SkipWithError("the web could not be built");
            return;
        }
        benchmark::DoNotOptimize(world->m_Cobweb.m_Links.size());
    }
}
BENCHMARK(BM_BuildWholeWeb)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
