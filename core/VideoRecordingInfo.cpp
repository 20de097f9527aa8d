/*
 * Keeps the screen-recording settings and moves them between the registry profile and the property
 * grid. Load and save go through VideoRecordingProfile(), which returns the profile given to
 * SetVideoRecordingProfile or else the application's own. All entries sit under one section. A
 * grid change is applied only when its group label equals that section name, and the entry names
 * also serve as the property labels. The quality name is mapped to its number when it is loaded or
 * edited, so m_nVideoQuality follows m_strVideoQuality.
 */
#include "core/VideoRecordingInfo.h"

#include "platform/registry/AppProfile.h"

#include <atomic>
#include <climits>

namespace {

// The application's registry profile.
class CApplicationProfile : public IVideoRecordingProfile {
public:
    // Each override forwards unchanged to the application profile.
    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) override
    {
        return AfxGetAppProfile().GetProfileInt(section, entry, defaultValue);
    }
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) override
    {
        return AfxGetAppProfile().GetProfileString(section, entry, defaultValue);
    }
    bool WriteProfileInt(const QString& section, const QString& entry, int value) override
    {
        return AfxGetAppProfile().WriteProfileInt(section, entry, value);
    }
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value) override
    {
        return AfxGetAppProfile().WriteProfileString(section, entry, value);
    }
};

CApplicationProfile g_ApplicationProfile;
// Null selects g_ApplicationProfile; the atomic lets the pointer be replaced while another thread
// reads it.
std::atomic<IVideoRecordingProfile*> g_Profile{nullptr};

const QString kSection = QString::fromLatin1(kVideoRecordingSection);
const QString kFrameRate = QStringLiteral("Video Frame Rate");
const QString kRecordWithAudio = QStringLiteral("Record with Audio");
const QString kAudioDevice = QStringLiteral("Select Audio Device");
const QString kAddDateTime = QStringLiteral("Add Date Time In File");
const QString kVideoFormat = QStringLiteral("Video Format");
const QString kVideoQuality = QStringLiteral("Video Quality");
const QString kRecorderApp = QStringLiteral("Screen Recording App");

// Decimal integer as the C library's wide-string conversion reads it: leading
// blanks, an optional sign, digits up to the first other character; no digits
// give 0, and values beyond 32 bits saturate.
int32_t ReadDecimal(const QString& text)
{
    int i = 0;
    const int n = text.size();
    // Skips the space and the control characters from tab through carriage return, as isspace does
    // in the C locale.
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at INT32_MAX + 1 keeps long digit runs from overflowing yet lets "-2147483648"
        // reach INT32_MIN exactly. For example, "  -99999999999x" caps, negates and returns
        // INT32_MIN, and "+7 fps" returns 7.
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

// The profile is stored, not owned, so it must outlive every later load or save; nullptr returns
// to the application profile.
void SetVideoRecordingProfile(IVideoRecordingProfile* profile) { g_Profile.store(profile); }

IVideoRecordingProfile& VideoRecordingProfile()
{
    IVideoRecordingProfile* profile = g_Profile.load();
    return profile ? *profile : g_ApplicationProfile;
}

// These values match the defaults LoadVideoRecordingSettings passes, and "Medium" maps to 25, so
// an empty profile leaves a new object unchanged.
CVideoRecordingInfo::CVideoRecordingInfo()
    : m_nFrameRate(15), m_bRecordWithAudio(0), m_bAddDateTime(0), m_strVideoFormat(QStringLiteral("mp4")),
      m_strVideoQuality(QStringLiteral("Medium")), m_nVideoQuality(25),
      // The other recorder is the default only on a system version this
      // program never runs on.
      m_strRecorderApp(QStringLiteral("Framorix"))
{
}

void CVideoRecordingInfo::LoadVideoRecordingSettings()
{
    try {
        IVideoRecordingProfile& profile = VideoRecordingProfile();
        m_nFrameRate = profile.GetProfileInt(kSection, kFrameRate, 15);
        m_bRecordWithAudio = profile.GetProfileInt(kSection, kRecordWithAudio, 0);
        m_strAudioDevice = profile.GetProfileString(kSection, kAudioDevice, QString());
        m_bAddDateTime = profile.GetProfileInt(kSection, kAddDateTime, 0);
        m_strVideoFormat = profile.GetProfileString(kSection, kVideoFormat, QStringLiteral("mp4"));
        m_strVideoQuality = profile.GetProfileString(kSection, kVideoQuality, QStringLiteral("Medium"));
        UpdateVideoQualityValue();
        // The current value is the default, so a missing entry keeps what the object already
        // holds.
        m_strRecorderApp = profile.GetProfileString(kSection, kRecorderApp, m_strRecorderApp);
    } catch (...) {
        // A broken profile leaves the values read so far and the defaults.
    }
}

void CVideoRecordingInfo::SaveVideoRecordingSettings()
{
    try {
        // A value that cannot be written ends the save there, as a failure
        // raised by the profile does.
        IVideoRecordingProfile& profile = VideoRecordingProfile();
        (void)(profile.WriteProfileInt(kSection, kFrameRate, m_nFrameRate) &&
               profile.WriteProfileInt(kSection, kRecordWithAudio, m_bRecordWithAudio) &&
               profile.WriteProfileString(kSection, kAudioDevice, m_strAudioDevice) &&
               profile.WriteProfileInt(kSection, kAddDateTime, m_bAddDateTime) &&
               profile.WriteProfileString(kSection, kVideoFormat, m_strVideoFormat) &&
               profile.WriteProfileString(kSection, kVideoQuality, m_strVideoQuality) &&
               profile.WriteProfileString(kSection, kRecorderApp, m_strRecorderApp));
    } catch (...) {
    }
}

void CVideoRecordingInfo::UpdateVideoRecordingSetting(const QString& group, const QString& property,
                                                      const QString& value)
{
    // Any other group is ignored, as is an unknown property label within this one.
    if (group != kSection)
        return;
    if (property == kFrameRate) {
        // For example, "30 fps" stores 30 and "abc" stores 0.
        m_nFrameRate = ReadDecimal(value);
    } else if (property == kRecordWithAudio) {
        // Only exactly "Yes" gives 1; any other text, "yes" included, gives 0.
        m_bRecordWithAudio = value == QLatin1String("Yes") ? 1 : 0;
    } else if (property == kAudioDevice) {
        m_strAudioDevice = value;
    } else if (property == kAddDateTime) {
        m_bAddDateTime = value == QLatin1String("Yes") ? 1 : 0;
    } else if (property == kVideoFormat) {
        m_strVideoFormat = value;
    } else if (property == kVideoQuality) {
        m_strVideoQuality = value;
        UpdateVideoQualityValue();
    } else if (property == kRecorderApp) {
        m_strRecorderApp = value;
    }
}

void CVideoRecordingInfo::UpdateVideoQualityValue()
{
    // The value is passed to ffmpeg as -crf (or to the other recorder as -c), so "Highest" gives 1
    // and "Lowest" gives 50.
    static const struct {
        const char* Name;
        int32_t Value;
    } kQualities[] = {{"Lowest", 50}, {"Low", 35}, {"Medium", 25}, {"High", 10}, {"Highest", 1}};
    for (const auto& q : kQualities) {
        // The match is exact and case-sensitive; with no match, m_nVideoQuality keeps its previous
        // value.
        if (m_strVideoQuality == QLatin1String(q.Name)) {
            m_nVideoQuality = q.Value;
            return;
        }
    }
}
