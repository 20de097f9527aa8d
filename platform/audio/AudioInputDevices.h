#pragma once
// The audio input devices of the system, by name: the default device first,
// then the others in the order the system lists them. Stands in for the
// wave-in device enumeration.

#include <QStringList>

#include <functional>

QStringList AudioInputDeviceNames();

// Tests replace the system's list; an empty function restores it.
void SetAudioInputDeviceSource(std::function<QStringList()> source);
