// ormindale-websim [--seed N] [--dt SECONDS] [--max-sim-seconds T]
// Runs the cobweb world without a window or device: lays the built-in outline, places the spider,
// steps the world at a fixed time step until the web is built or the time runs out, and ends with
// one line "web: state=... radii=... spiral=... nodes=... links=... sim_s=... wall_ms=... finite=...".
// Exit status 0 only when the web was built and every value stayed finite.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/Random.h"
#include "web/SpiderWorld.h"

namespace {

struct Options {
    unsigned seed = 1;
    double dt = 1.0 / 60.0;         // seconds per frame
    double maxSimSeconds = 7200.0;  // simulated seconds before giving up
};

// CPU time of this thread in milliseconds: a step's own cost, without the time the machine
// spent on other work meanwhile.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void Usage()
{
    std::fprintf(stderr, "usage: ormindale-websim [--seed N] [--dt SECONDS] [--max-sim-seconds T]\n");
}

// Reads one number after an option; false when it is missing, malformed or out of range.
bool ReadNumber(int argc, char **argv, int &i, double lo, double hi, double &out)
{
    if (i + 1 >= argc) {
        return false;
    }
    char *end = nullptr;
    const double v = std::strtod(argv[i + 1], &end);
    if (end == argv[i + 1] || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) {
        return false;
    }
    out = v;
    ++i;
    return true;
}

bool ParseOptions(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; ++i) {
        double v = 0.0;
        if (std::strcmp(argv[i], "--seed") == 0 && ReadNumber(argc, argv, i, 0.0, 4294967295.0, v) &&
            v == std::floor(v)) {
            opt.seed = static_cast<unsigned>(v);
        } else if (std::strcmp(argv[i], "--dt") == 0 && ReadNumber(argc, argv, i, 1e-4, 0.08, v)) {
            opt.dt = v;
        } else if (std::strcmp(argv[i], "--max-sim-seconds") == 0 && ReadNumber(argc, argv, i, 0.0, 1e7, v)) {
            opt.maxSimSeconds = v;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        Usage();
        return 2;
    }
    Random::Seed(opt.seed);
    ID3DXMesh *pOutline = nullptr;
    if (FAILED(CreateBuiltInOutline(&pOutline))) {
        std::fprintf(stderr, "ormindale-websim: cannot make the outline mesh\n");
        return 1;
    }
    auto world = std::make_unique<CSpiderWorld>();
    const bool laid = world->Setup(pOutline);
    pOutline->Release();
    if (!laid) {
        std::fprintf(stderr, "ormindale-websim: the outline gives no frame to build on\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const float dt = static_cast<float>(opt.dt);
    const long long maxFrames = static_cast<long long>(std::ceil(opt.maxSimSeconds / opt.dt));
    long long frames = 0;
    double slowestMs = 0.0;
    while (frames < maxFrames && !world->IsBuilt()) {
        const double before = ThreadCpuMs();
        world->Step(dt);
        const double ms = ThreadCpuMs() - before;
        slowestMs = ms > slowestMs ? ms : slowestMs;
        ++frames;
    }
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const bool built = world->IsBuilt();
    const bool finite = world->IsFinite();
    std::fprintf(stderr, "websim: frames=%lld slowest_step_cpu_ms=%.3f\n", frames, slowestMs);
    std::printf("web: state=%s radii=%zu spiral=%zu nodes=%zu links=%zu sim_s=%.2f wall_ms=%.0f finite=%s\n",
                built ? "built" : "building", world->m_Cobweb.m_Radii.size(), world->m_Cobweb.m_Spiral.size(),
                world->m_Cobweb.m_Nodes.size(), world->m_Cobweb.m_Links.size(), static_cast<double>(frames) * opt.dt,
                wallMs, finite ? "yes" : "no");
    return built && finite ? 0 : 1;
}
