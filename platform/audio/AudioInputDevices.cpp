#include "platform/audio/AudioInputDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace {

std::function<QStringList()>& Source()
{
    static std::function<QStringList()> source;
    return source;
}

} // namespace

void SetAudioInputDeviceSource(std::function<QStringList()> source) { Source() = std::move(source); }

QStringList AudioInputDeviceNames()
{
    if (Source())
        return Source()();
    QStringList names;
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    if (!preferred.isNull())
        names.append(preferred.description());
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.isNull() || device == preferred)
            continue;
        names.append(device.description());
    }
    return names;
}
