#include "audio/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/decoder.h"

namespace {

const char* const FALLBACK_DEVICES[] = {"Generic Hardware", "Generic Software"};

// The OpenAL buffer format for the sample layout; 0 (no valid format) for
// any other layout, which OpenAL then refuses to fill.
ALenum BufferFormat(int bytesPerSample, int channels) {
  if (bytesPerSample == 1 && channels == 1) return AL_FORMAT_MONO8;
  if (bytesPerSample == 1 && channels == 2) return AL_FORMAT_STEREO8;
  if (bytesPerSample == 2 && channels == 1) return AL_FORMAT_MONO16;
  if (bytesPerSample == 2 && channels == 2) return AL_FORMAT_STEREO16;
  return 0;
}

ALint SourceState(ALuint source) {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

bool SourceStopped(ALuint source) { return SourceState(source) == AL_STOPPED; }

}  // namespace

// --- Samples -------------------------------------------------------------------------------------
std::vector<ALuint> discarded;

gxtkSample::~gxtkSample() { Discard(); }

int gxtkSample::Discard() {
  if (buffer) discarded.push_back(buffer);
  buffer = 0;
  return 0;
}

void FlushDiscarded() {
  if (discarded.empty()) return;
  if (gxtkAudio* audio = gxtkAudio::audio) {
    for (gxtkChannel& channel : audio->channels) {
      if (channel.state != CHANNEL_STOPPED && channel.source && SourceStopped(channel.source)) {
        alSourcei(channel.source, AL_BUFFER, 0);
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < discarded.size(); ++i) {
    ALuint name = discarded[i];
    alGetError();
    alDeleteBuffers(1, &name);
    // A buffer still attached to a source cannot go yet.
    if (alGetError() != AL_NO_ERROR) discarded[kept++] = name;
  }
  discarded.resize(kept);
}

// --- Channels ------------------------------------------------------------------------------------
ALuint gxtkChannel::AL_Source() {
  if (source) return source;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() == AL_NO_ERROR) return source;
  source = 0;
  gxtkAudio* audio = gxtkAudio::audio;
  if (!audio) return 0;
  for (int i = 0; i < EFFECT_CHANNELS; ++i) {
    gxtkChannel& other = audio->channels[i];
    if (!other.source || audio->ChannelState(i) != CHANNEL_STOPPED) continue;
    source = other.source;
    other.source = 0;
    break;
  }
  return source;
}

// --- The device ----------------------------------------------------------------------------------
gxtkAudio* gxtkAudio::audio = nullptr;

namespace {

// --- A quiet start -------------------------------------------------------------------------------
// Without a sound card, OpenAL Soft and the ALSA library below it describe
// every step of the failed start on standard error (ten lines, and a broken
// OpenAL configuration file is echoed line by line, raw bytes and all). The
// device says in one line of its own that sound is off instead. OpenAL Soft
// reads its log settings when it is first used, so they are set before the
// device opens; ALSA has no such setting, so standard error is set aside
// while the device opens (no other thread writes there at that moment). A
// user who set either log setting gets everything the libraries say.
const char* const LOG_LEVEL_SETTING = "ALSOFT_LOGLEVEL";
const char* const LOG_FILE_SETTING = "ALSOFT_LOGFILE";
const char* const NO_LOG = "0";
const char* const NOWHERE = "/dev/null";

class QuietStart {
 public:
  QuietStart() {
    if (std::getenv(LOG_LEVEL_SETTING) || std::getenv(LOG_FILE_SETTING)) return;
    setenv(LOG_LEVEL_SETTING, NO_LOG, 1);
    const int nowhere = open(NOWHERE, O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0) dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
  ~QuietStart() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStart(const QuietStart&) = delete;
  QuietStart& operator=(const QuietStart&) = delete;

 private:
  int saved_ = -1;
};

// The program ends through exit() (Quit, F4, the close button), never by
// discarding its device: close OpenAL then, so that it neither complains
// about a device left open nor cuts a sound off mid-buffer.
void CloseAudioAtExit() {
  if (gxtkAudio::audio) gxtkAudio::audio->Close();
}

}  // namespace

gxtkAudio::gxtkAudio() {
  static const bool closeAtExit = std::atexit(CloseAudioAtExit) == 0;
  (void)closeAtExit;
  gc_assign(audio, this);
  {
    QuietStart quiet;
    alDevice = alcOpenDevice(nullptr);
    for (const char* name : FALLBACK_DEVICES) {
      if (!alDevice) alDevice = alcOpenDevice(name);
    }
    if (alDevice) alContext = alcCreateContext(alDevice, nullptr);
  }
  if (!alDevice) {
    zoDebugLog("OpenAl error: alcOpenDevice failed");
    std::fprintf(stderr, "Sound is off: no sound output device could be opened.\n");
  } else if (!alContext) {
    zoDebugLog("OpenAl error: alcCreateContext failed");
    std::fprintf(stderr, "Sound is off: the sound output device could not be started.\n");
  } else if (!alcMakeContextCurrent(alContext)) {
    zoDebugLog("OpenAl error: alcMakeContextCurrent failed");
    std::fprintf(stderr, "Sound is off: the sound output device could not be started.\n");
  }
  // Positions then turn sounds without making them quieter.
  alDistanceModel(AL_NONE);
  for (gxtkChannel& channel : channels) channel = gxtkChannel();
  channels[MUSIC_CHANNEL].AL_Source();
}

namespace {

// The channel record, or none for a number outside 0..32.
gxtkChannel* ChannelAt(gxtkAudio* audio, int channel) {
  return channel >= 0 && channel < AUDIO_CHANNELS ? &audio->channels[channel] : nullptr;
}

}  // namespace

int gxtkAudio::Suspend() {
  for (gxtkChannel& channel : channels) {
    if (channel.state == CHANNEL_PLAYING && SourceState(channel.source) == AL_PLAYING) {
      alSourcePause(channel.source);
    }
  }
  return 0;
}

int gxtkAudio::Resume() {
  for (gxtkChannel& channel : channels) {
    if (channel.state == CHANNEL_PLAYING && SourceState(channel.source) == AL_PAUSED) {
      alSourcePlay(channel.source);
    }
  }
  return 0;
}

gxtkSample* gxtkAudio::LoadSample(String path) {
  FlushDiscarded();
  gxtkSample* sample = new gxtkSample();
  if (!LoadSample__UNSAFE__(sample, path)) return nullptr;
  return sample;
}

bool gxtkAudio::LoadSample__UNSAFE__(gxtkSample* sample, String path) {
  int length = 0, channelCount = 0, bytesPerSample = 0, hertz = 0;
  unsigned char* data = gxtkLoadAudioData(path, &length, &channelCount, &bytesPerSample, &hertz);
  if (!data) return false;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, BufferFormat(bytesPerSample, channelCount), data, length * channelCount * bytesPerSample, hertz);
  std::free(data);
  sample->SetBuffer(buffer);
  return true;
}

int gxtkAudio::PlaySample(gxtkSample* sample, int channel, int flags) {
  FlushDiscarded();
  gxtkChannel* chan = ChannelAt(this, channel);
  if (!chan) return -1;
  ALuint source = chan->AL_Source();
  if (!source) return -1;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, sample ? ALint(sample->buffer) : 0);
  alSourcei(source, AL_LOOPING, flags ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
  gc_assign(chan->sample, sample);
  chan->state = CHANNEL_PLAYING;
  chan->flags = flags;
  return 0;
}

int gxtkAudio::StopChannel(int channel) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (!chan || chan->state == CHANNEL_STOPPED) return 0;
  alSourceStop(chan->source);
  chan->state = CHANNEL_STOPPED;
  return 0;
}

int gxtkAudio::PauseChannel(int channel) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (!chan || chan->state != CHANNEL_PLAYING) return 0;
  if (SourceStopped(chan->source)) {
    chan->state = CHANNEL_STOPPED;
  } else {
    alSourcePause(chan->source);
    chan->state = CHANNEL_PAUSED;
  }
  return 0;
}

int gxtkAudio::ResumeChannel(int channel) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (!chan || chan->state != CHANNEL_PAUSED) return 0;
  alSourcePlay(chan->source);
  chan->state = CHANNEL_PLAYING;
  return 0;
}

int gxtkAudio::ChannelState(int channel) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (!chan) return CHANNEL_STOPPED;
  if (chan->state == CHANNEL_PLAYING && SourceStopped(chan->source)) {
    chan->state = CHANNEL_STOPPED;
  }
  return chan->state;
}

int gxtkAudio::SetVolume(int channel, float volume) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (ALuint source = chan ? chan->AL_Source() : 0) alSourcef(source, AL_GAIN, volume);
  return 0;
}

int gxtkAudio::SetPan(int channel, float pan) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (ALuint source = chan ? chan->AL_Source() : 0) {
    alSource3f(source, AL_POSITION, std::sin(pan), 0.0f, -std::cos(pan));
  }
  return 0;
}

int gxtkAudio::SetRate(int channel, float rate) {
  gxtkChannel* chan = ChannelAt(this, channel);
  if (ALuint source = chan ? chan->AL_Source() : 0) alSourcef(source, AL_PITCH, rate);
  return 0;
}

namespace {

// A tune is megabytes of decoded sound. Its sample reaches nobody but the
// device, so its buffer goes as soon as the tune is replaced: left to the
// collector, whose lazy clean-up a game that allocates nothing in play never
// reaches, every level's tune would stay in memory.
void ReleaseMusic(gxtkAudio* device) {
  if (!device->music) return;
  gxtkChannel& chan = device->channels[MUSIC_CHANNEL];
  if (chan.source) alSourcei(chan.source, AL_BUFFER, 0);  // stopped, so it may let go
  device->music->Discard();
  gc_assign(device->music, nullptr);
}

}  // namespace

int gxtkAudio::PlayMusic(String path, int flags) {
  StopChannel(MUSIC_CHANNEL);
  ReleaseMusic(this);
  gxtkSample* sample = LoadSample(path);
  gc_assign(music, sample);
  if (!sample) return -1;
  return PlaySample(sample, MUSIC_CHANNEL, flags);
}

int gxtkAudio::StopMusic() { return StopChannel(MUSIC_CHANNEL); }
int gxtkAudio::PauseMusic() { return PauseChannel(MUSIC_CHANNEL); }
int gxtkAudio::ResumeMusic() { return ResumeChannel(MUSIC_CHANNEL); }
int gxtkAudio::MusicState() { return ChannelState(MUSIC_CHANNEL); }
int gxtkAudio::SetMusicVolume(float volume) { return SetVolume(MUSIC_CHANNEL, volume); }

int gxtkAudio::Close() {
  for (gxtkChannel& channel : channels) {
    if (channel.source) {
      alSourceStop(channel.source);
      alSourcei(channel.source, AL_BUFFER, 0);
      alDeleteSources(1, &channel.source);
    }
    channel = gxtkChannel();
  }
  // Buffer names belong to this device: another device would reuse them.
  discarded.clear();
  if (alContext) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(alContext);
  }
  if (alDevice) alcCloseDevice(alDevice);
  alContext = nullptr;
  alDevice = nullptr;
  return 0;
}

void gxtkAudio::mark() {
  Object::mark();
  gc_mark_q(music);
  for (gxtkChannel& channel : channels) {
    if (channel.state != CHANNEL_STOPPED && !SourceStopped(channel.source)) {
      gc_mark_q(channel.sample);
    }
  }
}
