// The recorder's argument vectors and the date-time file name.
#include "core/VideoRecorder.h"

#include <gtest/gtest.h>

namespace {

// Only the app, the audio flag and the device are set; the other fields keep their defaults, which
// show up as frame rate 15 and quality 25 in the expected vectors.
CVideoRecordingInfo Settings(const char* app, bool audio, const char* device = "")
{
    CVideoRecordingInfo s;
    s.m_strRecorderApp = QString::fromUtf8(app);
    s.m_bRecordWithAudio = audio ? 1 : 0;
    s.m_strAudioDevice = QString::fromUtf8(device);
    return s;
}

// Joining with '|' lets a whole vector be compared as one string, while arguments with blanks such
// as "Microphone (USB)" keep their bounds.
QString Joined(const QStringList& args) { return args.join(QLatin1Char('|')); }

} // namespace

TEST(RecorderCommandTest, ArgumentVectors)
{
    // Every ffmpeg case ends with this tail; audio inserts "-f|pulse|-i|device" before it, and
    // "default" is used when no device is named.
    const QString ffmpegTail =
        "-y|-rtbufsize|100M|-f|x11grab|-t|00:00:30|-framerate|15|-probesize|10M|-draw_mouse|1|-i|:7|"
        "-c:v|libx264|-r|30|-preset|ultrafast|-tune|zerolatency|-crf|25|-pix_fmt|yuv420p|/data/run.mp4";
    struct Case {
        const char* Name;
        CVideoRecordingInfo Info;
        const char* Program;
        QString Expected;
    } cases[] = {
        {"Framorix without audio", Settings("Framorix", false), "Framorix",
         "-v|true|-f|15|-c|25|-o|/data/run.mp4"},
        {"Framorix with audio", Settings("Framorix", true, "Microphone (USB)"), "Framorix",
         "-v|true|-m|true|-f|15|-c|25|-o|/data/run.mp4|-a|audio=Microphone (USB)"},
        {"ffmpeg without audio", Settings("FFMPEG", false), "ffmpeg", "-rtbufsize|1500M|" + ffmpegTail},
        {"ffmpeg with audio", Settings("FFMPEG", true, "alsa_input.usb-mic"), "ffmpeg",
         "-rtbufsize|1500M|-f|pulse|-i|alsa_input.usb-mic|" + ffmpegTail},
        {"ffmpeg with audio, no device chosen", Settings("FFMPEG", true, ""), "ffmpeg",
         "-rtbufsize|1500M|-f|pulse|-i|default|" + ffmpegTail},
        {"letter case selects ffmpeg", Settings("framorix", false), "ffmpeg", "-rtbufsize|1500M|" + ffmpegTail},
        {"any other name selects ffmpeg", Settings("", false), "ffmpeg", "-rtbufsize|1500M|" + ffmpegTail},
    };
    // The program name is checked by itself: "framorix" in lower case and the empty name both fall
    // through to ffmpeg.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CVideoRecorder::RecorderProgramName(c.Info), QString::fromLatin1(c.Program));
        EXPECT_EQ(Joined(CVideoRecorder::BuildArguments(c.Info, "/data/run.mp4", ":7")), c.Expected);
    }
}

TEST(RecorderCommandTest, SettingsReachTheirPlaces)
{
    CVideoRecordingInfo s = Settings("FFMPEG", false);
    s.m_nFrameRate = 30;
    s.m_nVideoQuality = 1;
    // The frame rate goes after -framerate and the video quality after -crf.
    const QStringList args = CVideoRecorder::BuildArguments(s, "x.mp4", ":0");
    EXPECT_EQ(args[args.indexOf("-framerate") + 1], "30");
    EXPECT_EQ(args[args.indexOf("-crf") + 1], "1");
}

TEST(RecorderCommandTest, PathWithBlanksAndQuotesIsOneArgument)
{
    const QString path = "/home/a user/my \"runs\"/exp 1.mp4";
    for (const char* app : {"Framorix", "FFMPEG"}) {
        const QStringList args = CVideoRecorder::BuildArguments(Settings(app, false), path, ":0");
        // The path must arrive as one element, neither quoted nor split at its blanks or quotes.
        EXPECT_EQ(args.count(path), 1) << app;
    }
}

TEST(RecorderCommandTest, DateTimeInFileName)
{
    const QDateTime when(QDate(2022, 6, 13), QTime(10, 20, 30));
    // 13 June 2022 was a Monday, so "_Mon_June_13_2022_10_20_30" is inserted before ".mp4".
    EXPECT_EQ(CVideoRecorder::AddDateTimeToPath("/data/run.mp4", "mp4", when),
              "/data/run_Mon_June_13_2022_10_20_30.mp4");
    // Every occurrence changes, a folder name included; the case must match.
    EXPECT_EQ(CVideoRecorder::AddDateTimeToPath("/v.mp4/run.mp4", "mp4", when),
              "/v_Mon_June_13_2022_10_20_30.mp4/run_Mon_June_13_2022_10_20_30.mp4");
    EXPECT_EQ(CVideoRecorder::AddDateTimeToPath("/data/run.MP4", "mp4", when), "/data/run.MP4");
}
