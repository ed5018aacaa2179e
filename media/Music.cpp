// The music: a calm ambient piece composed here (soft pads, a few plucked notes, wind in the
// leaves), rendered as a seamless loop and encoded as Ogg Vorbis.
#include "media/Media.h"
#include "media/Noise.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

struct Loop {
    explicit Loop(size_t frames) : left(frames), right(frames) {}
    std::vector<float> left, right;
    size_t Size() const { return left.size(); }
    // Adds a sample at a time that wraps around the loop, so tails continue at the start.
    void Add(long long i, float l, float r) {
        const size_t n = Size();
        const size_t k = size_t(((i % (long long)n) + (long long)n) % (long long)n);
        left[k] += l, right[k] += r;
    }
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A pad chord note: detuned soft partials under a slow swell. Each partial is a rotating phasor,
// so no sine is taken per sample.
void Pad(Loop &loop, double start, double length, int midi, float gain, float pan) {
    const double hz = NoteHz(midi);
    const long long s0 = (long long)(start * kRate), n = (long long)((length + 4.0) * kRate);
    const double attack = 3.0, release = 4.0;
    const double detune[3] = {0.997, 1.0, 1.0032}, weight[3] = {1.0, 0.3, 0.12};
    double re[9], im[9], cr[9], ci[9];
    for (int k = 0; k < 9; ++k) {
        const double w = kTau * hz * detune[k / 3] * (k % 3 + 1) / kRate;
        re[k] = 1, im[k] = 0, cr[k] = std::cos(w), ci[k] = std::sin(w);
    }
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double env = t < attack ? 0.5 - 0.5 * std::cos(t / attack * 3.14159265) : 1.0;
        if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
        env *= env;
        double v = 0;
        for (int k = 0; k < 9; ++k) {
            const double r = re[k] * cr[k] - im[k] * ci[k];
            im[k] = re[k] * ci[k] + im[k] * cr[k];
            re[k] = r;
            v += im[k] * weight[k % 3];
        }
        if ((i & 4095) == 0)
            for (int k = 0; k < 9; ++k) {  // keep the phasors on the unit circle
                const double m = 1.0 / std::sqrt(re[k] * re[k] + im[k] * im[k]);
                re[k] *= m, im[k] *= m;
            }
        const float s = float(v * env * gain / 3.0);
        loop.Add(s0 + i, s * (1 - pan), s * (1 + pan));
    }
}

// A plucked note: a bright attack that softens, like a harp string in a wooden room.
void Pluck(Loop &loop, double start, int midi, float gain, float pan) {
    const double hz = NoteHz(midi);
    const long long s0 = (long long)(start * kRate), n = (long long)(5.0 * kRate);
    double re[5], im[5], cr[5], ci[5];
    for (int p = 0; p < 5; ++p) {
        const double w = kTau * hz * (p + 1) / kRate, decay = std::exp(-(0.9 + (p + 1) * 0.9) / kRate);
        re[p] = 1.0 / (p + 1), im[p] = 0, cr[p] = std::cos(w) * decay, ci[p] = std::sin(w) * decay;
    }
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (int p = 0; p < 5; ++p) {
            const double r = re[p] * cr[p] - im[p] * ci[p];
            im[p] = re[p] * ci[p] + im[p] * cr[p];
            re[p] = r;
            v += im[p];
        }
        const double att = std::min(1.0, t / 0.004);
        const float s = float(v * att * gain);
        loop.Add(s0 + i, s * (1 - pan), s * (1 + pan));
    }
}

// Wind: noise through a slowly moving low-pass, swelling and dying away in gusts.
void Wind(Loop &loop, float gain) {
    const size_t n = loop.Size();
    const double len = double(n) / kRate;
    double lpL = 0, lpR = 0, lp2L = 0, lp2R = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass only settles the filters, so the loop closes
        MediaRandom rnd(2107);              // the same noise on both passes
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            const double gust = 0.55 + 0.45 * std::sin(t / len * kTau * 3 + 1.0) * std::sin(t / len * kTau * 5 + 0.3);
            const double cut = 0.004 + 0.02 * gust * gust;
            lpL += (rnd.Range(-1, 1) - lpL) * cut, lpR += (rnd.Range(-1, 1) - lpR) * cut;
            lp2L += (lpL - lp2L) * cut * 2, lp2R += (lpR - lp2R) * cut * 2;
            if (pass == 1) {
                loop.left[i] += float(lp2L * gust * gain * 9);
                loop.right[i] += float(lp2R * gust * gain * 9);
            }
        }
    }
}

// A few feedback delays for space, run twice round the loop so the echo wraps seamlessly.
void Reverb(Loop &loop) {
    const size_t n = loop.Size();
    const size_t delays[4] = {1557 * 3, 1617 * 3, 1491 * 3, 1422 * 3};
    std::vector<float> wetL(n, 0), wetR(n, 0);
    for (int c = 0; c < 4; ++c) {
        std::vector<float> buf(delays[c], 0);
        size_t pos = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < n; ++i) {
                const float in = (c % 2 ? loop.right[i] : loop.left[i]);
                const float out = buf[pos];
                buf[pos] = in + out * 0.72f;
                pos = (pos + 1) % buf.size();
                if (pass == 1) (c % 2 ? wetR : wetL)[i] += out * 0.22f;
            }
    }
    for (size_t i = 0; i < n; ++i) loop.left[i] += wetL[i], loop.right[i] += wetR[i];
}

bool Encode(const Loop &loop, const std::string &path) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.25f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Forest corner");
    vorbis_comment_add_tag(&vc, "ARTIST", "Ormindale");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 468);
    std::string bytes;
    ogg_page og;
    ogg_packet op, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &op, &hc, &hcode);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    while (ogg_stream_flush(&os, &og)) {
        bytes.append(reinterpret_cast<char *>(og.header), size_t(og.header_len));
        bytes.append(reinterpret_cast<char *>(og.body), size_t(og.body_len));
    }
    const size_t n = loop.Size(), chunk = 4096;
    for (size_t at = 0; at <= n; at += chunk) {
        const size_t k = at < n ? std::min(chunk, n - at) : 0;
        if (k) {
            float **buf = vorbis_analysis_buffer(&vd, int(k));
            std::memcpy(buf[0], &loop.left[at], k * sizeof(float));
            std::memcpy(buf[1], &loop.right[at], k * sizeof(float));
        }
        vorbis_analysis_wrote(&vd, int(k));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    bytes.append(reinterpret_cast<char *>(og.header), size_t(og.header_len));
                    bytes.append(reinterpret_cast<char *>(og.body), size_t(og.body_len));
                }
            }
        }
        if (!k) break;
    }
    while (ogg_stream_flush(&os, &og)) {
        bytes.append(reinterpret_cast<char *>(og.header), size_t(og.header_len));
        bytes.append(reinterpret_cast<char *>(og.body), size_t(og.body_len));
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool MakeMusic(const MediaOutput &out, float seconds) {
    const double bar = 12.0;
    const int bars = std::max(1, int(seconds / bar));
    Loop loop(size_t(bar * bars * kRate));
    // Chords in D Dorian, each held for a bar and swelling into the next.
    const int chords[8][4] = {{50, 57, 62, 65}, {48, 55, 60, 64}, {46, 53, 58, 62}, {48, 55, 62, 64},
                              {50, 57, 60, 65}, {43, 50, 58, 62}, {45, 52, 57, 60}, {48, 55, 60, 67}};
    for (int b = 0; b < bars; ++b)
        for (int k = 0; k < 4; ++k) Pad(loop, b * bar, bar, chords[b % 8][k], k == 0 ? 0.05f : 0.035f, (k - 1.5f) * 0.25f);
    // Sparse plucked notes from the pentatonic scale of the key.
    const int scale[7] = {62, 64, 65, 69, 72, 74, 77};
    MediaRandom rnd(468);
    for (int b = 0; b < bars; ++b) {
        const int notes = rnd.Int(2, 5);
        for (int k = 0; k < notes; ++k) {
            const double t = b * bar + rnd.Int(0, 23) * 0.5;
            Pluck(loop, t, scale[rnd.Int(0, 6)], 0.07f, rnd.Range(-0.6f, 0.6f));
        }
    }
    Wind(loop, 0.05f);
    Reverb(loop);
    // A soft breath at the loop point: the piece dips to a tenth of its level over the last and
    // first second and a half, so that the encoder's edges (it sees silence before the first
    // sample and after the last) leave no audible step where the stream starts again.
    const size_t edge = size_t(1.5 * kRate);
    for (size_t i = 0; i < loop.Size(); ++i) {
        const size_t d = std::min(i, loop.Size() - 1 - i);
        if (d >= edge) continue;
        const float w = 0.5f + 0.5f * std::cos(float(d) / float(edge) * 3.14159265f);
        loop.left[i] *= 1 - 0.9f * w, loop.right[i] *= 1 - 0.9f * w;
    }
    float peak = 0;
    for (size_t i = 0; i < loop.Size(); ++i) peak = std::max(peak, std::max(std::fabs(loop.left[i]), std::fabs(loop.right[i])));
    const float scale01 = peak > 0 ? 0.7f / peak : 1.0f;
    for (size_t i = 0; i < loop.Size(); ++i) loop.left[i] *= scale01, loop.right[i] *= scale01;
    return Encode(loop, out.resources + "music_468.ogg");
}
