#pragma once

#include <QProcessEnvironment>

#include <initializer_list>
#include <utility>

namespace kvtest {

// An environment holding exactly these variables, for code that reads its environment from a
// QProcessEnvironment.
inline QProcessEnvironment EnvironmentOf(
    std::initializer_list<std::pair<const char*, const char*>> variables) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables) {
        environment.insert(QLatin1String(name), QLatin1String(value));
    }
    return environment;
}

}  // namespace kvtest
