/*
 * Adds one data row for each chosen line path and brings up a simulator reached that way: for RFC
 * 2217 it puts a ser2net in front of the simulator's device. If any step fails, device_ stays
 * empty, so a test only has to check device().
 */
#include "SimulatedLine.h"

#include <QTest>

void addLinePaths(std::initializer_list<LinePath> paths) {
    QTest::addColumn<LinePath>("path");
    for (const LinePath path : paths) {
        switch (path) {
            case LinePath::PseudoTerminal:
                QTest::newRow("pseudo-terminal") << path;
                break;
            case LinePath::RawTcp:
                QTest::newRow("raw TCP") << path;
                break;
            case LinePath::Rfc2217:
                QTest::newRow("RFC 2217 through ser2net") << path;
                break;
        }
    }
}

SimulatedLine::SimulatedLine(LinePath path, const QStringList& arguments) {
    // With --listen 0 the simulator chooses its port itself, and the first line it prints becomes
    // devicePath(), which the raw TCP path uses unchanged as the device.
    simulator_ = std::make_unique<SimulatorProcess>(
        path == LinePath::RawTcp ? arguments + QStringList{"--listen", "0"} : arguments);
    if (simulator_->devicePath().isEmpty()) {
        return;
    }
    if (path != LinePath::Rfc2217) {
        device_ = simulator_->devicePath();
        return;
    }
    ser2net_ = std::make_unique<Ser2NetProcess>(simulator_->devicePath(), ServerSerialSettings);
    if (ser2net_->start()) {
        device_ = ser2net_->rfc2217Address();
    }
}
