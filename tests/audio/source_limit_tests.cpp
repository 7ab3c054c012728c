// Channels taking sources from finished effect channels, with OpenAL Soft
// limited to four sources (one of them the music channel's from the start).
#include "audio_test_support.h"

namespace {

const bool kFourSources = [] {
  UseNullOutput();
  WriteConfig(MakeTempFolder(), "[general]\nsources = 4\n");
  return true;
}();

class SourceLimitTest : public SoundTest {
 protected:
  // Plays a one-shot blip on each channel and waits until all have ended.
  void PlayToTheEnd(std::initializer_list<int> channelList) {
    gxtkSample* blip = Load("blip.wav");
    for (int channel : channelList) ASSERT_EQ(audio->PlaySample(blip, channel, 0), 0);
    ASSERT_TRUE(WaitUntil([&] {
      for (int channel : channelList) {
        if (SourceInt(audio->channels[channel].source, AL_SOURCE_STATE) != AL_STOPPED) return false;
      }
      return true;
    }));
  }
};

TEST_F(SourceLimitTest, ChannelTakesTheSourceOfTheFirstFinishedEffectChannel) {
  PlayToTheEnd({0, 1, 2});
  const ALuint first = audio->channels[0].source;
  ASSERT_EQ(audio->PlaySample(Load("blip.wav"), 3, 0), 0);
  EXPECT_EQ(audio->channels[3].source, first);
  EXPECT_EQ(audio->channels[0].source, 0u);
  EXPECT_NE(audio->channels[1].source, 0u);
}

TEST_F(SourceLimitTest, PlayingAndPausedChannelsAndMusicAreNeverRobbed) {
  gxtkSample* long_ = Load("long.wav");
  ASSERT_EQ(audio->PlaySample(long_, 0, 1), 0);
  ASSERT_EQ(audio->PlaySample(long_, 1, 1), 0);
  audio->PauseChannel(1);
  ASSERT_EQ(audio->PlayMusic(Path("long.wav"), 1), 0);
  PlayToTheEnd({2});
  const ALuint finished = audio->channels[2].source;

  EXPECT_EQ(audio->PlaySample(long_, 3, 1), 0);
  EXPECT_EQ(audio->channels[3].source, finished);
  // No source left: refused, and nothing changes elsewhere.
  EXPECT_EQ(audio->PlaySample(long_, 4, 0), -1);
  audio->SetVolume(5, 0.5f);
  EXPECT_EQ(audio->channels[5].source, 0u);
  EXPECT_EQ(audio->ChannelState(4), CHANNEL_STOPPED);
  EXPECT_EQ(audio->ChannelState(0), CHANNEL_PLAYING);
  EXPECT_EQ(audio->ChannelState(1), CHANNEL_PAUSED);
  EXPECT_EQ(audio->MusicState(), CHANNEL_PLAYING);
}

}  // namespace
