// The sound device and the sound module on OpenAL Soft's null output (real
// mixing in real time, no sound card).
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio_test_support.h"

namespace {

// The comma expression runs UseNullOutput during static initialisation, before any fixture opens a
// device and OpenAL Soft reads its configuration.
const bool kNullOutput = (UseNullOutput(), true);

using DeviceTest = SoundTest;

// At start only the music channel owns a source. Effect sources stay 0 until first needed, yet
// still report stopped. The distance model is AL_NONE.
TEST_F(DeviceTest, StartGivesOnlyTheMusicChannelASourceAndTurnsDistanceOff) {
  EXPECT_EQ(gxtkAudio::audio, audio);
  EXPECT_NE(audio->channels[MUSIC_CHANNEL].source, 0u);
  for (int i = 0; i < EFFECT_CHANNELS; ++i) {
    EXPECT_EQ(audio->channels[i].source, 0u);
    EXPECT_EQ(audio->ChannelState(i), CHANNEL_STOPPED);
  }
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_NONE);
}

TEST_F(DeviceTest, SampleHoldsTheDecodedSoundAndNoCopy) {
  WavLayout layout;
  layout.channels = 2;
  layout.hertz = 44100;
  layout.data = Tone16(44100, 2, 44100);
  WriteFile(folder + "/second.wav", BuildWav(layout));
  gxtkSample* sample = Load("second.wav");
  ASSERT_NE(sample, nullptr);
  ALint size = 0, frequency = 0, channels = 0, bits = 0;
  alGetBufferi(sample->buffer, AL_SIZE, &size);
  alGetBufferi(sample->buffer, AL_FREQUENCY, &frequency);
  alGetBufferi(sample->buffer, AL_CHANNELS, &channels);
  alGetBufferi(sample->buffer, AL_BITS, &bits);
  EXPECT_EQ(size, 176400);
  EXPECT_EQ(frequency, 44100);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bits, 16);
  // 176400 bytes / (2 channels * 16 / 8) / 44100 Hz = 1 second.
  EXPECT_EQ(size / (channels * bits / 8) / frequency, 1);  // one second

  EXPECT_EQ(Load("missing.wav"), nullptr);
  WriteFile(folder + "/tone.OGG", ReadFile(LL_TONE_OGG));
  gxtkSample* ogg = Load("tone.OGG");
  ASSERT_NE(ogg, nullptr);
  alGetBufferi(ogg->buffer, AL_CHANNELS, &channels);
  EXPECT_EQ(channels, 2);
}

// The 24-bit file still yields a sample, but its buffer is empty. Playing it returns 0, and the
// channel soon reads stopped.
TEST_F(DeviceTest, TwentyFourBitSampleLoadsButHoldsNothingToPlay) {
  gxtkSample* sample = Load("deep.wav");
  ASSERT_NE(sample, nullptr);
  ALint size = -1;
  alGetBufferi(sample->buffer, AL_SIZE, &size);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(audio->PlaySample(sample, 0, 0), 0);
  EXPECT_TRUE(WaitUntil([&] { return audio->ChannelState(0) == CHANNEL_STOPPED; }));
}

// A second sound on channel 5 reuses the same source. Its looping flag and flags are reset, while
// the gain and pitch set before the first sound are kept.
TEST_F(DeviceTest, NewSoundOnABusyChannelCutsTheOldOneOffOnTheSameSource) {
  gxtkSample* first = Load("long.wav");
  gxtkSample* second = Load("blip.wav");
  audio->SetVolume(5, 0.25f);
  audio->SetRate(5, 1.5f);
  ASSERT_EQ(audio->PlaySample(first, 5, 1), 0);
  const ALuint source = audio->channels[5].source;
  EXPECT_EQ(SourceInt(source, AL_LOOPING), AL_TRUE);
  ASSERT_EQ(audio->PlaySample(second, 5, 0), 0);

  EXPECT_EQ(audio->channels[5].source, source);
  EXPECT_EQ(SourceInt(source, AL_BUFFER), ALint(second->buffer));
  EXPECT_EQ(SourceInt(source, AL_LOOPING), AL_FALSE);
  EXPECT_EQ(audio->channels[5].sample, second);
  EXPECT_EQ(audio->channels[5].flags, 0);
  EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.25f);
  EXPECT_FLOAT_EQ(SourceFloat(source, AL_PITCH), 1.5f);
}

TEST_F(DeviceTest, ChannelStatesFollowPauseResumeStopAndTheEndOfASound) {
  gxtkSample* long_ = Load("long.wav");
  audio->PlaySample(long_, 1, 0);
  const ALuint source = audio->channels[1].source;
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PLAYING);
  audio->PauseChannel(1);
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PAUSED);
  EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
  audio->PauseChannel(1);  // only from playing
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PAUSED);
  audio->ResumeChannel(1);
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PLAYING);
  EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
  audio->StopChannel(1);
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_STOPPED);
  EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
  audio->ResumeChannel(1);  // only from paused
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_STOPPED);

  // A one-shot sound that ended: pausing finds it stopped, resuming does nothing.
  audio->PlaySample(Load("blip.wav"), 2, 0);
  const ALuint blip = audio->channels[2].source;
  ASSERT_TRUE(WaitUntil([&] { return SourceInt(blip, AL_SOURCE_STATE) == AL_STOPPED; }));
  // The state field is read directly, not through ChannelState. The source has stopped, but the
  // field still says playing until PauseChannel notices the stop.
  EXPECT_EQ(audio->channels[2].state, CHANNEL_PLAYING);  // not yet noticed
  audio->PauseChannel(2);
  EXPECT_EQ(audio->channels[2].state, CHANNEL_STOPPED);
  audio->ResumeChannel(2);
  EXPECT_EQ(audio->ChannelState(2), CHANNEL_STOPPED);
  EXPECT_EQ(SourceInt(blip, AL_SOURCE_STATE), AL_STOPPED);
}

// Suspend pauses the AL sources while ChannelState still reports playing. Resume restarts only
// channels that were playing, so channel 1, paused by the game, stays paused.
TEST_F(DeviceTest, SuspendAndResumePausePlayingSourcesWithoutChangingStates) {
  gxtkSample* long_ = Load("long.wav");
  audio->PlaySample(long_, 0, 1);
  audio->PlaySample(long_, 1, 1);
  audio->PauseChannel(1);
  audio->Suspend();
  EXPECT_EQ(SourceInt(audio->channels[0].source, AL_SOURCE_STATE), AL_PAUSED);
  EXPECT_EQ(audio->ChannelState(0), CHANNEL_PLAYING);
  audio->Resume();
  EXPECT_EQ(SourceInt(audio->channels[0].source, AL_SOURCE_STATE), AL_PLAYING);
  // A channel the game paused stays paused.
  EXPECT_EQ(SourceInt(audio->channels[1].source, AL_SOURCE_STATE), AL_PAUSED);
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PAUSED);
}

// Pan is an angle in radians: x = sin(pan) and z = -cos(pan), with y kept 0. For example, pan 1
// gives (0.841471, 0, -0.540302).
TEST_F(DeviceTest, PanTurnsTheSourceAroundTheListener) {
  struct Case {
    float pan, x, z;
  };
  for (const Case& c : {Case{0.0f, 0.0f, -1.0f}, Case{1.5707964f, 1.0f, 0.0f}, Case{-1.5707964f, -1.0f, 0.0f},
                        Case{1.0f, 0.841471f, -0.540302f}}) {
    audio->SetPan(7, c.pan);
    ALfloat x = 9, y = 9, z = 9;
    alGetSource3f(audio->channels[7].source, AL_POSITION, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-6) << c.pan;
    EXPECT_EQ(y, 0.0f);
    EXPECT_NEAR(z, c.z, 1e-6) << c.pan;
  }
}

// SetVolume on an untouched channel creates its source. That gain then holds when a sound starts
// there, and the music volume reaches the music source.
TEST_F(DeviceTest, SettingsBeforeTheFirstSoundStayForLaterSounds) {
  audio->SetVolume(9, 0.5f);
  ASSERT_NE(audio->channels[9].source, 0u);
  audio->PlaySample(Load("blip.wav"), 9, 0);
  EXPECT_FLOAT_EQ(SourceFloat(audio->channels[9].source, AL_GAIN), 0.5f);
  audio->SetMusicVolume(0.75f);
  EXPECT_FLOAT_EQ(SourceFloat(audio->channels[MUSIC_CHANNEL].source, AL_GAIN), 0.75f);
}

// -1, AUDIO_CHANNELS and 1000 are rejected. PlaySample returns -1, the state reads stopped, and
// the other calls return without effect.
TEST_F(DeviceTest, ChannelNumbersOutsideTheMixerAreIgnored) {
  gxtkSample* blip = Load("blip.wav");
  for (int channel : {-1, AUDIO_CHANNELS, 1000}) {
    EXPECT_EQ(audio->PlaySample(blip, channel, 0), -1);
    EXPECT_EQ(audio->ChannelState(channel), CHANNEL_STOPPED);
    audio->SetVolume(channel, 0.5f);
    audio->StopChannel(channel);
    audio->PauseChannel(channel);
  }
}

// A failed PlayMusic returns -1, leaves the music stopped and stops its source.
TEST_F(DeviceTest, MusicPlaysOnItsOwnChannelAndAMissingFileStopsIt) {
  EXPECT_EQ(audio->PlayMusic(Path("long.wav"), 1), 0);
  EXPECT_EQ(audio->MusicState(), CHANNEL_PLAYING);
  EXPECT_EQ(SourceInt(audio->channels[MUSIC_CHANNEL].source, AL_LOOPING), AL_TRUE);
  audio->PauseMusic();
  EXPECT_EQ(audio->MusicState(), CHANNEL_PAUSED);
  audio->ResumeMusic();
  EXPECT_EQ(audio->MusicState(), CHANNEL_PLAYING);

  EXPECT_EQ(audio->PlayMusic(Path("missing.ogg"), 1), -1);
  EXPECT_EQ(audio->MusicState(), CHANNEL_STOPPED);
  EXPECT_EQ(SourceInt(audio->channels[MUSIC_CHANNEL].source, AL_SOURCE_STATE), AL_STOPPED);
}

// Replacing the music deletes the old tune's buffer at once, zeroing it without queueing it in
// discarded. After a failed PlayMusic, the next flush deletes the second tune's buffer.
TEST_F(DeviceTest, NewMusicLetsGoOfTheOldTunesBufferWithoutWaitingForTheCollector) {
  // A game starting its tune at every level must not keep every old tune.
  ASSERT_EQ(audio->PlayMusic(Path("long.wav"), 1), 0);
  gxtkSample* first = audio->channels[MUSIC_CHANNEL].sample;
  ASSERT_EQ(audio->PlayMusic(Path("long.wav"), 1), 0);
  gxtkSample* second = audio->channels[MUSIC_CHANNEL].sample;
  EXPECT_EQ(first->buffer, 0u);
  EXPECT_TRUE(discarded.empty());  // deleted, not waiting (its name may be reused)
  EXPECT_TRUE(alIsBuffer(second->buffer));
  EXPECT_EQ(audio->MusicState(), CHANNEL_PLAYING);

  const ALuint secondBuffer = second->buffer;
  EXPECT_EQ(audio->PlayMusic(Path("missing.ogg"), 1), -1);
  FlushDiscarded();
  EXPECT_EQ(second->buffer, 0u);
  EXPECT_TRUE(discarded.empty());
  EXPECT_FALSE(alIsBuffer(secondBuffer));
}

// Discard zeroes the sample's buffer and queues its name. FlushDiscarded deletes only names no
// source still holds, and detaches the finished source (AL_BUFFER 0). The looping buffer survives
// until channel 3 gets another sound.
TEST_F(DeviceTest, DiscardedBuffersAreDeletedOnceNoSoundHoldsThem) {
  gxtkSample* looping = Load("long.wav");
  gxtkSample* blip = Load("blip.wav");
  const ALuint loopingBuffer = looping->buffer;
  const ALuint blipBuffer = blip->buffer;
  audio->PlaySample(looping, 3, 1);
  audio->PlaySample(blip, 4, 0);
  ASSERT_TRUE(WaitUntil([&] { return SourceInt(audio->channels[4].source, AL_SOURCE_STATE) == AL_STOPPED; }));
  looping->Discard();
  blip->Discard();
  EXPECT_EQ(looping->buffer, 0u);
  EXPECT_EQ(discarded, (std::vector<ALuint>{loopingBuffer, blipBuffer}));

  FlushDiscarded();
  // The finished sound let go of its buffer; the looping one still holds its own.
  EXPECT_EQ(discarded, std::vector<ALuint>{loopingBuffer});
  EXPECT_FALSE(alIsBuffer(blipBuffer));
  EXPECT_EQ(SourceInt(audio->channels[4].source, AL_BUFFER), 0);
  EXPECT_TRUE(alIsBuffer(loopingBuffer));

  audio->PlaySample(Load("blip.wav"), 3, 0);  // replaces the buffer: it can go next time
  FlushDiscarded();
  EXPECT_TRUE(discarded.empty());
  EXPECT_FALSE(alIsBuffer(loopingBuffer));
}

// The inner scope drops every local pointer, so only the device can keep a sample alive. Stopped
// and ended samples are collected and their buffers queued. The queue order is not fixed, hence
// the sorting.
TEST_F(DeviceTest, CollectorKeepsOnlySamplesThatStillPlayOrArePaused) {
  ALuint playing, paused, stopped, ended;
  {
    gxtkSample* samples[] = {Load("long.wav"), Load("long.wav"), Load("long.wav"), Load("blip.wav")};
    playing = samples[0]->buffer;
    paused = samples[1]->buffer;
    stopped = samples[2]->buffer;
    ended = samples[3]->buffer;
    for (int channel = 0; channel < 4; ++channel) audio->PlaySample(samples[channel], channel, 0);
  }
  audio->PauseChannel(1);
  audio->StopChannel(2);
  ASSERT_TRUE(WaitUntil([&] { return SourceInt(audio->channels[3].source, AL_SOURCE_STATE) == AL_STOPPED; }));
  // The device is the only root: the samples it no longer needs are collected.
  DrainCollector();
  std::vector<ALuint> gone = discarded;
  std::sort(gone.begin(), gone.end());
  std::vector<ALuint> expected = {stopped, ended};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(gone, expected);
  EXPECT_EQ(SourceInt(audio->channels[0].source, AL_BUFFER), ALint(playing));
  EXPECT_EQ(SourceInt(audio->channels[1].source, AL_BUFFER), ALint(paused));
}

// --- The sound module ----------------------------------------------------------------------------
TEST_F(DeviceTest, ModuleWrapsSamplesInSoundsAndPassesCommandsOn) {
  // A null sound, or one built without a sample, returns 0 and creates no source on channel 0.
  EXPECT_EQ(zo_audio_PlaySound(nullptr, 0, 0), 0);
  EXPECT_EQ(zo_audio_PlaySound((new c_Sound)->m_new2(), 0, 0), 0);
  EXPECT_EQ(audio->channels[0].source, 0u);
  EXPECT_EQ(zo_audio_LoadSound(Path("missing.wav")), nullptr);

  c_Sound* sound = zo_audio_LoadSound(Path("long.wav"));
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->m_sample, nullptr);
  EXPECT_EQ(zo_audio_PlaySound(sound, 6, 1), 0);
  EXPECT_EQ(audio->ChannelState(6), CHANNEL_PLAYING);
  EXPECT_EQ(SourceInt(audio->channels[6].source, AL_LOOPING), AL_TRUE);
  zo_audio_SetChannelVolume(6, 0.5f);
  zo_audio_SetChannelRate(6, 2.0f);
  zo_audio_SetChannelPan(6, 1.5707964f);
  EXPECT_FLOAT_EQ(SourceFloat(audio->channels[6].source, AL_GAIN), 0.5f);
  EXPECT_FLOAT_EQ(SourceFloat(audio->channels[6].source, AL_PITCH), 2.0f);
  zo_audio_StopChannel(6);
  EXPECT_EQ(audio->ChannelState(6), CHANNEL_STOPPED);

  EXPECT_EQ(zo_audio_PlayMusic(Path("long.wav"), 1), 0);
  zo_audio_PauseMusic();
  EXPECT_EQ(audio->MusicState(), CHANNEL_PAUSED);
  zo_audio_ResumeMusic();
  zo_audio_SetMusicVolume(0.5f);
  EXPECT_FLOAT_EQ(SourceFloat(audio->channels[MUSIC_CHANNEL].source, AL_GAIN), 0.5f);
  EXPECT_EQ(zo_audio_PlayMusic(Path("missing.ogg"), 1), -1);
  EXPECT_EQ(audio->MusicState(), CHANNEL_STOPPED);
  zo_audio_PlayMusic(Path("long.wav"), 0);
  zo_audio_StopMusic();
  EXPECT_EQ(audio->MusicState(), CHANNEL_STOPPED);
}

// With no device, LoadSound gives null, PlayMusic returns -1 and StopMusic returns 0.
TEST_F(DeviceTest, ModuleWithoutADeviceDoesNothing) {
  zo_audio_SetAudioDevice(nullptr);
  EXPECT_EQ(zo_audio_LoadSound(Path("long.wav")), nullptr);
  EXPECT_EQ(zo_audio_PlayMusic(Path("long.wav"), 0), -1);
  EXPECT_EQ(zo_audio_StopMusic(), 0);
}

}  // namespace
