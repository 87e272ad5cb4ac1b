#pragma once

#include <QByteArray>

// Sets and unsets environment variables for its lifetime. Every guard's changes form a layer
// over the variable's value from before the first guard: a variable shows the latest layer
// of the guards still alive, and shows its earlier value again once every guard that changed
// it is gone. So guards may nest, end in any order or replace one another (the new one made
// before the old one ends) and each puts back exactly what it changed.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void set(const char *name, const QByteArray &value);
    void unset(const char *name);
};
