/*
 * Keeps the installed sound device in zo_audio_device and forwards each call to it, turning paths
 * into data paths for loads and music. A c_Sound only holds the device's sample, which its mark
 * keeps alive.
 */
#include "audio/audio.h"

#include "host/data.h"

gxtkAudio* zo_audio_device = nullptr;

c_Sound* c_Sound::m_new(gxtkSample* sample) {
  gc_assign(m_sample, sample);
  return this;
}

void c_Sound::mark() {
  Object::mark();
  gc_mark_q(m_sample);
}

int zo_audio_SetAudioDevice(gxtkAudio* device) {
  gc_assign(zo_audio_device, device);
  return 0;
}

c_Sound* zo_audio_LoadSound(String path) {
  if (!zo_audio_device) return nullptr;
  gxtkSample* sample = zo_audio_device->LoadSample(zo_data_FixDataPath(path));
  // A failed load gives none rather than a c_Sound without a sample.
  if (!sample) return nullptr;
  return (new c_Sound)->m_new(sample);
}

int zo_audio_PlaySound(c_Sound* sound, int channel, int flags) {
  // The sample is checked too, since a c_Sound made by m_new2 has none.
  if (zo_audio_device && sound && sound->m_sample) {
    zo_audio_device->PlaySample(sound->m_sample, channel, flags);
  }
  return 0;
}

int zo_audio_StopChannel(int channel) {
  if (zo_audio_device) zo_audio_device->StopChannel(channel);
  return 0;
}

int zo_audio_SetChannelVolume(int channel, float volume) {
  if (zo_audio_device) zo_audio_device->SetVolume(channel, volume);
  return 0;
}

int zo_audio_SetChannelPan(int channel, float pan) {
  if (zo_audio_device) zo_audio_device->SetPan(channel, pan);
  return 0;
}

int zo_audio_SetChannelRate(int channel, float rate) {
  if (zo_audio_device) zo_audio_device->SetRate(channel, rate);
  return 0;
}

int zo_audio_PlayMusic(String path, int flags) {
  if (!zo_audio_device) return -1;
  return zo_audio_device->PlayMusic(zo_data_FixDataPath(path), flags);
}

int zo_audio_StopMusic() {
  if (zo_audio_device) zo_audio_device->StopMusic();
  return 0;
}

int zo_audio_PauseMusic() {
  if (zo_audio_device) zo_audio_device->PauseMusic();
  return 0;
}

int zo_audio_ResumeMusic() {
  if (zo_audio_device) zo_audio_device->ResumeMusic();
  return 0;
}

int zo_audio_SetMusicVolume(float volume) {
  if (zo_audio_device) zo_audio_device->SetMusicVolume(volume);
  return 0;
}

namespace {

void MarkAudioRoots() {
  gc_mark_q(zo_audio_device);
  // The device's own static pointer is marked as well, so the device stays alive even after
  // zo_audio_device is replaced or cleared.
  gc_mark_q(gxtkAudio::audio);
}

}  // namespace

void zoInit_audio() {
  zo_audio_device = nullptr;
  gc_add_roots(MarkAudioRoots);
}
