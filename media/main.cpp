// ormindale-media: writes every picture, model and the music of the saver into one folder tree,
// the same bytes on every run.  Usage: ormindale-media OUTPUT_DIR [--previews]
#include "media/Media.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ormindale-media OUTPUT_DIR [--previews]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    MediaOutput out{(root / "scene/").string(), (root / "digits/").string(), (root / "resources/").string(), ""};
    if (argc > 2 && std::strcmp(argv[2], "--previews") == 0) out.previews = (root / "previews/").string();
    std::error_code ec;
    for (const std::string &d : {out.scene, out.digits, out.resources, out.previews})
        if (!d.empty()) std::filesystem::create_directories(d, ec);

    const auto start = std::chrono::steady_clock::now();
    // The music takes longest; it is made on its own thread while the pictures are drawn.
    auto music = std::async(std::launch::async, [&out] { return MakeMusic(out, 96.0f); });
    struct Step {
        const char *name;
        bool (*run)(const MediaOutput &);
    };
    const Step steps[] = {{"textures", MakeSceneTextures}, {"backgrounds", MakeBackgrounds},
                          {"interface", MakeInterfacePictures}, {"forest", MakeForest}, {"creatures", MakeCreatures}};
    for (const Step &s : steps) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!s.run(out)) {
            std::fprintf(stderr, "ormindale-media: %s failed\n", s.name);
            return 1;
        }
        std::printf("ormindale-media: %s %.1f s\n", s.name, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!music.get()) {
        std::fprintf(stderr, "ormindale-media: music failed\n");
        return 1;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ormindale-media: all media written to %s in %.1f s\n", root.string().c_str(), secs);
    return 0;
}
