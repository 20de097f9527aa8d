#pragma once
// The experiment groups an add-in registered, as the experiment list pane
// shows them. The add-in manager installs its implementation at start-up;
// until then no session has any group.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// One group: its name and its experiments in the order registered.
using AddinExperimentGroup = std::pair<QString, QStringList>;

class IAddinExperiments {
public:
    virtual ~IAddinExperiments() = default;
    // Whether the session ID is a loaded add-in's.
    virtual bool IsAddinSession(int32_t sessionId) = 0;
    // The groups of the add-in with the session ID; none for a session that is not an add-in's.
    virtual std::vector<AddinExperimentGroup> ExperimentGroups(int32_t sessionId) = 0;
};

// The installed implementation (never null). Not owned; null restores the empty one.
IAddinExperiments& AddinExperiments();
void SetAddinExperiments(IAddinExperiments* experiments);
