// The recording settings record: defaults, quality names, grid changes and the
// profile values.
#include "core/VideoRecordingInfo.h"
#include "platform/registry/AppProfile.h"

#include <gtest/gtest.h>

#include <QMap>
#include <stdexcept>

namespace {

class FakeProfile : public IVideoRecordingProfile {
public:
    int GetProfileInt(const QString& s, const QString& e, int d) override
    {
        Check(e);
        return Ints.value(s + "/" + e, d);
    }
    QString GetProfileString(const QString& s, const QString& e, const QString& d) override
    {
        Check(e);
        return Strings.value(s + "/" + e, d);
    }
    bool WriteProfileInt(const QString& s, const QString& e, int v) override
    {
        Check(e);
        if (e == RefuseAt)
            return false;
        Ints[s + "/" + e] = v;
        Order << e;
        return true;
    }
    bool WriteProfileString(const QString& s, const QString& e, const QString& v) override
    {
        Check(e);
        if (e == RefuseAt)
            return false;
        Strings[s + "/" + e] = v;
        Order << e;
        return true;
    }
    void Check(const QString& e)
    {
        if (e == FailAt)
            throw std::runtime_error("profile");
    }
    QMap<QString, int> Ints;
    QMap<QString, QString> Strings;
    QStringList Order;
    QString FailAt;   // throws at this value
    QString RefuseAt; // reports this value as not written
};

class VideoRecordingInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetVideoRecordingProfile(&profile); }
    void TearDown() override { SetVideoRecordingProfile(nullptr); }
    FakeProfile profile;
};

const QString S = "Video Recording Properties/";

} // namespace

TEST_F(VideoRecordingInfoTest, Defaults)
{
    CVideoRecordingInfo v;
    EXPECT_EQ(v.m_nFrameRate, 15);
    EXPECT_EQ(v.m_bRecordWithAudio, 0);
    EXPECT_EQ(v.m_strAudioDevice, "");
    EXPECT_EQ(v.m_bAddDateTime, 0);
    EXPECT_EQ(v.m_strVideoFormat, "mp4");
    EXPECT_EQ(v.m_strVideoQuality, "Medium");
    EXPECT_EQ(v.m_nVideoQuality, 25);
    EXPECT_EQ(v.m_strRecorderApp, "Framorix");
    // An empty profile changes nothing.
    v.LoadVideoRecordingSettings();
    EXPECT_EQ(v.m_nFrameRate, 15);
    EXPECT_EQ(v.m_strRecorderApp, "Framorix");
}

TEST_F(VideoRecordingInfoTest, QualityNames)
{
    const struct {
        const char* Name;
        int Value;
    } cases[] = {{"Lowest", 50}, {"Low", 35}, {"Medium", 25}, {"High", 10}, {"Highest", 1},
                 // no match: the value stays as it was (35 here)
                 {"highest", 35}, {"Ultra", 35}};
    for (const auto& c : cases) {
        CVideoRecordingInfo v;
        v.m_nVideoQuality = 35;
        v.UpdateVideoRecordingSetting("Video Recording Properties", "Video Quality", c.Name);
        EXPECT_EQ(v.m_strVideoQuality, c.Name);
        EXPECT_EQ(v.m_nVideoQuality, c.Value) << c.Name;
    }
}

TEST_F(VideoRecordingInfoTest, GridChanges)
{
    CVideoRecordingInfo v;
    const QString g = "Video Recording Properties";
    v.UpdateVideoRecordingSetting(g, "Video Frame Rate", "24");
    EXPECT_EQ(v.m_nFrameRate, 24);
    v.UpdateVideoRecordingSetting(g, "Video Frame Rate", "  -7fps");
    EXPECT_EQ(v.m_nFrameRate, -7);
    v.UpdateVideoRecordingSetting(g, "Video Frame Rate", "fast");
    EXPECT_EQ(v.m_nFrameRate, 0);
    v.UpdateVideoRecordingSetting(g, "Record with Audio", "Yes");
    EXPECT_EQ(v.m_bRecordWithAudio, 1);
    v.UpdateVideoRecordingSetting(g, "Record with Audio", "yes");
    EXPECT_EQ(v.m_bRecordWithAudio, 0);
    v.UpdateVideoRecordingSetting(g, "Add Date Time In File", "Yes");
    EXPECT_EQ(v.m_bAddDateTime, 1);
    v.UpdateVideoRecordingSetting(g, "Select Audio Device", "Mic 2");
    EXPECT_EQ(v.m_strAudioDevice, "Mic 2");
    v.UpdateVideoRecordingSetting(g, "Video Format", "mkv");
    EXPECT_EQ(v.m_strVideoFormat, "mkv");
    v.UpdateVideoRecordingSetting(g, "Screen Recording App", "FFMPEG");
    EXPECT_EQ(v.m_strRecorderApp, "FFMPEG");
    // Another group or an unknown label changes nothing.
    v.UpdateVideoRecordingSetting("Light Source", "Video Frame Rate", "60");
    v.UpdateVideoRecordingSetting(g, "Video frame rate", "60");
    EXPECT_EQ(v.m_nFrameRate, 0);
}

TEST_F(VideoRecordingInfoTest, SaveAndLoad)
{
    CVideoRecordingInfo v;
    v.m_nFrameRate = 30;
    v.m_bRecordWithAudio = 1;
    v.m_strAudioDevice = "Mic";
    v.m_bAddDateTime = 1;
    v.m_strVideoFormat = "mkv";
    v.m_strVideoQuality = "Highest";
    v.m_nVideoQuality = 1;
    v.m_strRecorderApp = "FFMPEG";
    v.SaveVideoRecordingSettings();
    EXPECT_EQ(profile.Order, QStringList({"Video Frame Rate", "Record with Audio", "Select Audio Device",
                                          "Add Date Time In File", "Video Format", "Video Quality",
                                          "Screen Recording App"}));
    EXPECT_EQ(profile.Ints.value(S + "Video Frame Rate"), 30);
    EXPECT_EQ(profile.Strings.value(S + "Video Quality"), "Highest");

    CVideoRecordingInfo w;
    w.LoadVideoRecordingSettings();
    EXPECT_EQ(w.m_nFrameRate, 30);
    EXPECT_EQ(w.m_bRecordWithAudio, 1);
    EXPECT_EQ(w.m_strAudioDevice, "Mic");
    EXPECT_EQ(w.m_bAddDateTime, 1);
    EXPECT_EQ(w.m_strVideoFormat, "mkv");
    EXPECT_EQ(w.m_strVideoQuality, "Highest");
    EXPECT_EQ(w.m_nVideoQuality, 1); // follows the name, never stored
    EXPECT_EQ(w.m_strRecorderApp, "FFMPEG");
}

TEST_F(VideoRecordingInfoTest, FailingProfileStopsSilently)
{
    profile.Ints[S + "Video Frame Rate"] = 40;
    profile.Strings[S + "Video Format"] = "mkv";
    profile.FailAt = "Add Date Time In File";
    CVideoRecordingInfo v;
    v.LoadVideoRecordingSettings();
    EXPECT_EQ(v.m_nFrameRate, 40);
    EXPECT_EQ(v.m_strVideoFormat, "mp4"); // after the failure: default kept

    profile.FailAt = "Select Audio Device";
    v.SaveVideoRecordingSettings();
    EXPECT_EQ(profile.Order, QStringList({"Video Frame Rate", "Record with Audio"}));

    profile.FailAt.clear();
    profile.RefuseAt = "Video Format";
    profile.Order.clear();
    v.SaveVideoRecordingSettings();
    EXPECT_EQ(profile.Order, QStringList({"Video Frame Rate", "Record with Audio", "Select Audio Device",
                                          "Add Date Time In File"}));
}

TEST(VideoRecordingProfileTest, StoredInTheApplicationProfile)
{
    SetVideoRecordingProfile(nullptr);
    CVideoRecordingInfo v;
    v.UpdateVideoRecordingSetting("Video Recording Properties", "Video Quality", "Highest");
    v.UpdateVideoRecordingSetting("Video Recording Properties", "Video Frame Rate", "24");
    v.SaveVideoRecordingSettings();
    EXPECT_EQ(AfxGetAppProfile().GetProfileString("Video Recording Properties", "Video Quality"), "Highest");
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("Video Recording Properties", "Video Frame Rate", 0), 24);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("Video Recording Properties", "Video Quality", -7), -7)
        << "the quality value is never stored";
    CVideoRecordingInfo w;
    w.LoadVideoRecordingSettings();
    EXPECT_EQ(w.m_nVideoQuality, 1);
    EXPECT_EQ(w.m_nFrameRate, 24);
    EXPECT_EQ(w.m_strRecorderApp, "Framorix");
}
