// The sound device: a mixer of 33 channels over OpenAL. Channels 0..31 play
// sound effects, channel 32 plays music. Every sound is decoded whole into
// one OpenAL buffer at load time (a gxtkSample); nothing is streamed.
//
// OpenAL sources are made lazily, one per channel; when OpenAL has no more,
// a channel takes the source of an effect channel that has finished. Buffers
// of discarded or collected samples are deleted later, on the main thread,
// when sounds start or load (FlushDiscarded), and kept while still in use.
//
// Everything here runs on the main thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "runtime/runtime.h"

// --- Samples -------------------------------------------------------------------------------------
class gxtkSample : public Object {
 public:
  ALuint buffer = 0;  // 0 for none

  gxtkSample() = default;
  explicit gxtkSample(ALuint name) : buffer(name) {}
  // Queues the buffer for deletion.
  ~gxtkSample() override;

  void SetBuffer(ALuint name) { buffer = name; }
  // Queues the buffer for deletion and forgets it. Returns 0.
  virtual int Discard();
};

// Buffers of discarded samples still to be deleted, in order.
extern std::vector<ALuint> discarded;

// Detaches the buffers of finished sounds, then deletes every discarded
// buffer OpenAL lets go of; the others stay queued.
void FlushDiscarded();

// --- Channels ------------------------------------------------------------------------------------
constexpr int AUDIO_CHANNELS = 33;
constexpr int EFFECT_CHANNELS = 32;
constexpr int MUSIC_CHANNEL = 32;

constexpr int CHANNEL_STOPPED = 0;
constexpr int CHANNEL_PLAYING = 1;
constexpr int CHANNEL_PAUSED = 2;

struct gxtkChannel {
  ALuint source = 0;             // 0 until the channel first needs one
  gxtkSample* sample = nullptr;  // the sample last started here
  int flags = 0;                 // non-zero: looping
  int state = CHANNEL_STOPPED;   // the device's own view

  // The channel's source: made on first use, or taken from a finished
  // effect channel when OpenAL has no more. 0 when none can be had.
  ALuint AL_Source();
};

// --- The device ----------------------------------------------------------------------------------
class gxtkAudio : public Object {
 public:
  static gxtkAudio* audio;  // the one device

  ALCdevice* alDevice = nullptr;
  ALCcontext* alContext = nullptr;
  gxtkChannel channels[AUDIO_CHANNELS];
  gxtkSample* music = nullptr;  // the tune PlayMusic made last; nobody else holds it

  // Opens the default output (then "Generic Hardware", then "Generic
  // Software"), makes a context current, turns distance attenuation off and
  // gives the music channel its source. A failure prints
  // "OpenAl error: alcOpenDevice failed" (or the context's message) and
  // leaves a silent device.
  gxtkAudio();

  // Pauses (Suspend) or continues (Resume) every playing channel's source
  // without changing channel states.
  virtual int Suspend();
  virtual int Resume();

  // A new sample holding the decoded file, or none.
  virtual gxtkSample* LoadSample(String path);
  virtual bool LoadSample__UNSAFE__(gxtkSample* sample, String path);

  // Starts the sample on the channel, cutting off what played there; the
  // channel keeps its gain, pitch and position. 0, or -1 without a source.
  virtual int PlaySample(gxtkSample* sample, int channel, int flags);
  virtual int StopChannel(int channel);
  virtual int PauseChannel(int channel);
  virtual int ResumeChannel(int channel);
  // 0 stopped, 1 playing, 2 paused; a finished one-shot sound reads as 0.
  virtual int ChannelState(int channel);
  // These make the channel's source if needed, so they may come before the
  // first sound; the setting stays for every later sound on the channel.
  virtual int SetVolume(int channel, float volume);
  // An angle in radians around the listener: 0 ahead, pi/2 full right.
  virtual int SetPan(int channel, float pan);
  virtual int SetRate(int channel, float rate);

  // Music on channel 32: stops the old music, loads and plays the file.
  // The old tune's buffer is let go of at once. 0, or -1 when the file
  // cannot be loaded.
  virtual int PlayMusic(String path, int flags);
  virtual int StopMusic();
  virtual int PauseMusic();
  virtual int ResumeMusic();
  virtual int MusicState();
  virtual int SetMusicVolume(float volume);

  // Releases the sources, the context and the output device (a wave-file
  // output is complete only then). The device is silent afterwards.
  int Close();

  // Keeps alive the sample of every channel still playing or paused.
  void mark() override;
};
