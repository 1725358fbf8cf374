// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/LCWinsock.h"

#include "lookup/SocketLayer.h"

#include <sys/socket.h>

namespace lookup {

// Each function hands its call to the current socket layer, which holds the state.
namespace LCWinsock {

namespace {

// Offers the socket calls as free functions and passes them to whichever SocketLayer is current at
// the time of the call, so no state is kept here. The shorter SendData and SendHttpRequest
// overloads fill in or convert arguments and end in the one overload that reaches the layer.
// SetLinger stands apart and sets its option through the system calls.
SocketLayer& layer()
{
    return SocketLayer::current();
}

} // namespace

ConnectSettings ConnectSettings::system()
{
    // The values are matched by position, so their order has to follow ConnectSettings.
    return { systemResolver(), kDefaultConnectTimeoutMs, &platform::WaitClock::system(),
        CertificateTrust {} };
}

ConnectError lastConnectError()
{
    return layer().lastConnectError();
}

bool winsockStarted()
{
    return layer().winsockStarted();
}

bool StartWinsock(QString* description)
{
    return layer().StartWinsock(description);
}

void CloseWinsock()
{
    layer().CloseWinsock();
}

void ReleaseWinsock()
{
    layer().ReleaseWinsock();
}

void CancelConnects()
{
    layer().CancelConnects();
}

std::int32_t ResolveHost(const QString& host, const ConnectSettings& settings)
{
    return layer().ResolveHost(host, settings);
}

int SetLinger(int socket, std::int16_t onOff, std::int16_t seconds)
{
    // With onOff set, closing waits up to the given seconds for unsent data; with 0 seconds it
    // drops that data and resets the connection.
    linger wanted { onOff, seconds };
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &wanted, sizeof wanted) != 0)
        return -1;
    // Reading the option back is a second check that the call works on this socket; the values are
    // not compared.
    linger readBack {};
    socklen_t length = sizeof readBack;
    if (getsockopt(socket, SOL_SOCKET, SO_LINGER, &readBack, &length) != 0)
        return -1;
    return 0;
}

int ConnectSocket(
    const QString& host, int port, NotifyTarget target, const ConnectSettings& settings)
{
    return layer().ConnectSocket(host, port, std::move(target), settings);
}

int SendData(int socket, const QByteArray& data)
{
    return layer().SendData(socket, data);
}

int SendData(int socket, const QString& data)
{
    // Sent as UTF-8, so the byte count can exceed the text's length.
    return SendData(socket, data.toUtf8());
}

int SendData(int socket, const char* data)
{
    // The bytes go out unconverted, up to the first NUL; data holding NULs needs the QByteArray
    // overload.
    return SendData(socket, QByteArray(data));
}

int SendData(int socket, const QVariant& data)
{
    // Byte arrays are kept apart because toString would decode them as UTF-8 and spoil binary
    // data. Other values go out as their text, the number 42 as "42".
    if (data.typeId() == QMetaType::QByteArray)
        return SendData(socket, data.toByteArray());
    return SendData(socket, data.toString());
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ConnectSettings& settings)
{
    // The empty login means no Proxy-Authorization line is added.
    return SendHttpRequest(address, method, std::move(target), proxy, body, ProxyLogin(), settings);
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login,
    const ConnectSettings& settings)
{
    // The added false says the proxy is not spoken to over TLS. It also selects the longest
    // overload; without it this function would call itself.
    return SendHttpRequest(address, method, std::move(target), proxy, body, login, false, settings);
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy,
    const ConnectSettings& settings)
{
    return layer().SendHttpRequest(
        address, method, std::move(target), proxy, body, login, secureProxy, settings);
}

long Receive(int socket, char* buffer, long size)
{
    return layer().Receive(socket, buffer, size);
}

int closesocket(int socket)
{
    return layer().closesocket(socket);
}

bool isOpenSocket(int socket)
{
    return layer().isOpenSocket(socket);
}

std::uint64_t connectionSerial(int socket)
{
    return layer().connectionSerial(socket);
}

} // namespace LCWinsock

} // namespace lookup
