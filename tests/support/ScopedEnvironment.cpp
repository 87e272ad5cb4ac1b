/*
 * Keeps one process-wide map from variable name to the value it had before any guard touched it,
 * plus a stack of layers, each owned by a guard. change pushes or updates the calling guard's
 * layer and writes the value to the environment at once. The destructor drops every layer of its
 * guard, writes back the top remaining layer or, when none remain, the saved earlier value, and
 * then removes the variable from the map.
 */
#include "support/ScopedEnvironment.h"

#include <QtGlobal>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

struct Layer {
    const ScopedEnvironment *owner;
    std::optional<QByteArray> value; // nothing: unset
};

struct Variable {
    std::optional<QByteArray> before; // the value before any guard changed it
    std::vector<Layer> layers;        // latest last
};

std::map<QByteArray, Variable> &variables()
{
    // A function-local static, built on first use.
    static std::map<QByteArray, Variable> map;
    return map;
}

std::optional<QByteArray> current(const char *name)
{
    // qEnvironmentVariableIsSet tells an unset variable from one set to an empty value, which
    // qgetenv's result alone cannot.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void put(const QByteArray &name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name.constData(), *value);
    else
        qunsetenv(name.constData());
}

void change(const ScopedEnvironment *owner, const char *name, const std::optional<QByteArray> &value)
{
    auto [it, added] = variables().try_emplace(QByteArray(name));
    Variable &variable = it->second;
    // The earlier value is taken only when the variable enters the map, before any guard has
    // written it.
    if (added)
        variable.before = current(name);
    // While the same guard's layer is on top it is updated in place; with another guard's layer
    // above, a new one is pushed, so one guard may own several layers of one variable.
    if (!variable.layers.empty() && variable.layers.back().owner == owner)
        variable.layers.back().value = value;
    else
        variable.layers.push_back({owner, value});
    put(it->first, value);
}

} // namespace

ScopedEnvironment::~ScopedEnvironment()
{
    auto &map = variables();
    for (auto it = map.begin(); it != map.end();) {
        auto &layers = it->second.layers;
        const auto mine = [this](const Layer &layer) { return layer.owner == this; };
        // Variables this guard never touched are skipped, so their values are not written again.
        if (std::none_of(layers.begin(), layers.end(), mine)) {
            ++it;
            continue;
        }
        // Layers under other guards' layers go too: if A sets X, then B sets X, and A ends first,
        // X keeps B's value, and it returns to its earlier value when B ends.
        layers.erase(std::remove_if(layers.begin(), layers.end(), mine), layers.end());
        put(it->first, layers.empty() ? it->second.before : layers.back().value);
        it = layers.empty() ? map.erase(it) : std::next(it);
    }
}

void ScopedEnvironment::set(const char *name, const QByteArray &value)
{
    change(this, name, value);
}

void ScopedEnvironment::unset(const char *name)
{
    change(this, name, std::nullopt);
}
