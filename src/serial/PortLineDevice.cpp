/*
 * Routes each open to the network or serial line by the device the store names for the port, and
 * keeps that choice in active_ for the calls after it.
 */
#include "serial/PortLineDevice.h"

#include "serial/NetworkAddress.h"

namespace kalvor {

// portStore_ is declared before serial_, so it copies the store before serial_ takes it by move;
// both copies share the run's device.
PortLineDevice::PortLineDevice(PortStore portStore)
    : portStore_(portStore), serial_(std::move(portStore)) {}

bool PortLineDevice::open(const QString& portName, const LineSettings& settings) {
    if (isOpen()) {
        return false;
    }
    const QString device = portStore_.deviceFor(portName);
    if (NetworkAddress::isNetworkForm(device)) {
        active_ = &network_;
        return network_.open(device, settings);
    }
    active_ = &serial_;
    return serial_.open(portName, settings);
}

bool PortLineDevice::present(const QString& portName) const {
    const QString device = portStore_.deviceFor(portName);
    return NetworkAddress::isNetworkForm(device) ? network_.present(device)
                                                 : serial_.present(portName);
}

}  // namespace kalvor
