// The music decodes as the player reads it: one to two minutes of 44.1 kHz stereo Ogg Vorbis whose
// end runs into its start without a jump, so the looping stream plays on without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <vorbis/vorbisfile.h>

TEST(Music, OneToTwoMinutesOfStereoThatLoopsWithoutAJump) {
    const std::string path = std::string(ORMINDALE_BINARY_DIR) + "/media/resources/music_468.ogg";
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << path;
    const vorbis_info *vi = ov_info(&vf, -1);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->channels, 2);
    EXPECT_EQ(vi->rate, 44100);
    std::vector<float> left, right;
    for (;;) {
        float **pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        left.insert(left.end(), pcm[0], pcm[0] + n);
        right.insert(right.end(), pcm[1], pcm[1] + n);
    }
    ov_clear(&vf);
    const double seconds = double(left.size()) / 44100.0;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);
    // The step from the last sample to the first is no larger than the steps inside the piece.
    double typical = 0, loudest = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        typical += std::fabs(left[i] - left[i - 1]);
        loudest = std::fmax(loudest, std::fabs(left[i]));
    }
    typical /= double(left.size() - 1);
    EXPECT_GT(loudest, 0.2);  // it is not silence
    EXPECT_LT(std::fabs(left.front() - left.back()), 6 * typical + 0.01);
    EXPECT_LT(std::fabs(right.front() - right.back()), 6 * typical + 0.01);
    // Nor does the level jump: the last and the first tenth of a second carry the same energy.
    auto rms = [](const std::vector<float> &v, size_t from, size_t count) {
        double s = 0;
        for (size_t i = from; i < from + count; ++i) s += double(v[i]) * v[i];
        return std::sqrt(s / double(count));
    };
    const size_t tenth = 4410;
    const double head = rms(left, 0, tenth), tail = rms(left, left.size() - tenth, tenth);
    EXPECT_LT(std::fabs(head - tail), 0.5 * std::fmax(head, tail) + 0.005);
}
