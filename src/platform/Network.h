// SPDX-License-Identifier: GPL-3.0-or-later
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

// The answer InternetGetConnectedState gives for a machine that is online or not: the LAN
// flag when online, with the proxy flag when a proxy is configured in the environment.
bool connectedStateFor(bool online, std::uint32_t* flags);

} // namespace platform
