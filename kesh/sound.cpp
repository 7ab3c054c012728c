/*
 * Loads sound effects into slots, plays them on rotating channels with pitch, volume and pan, and
 * runs one music tune through a stopped, playing or paused state. Effect and tune file names come
 * from the game number through zo_kesh_EffectFileName and zo_kesh_TuneFileName. Both volumes scale
 * by settings-table entries, which ClampedSetting also corrects in place. zoInit_kesh_sound
 * creates the slot array, so it must run before any load or play.
 */
#include "kesh/sound.h"

#include "audio/audio.h"
#include "kesh/draw.h"
#include "kesh/settings.h"
#include "runtime/containers.h"

Array<c_Sound*> zo_kesh_KESH_SFX;
int zo_kesh_KESH_LChan;
String zo_kesh_KESH_LastTune;
int zo_kesh_KESH_MusicPlaying;

namespace {

constexpr int FIXED_PITCH_ABOVE = 90;  // slots above play at their own pitch
constexpr float PITCH_BASE = 0.7f;     // random pitch 0.7 .. 1.3
constexpr float PITCH_SPREAD = 0.6f;
constexpr float MIN_PITCH = 0.4f;
constexpr float MAX_PITCH = 3;
constexpr float MAX_EFFECT_VOLUME = 0.99f;
constexpr int MAX_VOLUME_SETTING = 10;
constexpr float VOLUME_STEP = 0.1f;           // per step of the sound volume setting
constexpr float MUSIC_VOLUME_STEP = 0.0999f;  // so that 10 gives 0.999

// A tune name meaning "play the last tune again".
const char* const LAST_TUNE_MARKER = "-1";

void MarkRoots() { gc_mark_q(zo_kesh_KESH_SFX); }

// A file name of kesh/data_files.h, UTF-8, as a String.
String FileString(const std::string& name) {
  return String::FromBytes(reinterpret_cast<const unsigned char*>(name.data()), name.size());
}

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Clamps a volume setting to 0..10 and stores it back.
int ClampedSetting(int index) {
  // The corrected value is written back into the table, so an out-of-range setting such as 14
  // stays 10 from then on.
  int& v = zo_kesh_KESH_Set[index];
  if (v < 0) v = 0;
  if (v > MAX_VOLUME_SETTING) v = MAX_VOLUME_SETTING;
  return v;
}

}  // namespace

void zoInit_kesh_sound() {
  gc_assign(zo_kesh_KESH_SFX, Array<c_Sound*>(KESH_SFX_SLOTS));
  zo_kesh_KESH_LChan = 0;
  zo_kesh_KESH_LastTune = String();
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_STOPPED;
  gc_add_roots(MarkRoots);
}

String zo_kesh_SFXPath(int number) { return FileString(zo_kesh_EffectFileName(zo_kesh_KESH_GameNum, number)); }

int zo_kesh_LoadSFX(int slot, int number) {
  if (slot < 0 || slot >= KESH_SFX_SLOTS) return 0;
  // The slot is emptied first, so an empty path leaves it silent rather than holding the previous
  // sound.
  gc_assign(zo_kesh_KESH_SFX[slot], nullptr);
  // The own-number marker loads the effect file numbered like the slot.
  if (number == KESH_SFX_OWN_NUMBER) number = slot;
  const String path = zo_kesh_SFXPath(number);
  if (path.IsEmpty()) return 0;
  gc_assign(zo_kesh_KESH_SFX[slot], zo_audio_LoadSound(path));
  return 0;
}

int zo_kesh_PlaySFX(int slot, float rate, float volume, float pan) {
  float pitch = rate;
  if (rate == KESH_RANDOM_RATE) {
    const float r = zo_random_Rnd();
    // For example, r = 0.5 gives pitch 0.5 * 0.6 + 0.7 = 1.0. Slots above 90 always get 1.0.
    pitch = slot > FIXED_PITCH_ABOVE ? 1.0f : r * PITCH_SPREAD + PITCH_BASE;
  }
  // Explicit rates are clamped too: a rate of 5 plays at 3.
  pitch = Clamp(pitch, MIN_PITCH, MAX_PITCH);
  volume = Clamp(volume, 0, MAX_EFFECT_VOLUME);
  pan = Clamp(pan, -1, 1);
  const int setting = ClampedSetting(SET_SOUND_VOLUME);
  // The slot check comes after the volume setting is read, so that setting is corrected even for a
  // bad slot.
  if (slot < 0 || slot >= KESH_SFX_SLOTS) return 0;
  c_Sound* sound = zo_kesh_KESH_SFX[slot];
  if (!sound) return 0;
  // Channels are used round robin. The channel is stopped first, so a new effect cuts whatever
  // effect was last started on it.
  zo_kesh_KESH_LChan = (zo_kesh_KESH_LChan + 1) % KESH_EFFECT_CHANNELS;
  const int channel = zo_kesh_KESH_LChan;
  zo_audio_StopChannel(channel);
  zo_audio_PlaySound(sound, channel, 0);
  zo_audio_SetChannelRate(channel, pitch);
  // For example, volume 0.5 at setting 7 gives 0.5 * 7 * 0.1 = 0.35.
  zo_audio_SetChannelVolume(channel, volume * setting * VOLUME_STEP);
  zo_audio_SetChannelPan(channel, pan);
  return 0;
}

int zo_kesh_PlayTune(String name, int flags) {
  if (name == String(LAST_TUNE_MARKER) && !zo_kesh_KESH_LastTune.IsEmpty()) name = zo_kesh_KESH_LastTune;
  if (name.IsEmpty()) return 0;
  zo_kesh_KESH_LastTune = name;
  const String file = FileString(zo_kesh_TuneFileName(zo_kesh_KESH_GameNum, name.ToUtf8()));
  // Any current tune is stopped before the new one starts. The volume is reapplied once it plays.
  if (zo_kesh_KESH_MusicPlaying != KESH_TUNE_STOPPED) {
    zo_audio_StopMusic();
    zo_kesh_KESH_MusicPlaying = KESH_TUNE_STOPPED;
  }
  zo_audio_PlayMusic(file, flags);
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PLAYING;
  zo_kesh_ApplyMusicVolume();
  return 0;
}

int zo_kesh_PauseTune() {
  // Pausing works only from playing, and resuming only from paused, so repeated calls do nothing.
  if (zo_kesh_KESH_MusicPlaying != KESH_TUNE_PLAYING) return 0;
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PAUSED;
  zo_audio_PauseMusic();
  return 0;
}

int zo_kesh_ResumeTune() {
  if (zo_kesh_KESH_MusicPlaying != KESH_TUNE_PAUSED) return 0;
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_PLAYING;
  zo_audio_ResumeMusic();
  return 0;
}

int zo_kesh_StopTune() {
  // Stops unconditionally, even when the state already says stopped.
  zo_audio_StopMusic();
  zo_kesh_KESH_MusicPlaying = KESH_TUNE_STOPPED;
  return 0;
}

void zo_kesh_ApplyMusicVolume() {
  const int setting = ClampedSetting(SET_MUSIC_VOLUME);
  // Setting 0 gives silence. Setting 7 gives 7 * 0.0999 = 0.6993.
  zo_audio_SetMusicVolume(setting == 0 ? 0.0f : setting * MUSIC_VOLUME_STEP);
}
