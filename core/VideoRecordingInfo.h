#pragma once
// The video-recording settings: frame rate, audio, file name options, format,
// quality and the recorder program. The properties pane keeps the one
// instance and stores it in the profile section "Video Recording Properties";
// a recording works on a copy taken when it starts.

#include <QString>

#include <cstdint>

// Profile access the record needs: by default the application's registry
// profile; tests may install another.
class IVideoRecordingProfile {
public:
    virtual ~IVideoRecordingProfile() = default;
    virtual int GetProfileInt(const QString& section, const QString& entry, int defaultValue) = 0;
    virtual QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) = 0;
    virtual bool WriteProfileInt(const QString& section, const QString& entry, int value) = 0;
    virtual bool WriteProfileString(const QString& section, const QString& entry, const QString& value) = 0;
};

// Installs the profile (not owned); null restores the application's profile.
void SetVideoRecordingProfile(IVideoRecordingProfile* profile);
IVideoRecordingProfile& VideoRecordingProfile();

class CVideoRecordingInfo {
public:
    CVideoRecordingInfo();

    void LoadVideoRecordingSettings();
    void SaveVideoRecordingSettings();
    // Applies one change of the recording page (group, property label, value text).
    void UpdateVideoRecordingSetting(const QString& group, const QString& property, const QString& value);
    void UpdateVideoQualityValue();

    int32_t m_nFrameRate;
    int32_t m_bRecordWithAudio;
    QString m_strAudioDevice;
    int32_t m_bAddDateTime;
    QString m_strVideoFormat;
    QString m_strVideoQuality;
    int32_t m_nVideoQuality;
    QString m_strRecorderApp;
};

// The profile section and value names.
inline constexpr char kVideoRecordingSection[] = "Video Recording Properties";
