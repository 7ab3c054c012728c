// Sound effects and tunes.
//
// Effects play from numbered slots over a ring of 32 channels, with a
// slightly random pitch for the game's own sounds (slots 0..90) and the
// player's sound volume applied. One looping tune plays at a time from the
// game's folder with the player's music volume. Sound numbers below 70 are the
// game's own files, 70..99 the maker's shared ones; the framework's screens
// use 98 for moving between entries and 99 for choosing one.
#pragma once

#include "runtime/array.h"
#include "runtime/string.h"

class c_Sound;

constexpr int KESH_SFX_SLOTS = 100;
constexpr int KESH_EFFECT_CHANNELS = 32;  // channels 0..31; the music has its own
constexpr int KESH_SFX_OWN_NUMBER = -1;   // zo_kesh_LoadSFX: the slot's own number
constexpr float KESH_RANDOM_RATE = -1;    // zo_kesh_PlaySFX: a random pitch

// zo_kesh_KESH_MusicPlaying.
constexpr int KESH_TUNE_STOPPED = 0;
constexpr int KESH_TUNE_PLAYING = 1;
constexpr int KESH_TUNE_PAUSED = 2;
constexpr int KESH_TUNE_LOOP = 1;  // zo_kesh_PlayTune's flag for a looping tune

extern Array<c_Sound*> zo_kesh_KESH_SFX;
extern int zo_kesh_KESH_LChan;        // the last channel used for an effect
extern String zo_kesh_KESH_LastTune;  // bare name of the last tune started
extern int zo_kesh_KESH_MusicPlaying;

// Gives this part's globals their start values and registers their roots.
void zoInit_kesh_sound();

// Empties the slot, then loads file `number` (-1: the slot's own number):
// <game>/sfx/00n.wav, <game>/sfx/0nn.wav below 70, common/0nn.wav for 70..99;
// nothing for 100 and above. A missing file leaves the slot empty.
int zo_kesh_LoadSFX(int slot, int number);
// The relative data path of effect `number`, empty for none.
String zo_kesh_SFXPath(int number);
// Plays the slot's sound once on the next channel of the ring. Rate -1 draws a
// random pitch (always taking one draw of the runtime generator).
int zo_kesh_PlaySFX(int slot, float rate = KESH_RANDOM_RATE, float volume = 1, float pan = 0);

// "-1" restarts the last tune; an empty name does nothing.
int zo_kesh_PlayTune(String name, int flags);
int zo_kesh_PauseTune();
int zo_kesh_ResumeTune();
int zo_kesh_StopTune();
// Clamps the music volume setting and passes it to the audio module (done at
// every update and whenever a tune starts).
void zo_kesh_ApplyMusicVolume();
