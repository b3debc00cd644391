#pragma once

// The terminal the operations address, as chosen in the main window's index group.
class SelectedTerminal {
public:
    static constexpr int DefaultIndex = 0x47;
    static constexpr int HighestIndex = 0xFE;
    // The indices a frame may be addressed to; the lists offer 'G'..'z', typing reaches 0xFE.
    static bool isTerminalIndex(int index) {
        return index >= DefaultIndex && index <= HighestIndex;
    }

    virtual ~SelectedTerminal() = default;
    // Reads and checks the selection; 0 when there is no valid one (the refusal is shown).
    virtual int GetSelectedIndex() = 0;
    // The index last taken from the selection.
    virtual int selectedIndex() const = 0;
};
