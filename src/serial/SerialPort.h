#pragma once

#include "LineDevice.h"
#include "LineSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class Clock;

// The program's one connection to the serial line. Its write waits for the terminal's answer
// ('$' then '?') and repeats the frame up to five times, counting what went wrong.
class SerialPort {
public:
    SerialPort(LineDevice& device, Clock& clock);

    static constexpr std::uint32_t CtsChanged = 0x0008;
    static constexpr int Attempts = 5;
    static constexpr int PollingCycles = 20;
    static constexpr int PortReadLimitMs = 5;

    void SetDefaults();
    std::uint32_t BaudRate() const { return lineSettings_.BaudRate; }
    const LineSettings& Settings() const { return lineSettings_; }

    bool Open(const QString& portName);
    bool OpenWithDefinition(const QString& portName, const QString& definition);
    bool Close();
    bool PurgeInput();
    bool ReadByte(std::uint8_t& byte, int waitMs);
    bool Write(const QByteArray& bytes, bool noWait);

    void SavePortName(const QString& storeKey, const QString& portName) const;
    QString LoadPortName(const QString& storeKey) const;
    void SaveDcb(const QString& storeKey) const;

    // Line events last reported; kept for the object's whole life.
    std::uint32_t EventWord = 0;
    // Attempts of Write that ended without the answer, and '#' rejections seen meanwhile.
    std::int32_t NoAnswerCount = 0;
    std::int32_t HashCount = 0;

private:
    enum class Handle { NotOpened, Open, Invalid };

    bool openDevice(const QString& portName);
    bool lineEventGateOpen(int waitMs);
    std::optional<std::uint8_t> pollByte();

    LineDevice& device_;
    Clock& clock_;
    LineSettings lineSettings_;
    Handle handle_ = Handle::NotOpened;
};

// Parses a mode definition such as "baud=9600 parity=N data=8 stop=1" into line settings,
// as the serial driver's own parser would; false when the text is not a valid definition.
bool parseModeDefinition(const QString& definition, LineSettings& settings);
