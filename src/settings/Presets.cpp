/*
 * Builds the configurator's eight fixed presets once, each from a single row of arguments. preset
 * fills in what every preset shares, and inputs turns 1-based input numbers into InputBits, so the
 * rows use the same numbering as the texts. Door presets use relay time 20, turnstile presets use
 * 5, and all eight use 20 for the prohibition value.
 */
#include "settings/Presets.h"

#include <initializer_list>

namespace kalvor {

namespace {

// Numbers are 1-based and must be in 1..8: inputs({1, 6}) sets positions 0 and 5, and inputs({})
// sets nothing.
InputBits inputs(std::initializer_list<int> numbers) {
    InputBits bits{};
    for (int number : numbers) {
        bits[number - 1] = true;
    }
    return bits;
}

// Every preset puts the controller into off-line mode without autonomous mode or the automatic
// change to off-line, and gives the four relays one time.
ConfiguratorPreset preset(const QString& name, std::uint8_t relayTime, std::uint8_t prohibition,
                          bool readerBlocking, bool offBySensors, InputBits control, InputBits poll,
                          bool clearsSirens) {
    ConfiguratorPreset p;
    p.name = name;
    // All four relays get the same time, so one argument covers them.
    p.relay1Time = p.relay2Time = p.relay3Time = p.relay4Time = relayTime;
    p.prohibition = prohibition;
    p.flags.offlineMode = true;
    p.flags.readerBlocking = readerBlocking;
    // Sensor cut-off exists only for relays 1 and 2; relays 3 and 4 have no such flag.
    p.flags.relay1OffBySensor = offBySensors;
    p.flags.relay2OffBySensor = offBySensors;
    p.inputControl = control;
    p.inputPoll = poll;
    // Presets that do not clear the sirens leave both optionals empty, so those boxes keep their
    // state. Clearing only ever sets false.
    if (clearsSirens) {
        p.sirenOnSensor1 = false;
        p.sirenOnSensor2 = false;
    }
    return p;
}

}  // namespace

// As a function-local static, the array is built on the first call, thread-safely under C++11.
// Every later caller gets the same array.
const std::array<ConfiguratorPreset, 8>& configuratorPresets() {
    // clang-format off
    static const std::array<ConfiguratorPreset, 8> presets = {
        // name, relay time, "Запрет", reader blocking, off by sensors, control inputs,
        // poll inputs, sirens cleared
        preset(QStringLiteral("Дверь с двумя считывателями без отключения по датчику (для ЛИРС3)"), 20, 20, true,  false, inputs({}),                 inputs({5}),                false),
        preset(QStringLiteral("Дверь с двумя считывателями с отключением по датчику  (для ЛИРС3)"), 20, 20, true,  false, inputs({6}),                inputs({5}),                false),
        preset(QStringLiteral("Две двери с кнопками без отключения по датчикам"),                   20, 20, false, false, inputs({1, 2}),             inputs({5}),                false),
        preset(QStringLiteral("Две двери с кнопками с отключением по датчикам"),                    20, 20, false, true,  inputs({1, 2, 6, 7}),       inputs({5}),                false),
        preset(QStringLiteral("Турникет со стандартными установками"),                              5,  20, true,  true,  inputs({1, 2, 3, 4, 6}),    inputs({5}),                true),
        preset(QStringLiteral("Турникет с регистрацией нажатия кнопок без подтверждения прохода"),  5,  20, true,  true,  inputs({1, 2, 3, 4, 6}),    inputs({1, 2, 3, 4, 5}),    true),
        preset(QStringLiteral("Турникет с подтверждением прохода без регистрации нажатия кнопок"),  5,  20, true,  true,  inputs({1, 2, 3, 4, 6, 7}), inputs({5, 7}),             true),
        preset(QStringLiteral("Турникет с регистрацией нажатия кнопок с подтверждением прохода"),   5,  20, true,  true,  inputs({1, 2, 3, 4, 6, 7}), inputs({1, 2, 3, 4, 5, 7}), true),
    };
    // clang-format on
    return presets;
}

}  // namespace kalvor
