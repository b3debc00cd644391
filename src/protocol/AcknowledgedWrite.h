#pragma once

#include <QByteArray>
#include <cstdint>

namespace kalvor {

class SerialPort;

// The write every command frame goes out with: the frame, then the terminal's answer, and the
// frame again while none comes, five times at most. It counts what went wrong.
class AcknowledgedWrite {
public:
    static constexpr int Attempts = 5;
    // How long one attempt waits for the answer on a silent line.
    static constexpr int AnswerWaitMs = 500;

    explicit AcknowledgedWrite(SerialPort& port);

    // True once the answer came. Each wait for it starts once the frame has left the port, or
    // once its time to leave is up.
    bool write(const QByteArray& frame);

    // Attempts that ended without the answer, and rejections seen meanwhile.
    std::int32_t noAnswerCount() const { return noAnswerCount_; }
    std::int32_t rejectionCount() const { return rejectionCount_; }
    void resetCounts();

private:
    SerialPort& port_;
    std::int32_t noAnswerCount_ = 0;
    std::int32_t rejectionCount_ = 0;
};

}  // namespace kalvor
