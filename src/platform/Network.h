#pragma once

#include <cstdint>

namespace platform {

// Connection kinds reported by InternetGetConnectedState.
constexpr std::uint32_t INTERNET_CONNECTION_MODEM = 1;
constexpr std::uint32_t INTERNET_CONNECTION_LAN = 2;
constexpr std::uint32_t INTERNET_CONNECTION_PROXY = 4;

// Online when a non-loopback network interface is up and has an address (flag LAN);
// the proxy flag is added when a proxy is configured in the environment. Never MODEM.
bool InternetGetConnectedState(std::uint32_t* flags);

// True when the platform reports any Internet connection.
bool IsOnline();

// Tests decide the answer: 1 online, 0 offline, -1 ask the system again.
void setOnlineForTesting(int online);

} // namespace platform
