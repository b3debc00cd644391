#include "serial/NetworkAddress.h"

#include <QUrl>

namespace kalvor {

namespace {
const QString RawTcpScheme = QStringLiteral("tcp");
const QString Rfc2217Scheme = QStringLiteral("rfc2217");

QString schemeOf(const QString& device) {
    const qsizetype end = device.indexOf(QLatin1String("://"));
    return end < 0 ? QString() : device.left(end).toLower();
}
}  // namespace

bool NetworkAddress::isNetworkForm(const QString& device) {
    const QString scheme = schemeOf(device);
    return scheme == RawTcpScheme || scheme == Rfc2217Scheme;
}

std::optional<NetworkAddress> NetworkAddress::parse(const QString& device) {
    if (!isNetworkForm(device)) {
        return std::nullopt;
    }
    const QUrl url(device, QUrl::StrictMode);
    const bool onlyHostAndPort = url.userInfo().isEmpty() && !url.hasQuery() &&
                                 !url.hasFragment() &&
                                 (url.path().isEmpty() || url.path() == QLatin1String("/"));
    if (!url.isValid() || !onlyHostAndPort || url.host().isEmpty() || url.port() <= 0) {
        return std::nullopt;
    }
    NetworkAddress address;
    address.protocol = schemeOf(device) == Rfc2217Scheme ? Protocol::Rfc2217 : Protocol::RawTcp;
    address.host = url.host();
    address.port = std::uint16_t(url.port());
    return address;
}

}  // namespace kalvor
