#pragma once
// What the application's start-up asks of the add-in manager: the component
// category it searches, creating and initialising the add-ins, reading their
// load settings, and building and placing their ribbon controls. The add-in
// manager installs its implementation; until then the start-up runs with one
// that does nothing, so the program starts with no add-ins. The events the
// start-up raises go through AddinEvents() (core/AddinEventSink.h).

#include <QString>

class IAddinStartup {
public:
    virtual ~IAddinStartup() = default;

    // The component category (from the OEM settings) and the key of the
    // add-ins' settings ("Software\<OEMRegistryKey>\<AppTitle>\Settings").
    virtual void SetComponentCategory(const QString& /*category*/) {}
    virtual void SetSettingsKey(const QString& /*key*/) {}

    virtual void InitializeAddins() {}
    virtual void LoadAddinSettings() {}

    // The add-ins' ribbon controls: built, then placed.
    virtual void CreateAddinRibbonElements() {}
    virtual void RearrangeRibbonAddinElements() {}
};

// The installed implementation (never null). Not owned; null restores the one
// that does nothing.
IAddinStartup& AddinStartup();
void SetAddinStartup(IAddinStartup* startup);
