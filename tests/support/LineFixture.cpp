/*
 * Sets the port's defaults, then opens COM1 unless told not to.
 */
#include "LineFixture.h"

LineFixture::LineFixture(bool open) {
    port.setDefaults();
    if (open) {
        port.open(QStringLiteral("COM1"));
    }
}
