#pragma once

#include "VirtualLine.h"
#include "protocol/FrameExchange.h"
#include "serial/SerialPort.h"

// The program's end of the simulated line: the port, with its line settings and open on COM1
// unless asked otherwise, and the frame exchange over it, all on the line's clock.
struct LineFixture {
    explicit LineFixture(bool open = true);

    sim::VirtualLine line;
    kalvor::SerialPort port{line, line};
    kalvor::FrameExchange exchange{port, line};
};
