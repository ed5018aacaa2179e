// The sound library's functions as the music code binds them by name from the loaded
// temporary copy; null while the library is not loaded or lacks the name.
#pragma once
#include "platform/sound/bass.h"

namespace BassApi {
extern BASS_INIT_PROC BASS_Init;
extern BASS_START_PROC BASS_Start;
extern BASS_GETVOLUME_PROC BASS_GetVolume;
extern BASS_SETVOLUME_PROC BASS_SetVolume;
extern BASS_SET3DFACTORS_PROC BASS_Set3DFactors;
extern BASS_STREAMCREATEFILE_PROC BASS_StreamCreateFile;
extern BASS_STREAMPLAY_PROC BASS_StreamPlay;
extern BASS_STREAMFREE_PROC BASS_StreamFree;
}  // namespace BassApi
