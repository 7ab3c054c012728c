// The sound module: what game-level code plays sound through. It wraps device
// samples in c_Sound objects, turns bare names into data paths, and passes
// channel and music commands on to the sound device unchanged.
//
// Until a device is installed every call does nothing (loads give none and
// music reports -1).
#pragma once

#include "audio/device.h"
#include "runtime/runtime.h"

class c_Sound : public Object {
 public:
  gxtkSample* m_sample = nullptr;  // none for an empty sound

  c_Sound* m_new(gxtkSample* sample);
  c_Sound* m_new2() { return this; }
  void mark() override;
};

extern gxtkAudio* zo_audio_device;

int zo_audio_SetAudioDevice(gxtkAudio* device);
// None when the file cannot be loaded.
c_Sound* zo_audio_LoadSound(String path);
// Plays a sound (flags non-zero: looping); none or an empty sound does nothing.
int zo_audio_PlaySound(c_Sound* sound, int channel, int flags);
int zo_audio_StopChannel(int channel);
int zo_audio_SetChannelVolume(int channel, float volume);
// pan: an angle in radians, 0 ahead, pi/2 full right.
int zo_audio_SetChannelPan(int channel, float pan);
int zo_audio_SetChannelRate(int channel, float rate);
// 0, or -1 when the file cannot be loaded (the old music is stopped anyway).
int zo_audio_PlayMusic(String path, int flags);
int zo_audio_StopMusic();
int zo_audio_PauseMusic();
int zo_audio_ResumeMusic();
int zo_audio_SetMusicVolume(float volume);

// The audio library's module globals and collector roots.
void zoInit_audio();
