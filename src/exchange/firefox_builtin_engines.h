#pragma once

#include "exchange/foreign_engine.h"

#include <QJsonArray>
#include <QString>

#include <optional>

// The engines a Firefox profile lists without their addresses: the ones the installed Firefox
// brings (its search configuration, inside its resource archive) and the ones an administrator
// adds by policy (policies.json). A profile's search settings name them only.
namespace kv {

// What the search settings say about the Firefox that wrote them; the configuration gives each
// built-in engine different parameters for each of these.
struct FirefoxEnvironment {
    QString locale{};
    QString region{};
    QString channel{};
    QString distribution{};
    QString experiment{};
    QString version{};
};

struct FirefoxBuiltInEngines {
    // The search configuration's records; empty when no installed Firefox was found.
    QJsonArray configuration{};
    // The engines the policies add ("SearchEngines" / "Add").
    QJsonArray policyEngines{};
    // Policies are in force: Firefox then sends its enterprise parameters.
    bool policiesActive = false;
    // Why the configuration could not be read, in words for the user; empty when it was.
    QString configurationError{};
    QString version{};
};

// Reads the configuration and the policies of the Firefox that last opened `profileDir`
// (its compatibility.ini names it), else of the first installed Firefox found.
FirefoxBuiltInEngines ReadFirefoxBuiltInEngines(const QString& profileDir);

// The configuration's engine `identifier` as that Firefox sends it in `environment`: the
// variant and sub-variant that apply, their partner code and parameters, the search words'
// parameter last. Nothing when the configuration has no such engine for that environment.
std::optional<ForeignEngine> FirefoxConfigEngine(const FirefoxBuiltInEngines& builtIns,
                                                 const QString& identifier,
                                                 const FirefoxEnvironment& environment);
// The same looked up by the engine's name, for settings written before engines had ids.
std::optional<ForeignEngine> FirefoxConfigEngineNamed(const FirefoxBuiltInEngines& builtIns,
                                                      const QString& name,
                                                      const FirefoxEnvironment& environment);

// Why a built-in engine's address cannot be had, in words for the user.
QString FirefoxBuiltInMissing(const FirefoxBuiltInEngines& builtIns);

// The engine a policy adds under `name`.
std::optional<ForeignEngine> FirefoxPolicyEngine(const FirefoxBuiltInEngines& builtIns,
                                                 const QString& name);

}  // namespace kv
