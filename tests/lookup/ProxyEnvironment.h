#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace support {

// Sets the proxy variables of the environment for one test and puts back what was there.
class ProxyEnvironment {
public:
    ProxyEnvironment()
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            saved[i] = qgetenv(names[i]);
            wasSet[i] = qEnvironmentVariableIsSet(names[i]);
            qunsetenv(names[i]);
        }
    }
    ~ProxyEnvironment()
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (wasSet[i])
                qputenv(names[i], saved[i]);
            else
                qunsetenv(names[i]);
        }
    }
    // nullptr leaves the variable unset.
    static void set(const char* name, const char* value)
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

private:
    static constexpr std::array<const char*, 4> names = {"http_proxy", "HTTP_PROXY",
                                                         "https_proxy", "HTTPS_PROXY"};
    std::array<QByteArray, 4> saved;
    std::array<bool, 4> wasSet {};
};

}  // namespace support
