// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace support {

// Sets and unsets environment variables for a scope and puts back what was there, in the
// reverse order, when the scope ends or restore() is called. Each variable is remembered the
// first time the guard touches it, so setting it twice still restores the original.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    explicit EnvironmentGuard(std::initializer_list<const char*> unsetNames)
    {
        for (const char* name : unsetNames)
            unset(name);
    }
    template <std::size_t N> explicit EnvironmentGuard(const char* const (&unsetNames)[N])
    {
        for (const char* name : unsetNames)
            unset(name);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard() { restore(); }

    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    // nullptr unsets the variable.
    void setOrUnset(const char* name, const char* value)
    {
        if (value)
            set(name, value);
        else
            unset(name);
    }

    void restore()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
        saved_.clear();
    }

private:
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    void remember(const char* name)
    {
        for (const Saved& s : saved_)
            if (s.name == name)
                return;
        saved_.push_back({ QByteArray(name), qEnvironmentVariableIsSet(name), qgetenv(name) });
    }

    std::vector<Saved> saved_;
};

// The variables a proxy is read from. The exceptions (no_proxy) are not among them: the test
// program's own keep loopback away from any proxy it sets.
inline constexpr const char* kProxyVariables[]
    = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY" };

} // namespace support
