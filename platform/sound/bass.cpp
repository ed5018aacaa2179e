// The sound library: plays Ogg Vorbis streams, from memory or from a file, through SDL2 audio,
// looping on request, at one output volume. Built as its own shared object and exported under
// the BASS_* names; the saver carries it as a resource and loads a temporary copy.
// Decoding runs on SDL's audio thread; every change from the caller takes the device lock.
#include "platform/sound/bass.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#define BASS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct MemorySource {
    const unsigned char *data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

size_t ReadMemory(void *out, size_t size, size_t count, void *source) {
    auto *m = static_cast<MemorySource *>(source);
    const size_t want = size * count;
    const size_t n = std::min(want, m->size - m->position);
    std::memcpy(out, m->data + m->position, n);
    m->position += n;
    return size ? n / size : 0;
}

int SeekMemory(void *source, ogg_int64_t offset, int whence) {
    auto *m = static_cast<MemorySource *>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = ogg_int64_t(m->position);
    else if (whence == SEEK_END) base = ogg_int64_t(m->size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(m->size)) return -1;
    m->position = size_t(target);
    return 0;
}

long TellMemory(void *source) { return long(static_cast<MemorySource *>(source)->position); }

struct Stream {
    OggVorbis_File file{};
    MemorySource memory;
    bool opened = false;
    bool playing = false;
    bool loop = false;
    bool ended = false;
    SDL_AudioStream *convert = nullptr;  // the file's rate and channels to the device's
    ~Stream() {
        if (convert) SDL_FreeAudioStream(convert);
        if (opened) ov_clear(&file);
    }
};

struct Output {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    bool audioInitialised = false;
    DWORD volume = 100;  // 0..100, applied to every stream
    DWORD nextHandle = 1;
    std::map<DWORD, std::unique_ptr<Stream>> streams;
};

Output g_Output;

// Decodes the next piece of the file into the converter, starting again at the top of a
// looping stream; false once a stream without looping has ended.
bool Refill(Stream &s) {
    if (s.ended) return false;
    char pcm[4096];
    int section = 0;
    const long n = ov_read(&s.file, pcm, sizeof pcm, SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
    if (n > 0) return SDL_AudioStreamPut(s.convert, pcm, int(n)) == 0;
    if (n == OV_HOLE) return true;
    if (n == 0 && s.loop && ov_pcm_seek(&s.file, 0) == 0) return true;
    s.ended = true;
    SDL_AudioStreamFlush(s.convert);
    return true;  // what the converter still holds comes out first
}

// Up to bytes of the stream's converted samples into out; the count written.
int Take(Stream &s, Uint8 *out, int bytes) {
    int filled = 0;
    int idle = 0;  // refills in a row that gave nothing: a stream with no samples stops here
    while (filled < bytes && idle < 64) {
        const int got = SDL_AudioStreamGet(s.convert, out + filled, bytes - filled);
        if (got > 0) {
            filled += got;
            idle = 0;
        } else if (got < 0 || !Refill(s)) {
            break;
        } else {
            ++idle;
        }
    }
    return filled;
}

// Fills out with bytes of the stream (silence after its end); false when it had none left.
bool Pull(Stream &s, Uint8 *out, int bytes) {
    const int filled = Take(s, out, bytes);
    if (filled < bytes) std::memset(out + filled, 0, size_t(bytes - filled));
    return filled > 0;
}

void SDLCALL Mix(void *, Uint8 *out, int bytes) {
    std::memset(out, 0, size_t(bytes));
    Sint16 *mix = reinterpret_cast<Sint16 *>(out);
    const int samples = bytes / int(sizeof(Sint16));
    Sint16 chunk[2048];
    const int volume = int(g_Output.volume);
    for (auto &entry : g_Output.streams) {
        Stream &s = *entry.second;
        if (!s.playing) continue;
        for (int done = 0; done < samples;) {
            const int n = std::min(samples - done, int(sizeof chunk / sizeof chunk[0]));
            if (!Pull(s, reinterpret_cast<Uint8 *>(chunk), n * int(sizeof(Sint16)))) {
                s.playing = false;
                break;
            }
            for (int i = 0; i < n; ++i) {
                const int v = mix[done + i] + chunk[i] * volume / 100;
                mix[done + i] = Sint16(std::clamp(v, -32768, 32767));
            }
            done += n;
        }
    }
}

Stream *Find(DWORD handle) {
    const auto it = g_Output.streams.find(handle);
    return it == g_Output.streams.end() ? nullptr : it->second.get();
}

void CloseOutput() {
    if (g_Output.device) SDL_CloseAudioDevice(g_Output.device);  // waits for the audio thread
    g_Output.device = 0;
    g_Output.streams.clear();
    if (g_Output.audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_Output.audioInitialised = false;
}

// Unloading the library while the audio thread runs its callback would pull the code away from
// under it: the output is closed first.
__attribute__((destructor)) void CloseOnUnload() { CloseOutput(); }

}  // namespace

BASS_EXPORT BOOL BASS_Init(int device, DWORD frequency, DWORD, HWND, struct _GUID *) {
    if (g_Output.device) return FALSE;  // already initialised
    if (device == 0 || frequency == 0 || frequency > 192000) return FALSE;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
    g_Output.audioInitialised = true;
    SDL_AudioSpec want{};
    want.freq = int(frequency);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 2048;
    want.callback = Mix;
    g_Output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &g_Output.spec, 0);
    if (!g_Output.device) {
        CloseOutput();
        return FALSE;
    }
    return TRUE;
}

BASS_EXPORT BOOL BASS_Start(void) {
    if (!g_Output.device) return FALSE;
    SDL_PauseAudioDevice(g_Output.device, 0);
    return TRUE;
}

BASS_EXPORT DWORD BASS_GetVolume(void) { return g_Output.device ? g_Output.volume : DWORD(-1); }

BASS_EXPORT BOOL BASS_SetVolume(DWORD volume) {
    if (!g_Output.device || volume > 100) return FALSE;
    SDL_LockAudioDevice(g_Output.device);
    g_Output.volume = volume;
    SDL_UnlockAudioDevice(g_Output.device);
    return TRUE;
}

BASS_EXPORT BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler) {
    // No 3D sources are played; the factors are only checked.
    if (!g_Output.device) return FALSE;
    return distance >= 0 && rolloff >= 0 && doppler >= 0;
}

BASS_EXPORT HSTREAM BASS_StreamCreateFile(BOOL memory, const void *file, DWORD offset, DWORD length, DWORD flags) {
    if (!g_Output.device || !file) return 0;
    auto s = std::make_unique<Stream>();
    if (memory) {
        if (length == 0) return 0;
        s->memory.data = static_cast<const unsigned char *>(file) + offset;
        s->memory.size = length;
        const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
        if (ov_open_callbacks(&s->memory, &s->file, nullptr, 0, callbacks) != 0) return 0;
    } else {
        FILE *f = std::fopen(static_cast<const char *>(file), "rb");
        if (!f) return 0;
        if (offset && std::fseek(f, long(offset), SEEK_SET) != 0) {
            std::fclose(f);
            return 0;
        }
        if (ov_open_callbacks(f, &s->file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
            std::fclose(f);
            return 0;
        }
    }
    s->opened = true;
    const vorbis_info *info = ov_info(&s->file, -1);
    if (!info || info->channels < 1 || info->channels > 8) return 0;
    s->convert = SDL_NewAudioStream(AUDIO_S16SYS, Uint8(info->channels), int(info->rate), g_Output.spec.format,
                                    g_Output.spec.channels, g_Output.spec.freq);
    if (!s->convert || g_Output.spec.format != AUDIO_S16SYS) return 0;
    s->loop = (flags & BASS_SAMPLE_LOOP) != 0;
    SDL_LockAudioDevice(g_Output.device);
    const DWORD handle = g_Output.nextHandle++;
    if (g_Output.nextHandle == 0) g_Output.nextHandle = 1;
    g_Output.streams[handle] = std::move(s);
    SDL_UnlockAudioDevice(g_Output.device);
    return handle;
}

BASS_EXPORT BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags) {
    if (!g_Output.device) return FALSE;
    SDL_LockAudioDevice(g_Output.device);
    Stream *s = Find(stream);
    if (s) {
        if (flush) {
            ov_pcm_seek(&s->file, 0);
            SDL_AudioStreamClear(s->convert);
            s->ended = false;
        }
        s->loop = (flags & BASS_SAMPLE_LOOP) != 0;
        s->playing = true;
    }
    SDL_UnlockAudioDevice(g_Output.device);
    return s != nullptr;
}

BASS_EXPORT BOOL BASS_StreamFree(HSTREAM stream) {
    if (!g_Output.device) return FALSE;
    SDL_LockAudioDevice(g_Output.device);
    const bool found = g_Output.streams.erase(stream) != 0;
    SDL_UnlockAudioDevice(g_Output.device);
    return found;
}

// Whether the stream is playing (1), stopped or finished (0); -1 for no such stream. Lets a
// caller see a looping stream keep going.
BASS_EXPORT int BASS_StreamIsPlaying(HSTREAM stream) {
    if (!g_Output.device) return -1;
    SDL_LockAudioDevice(g_Output.device);
    const Stream *s = Find(stream);
    const int result = s ? (s->playing ? 1 : 0) : -1;
    SDL_UnlockAudioDevice(g_Output.device);
    return result;
}

// Decoded samples of a stream that is not playing, in the output's format (16-bit stereo at the
// initialised rate): the bytes written, or DWORD(-1) once a stream without looping has ended.
// A playing stream gives nothing here; the output owns it.
BASS_EXPORT DWORD BASS_ChannelGetData(HSTREAM stream, void *buffer, DWORD length) {
    if (!g_Output.device || !buffer) return DWORD(-1);
    SDL_LockAudioDevice(g_Output.device);
    Stream *s = Find(stream);
    DWORD result = DWORD(-1);
    if (s && !s->playing) {
        const int filled = Take(*s, static_cast<Uint8 *>(buffer), int(std::min<DWORD>(length, 1u << 30)) & ~3);
        result = filled > 0 || !s->ended ? DWORD(filled) : DWORD(-1);
    }
    SDL_UnlockAudioDevice(g_Output.device);
    return result;
}
