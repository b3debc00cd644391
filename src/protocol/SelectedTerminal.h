#pragma once

// The terminal the operations address, as chosen in the main window's index group.
class SelectedTerminal {
public:
    virtual ~SelectedTerminal() = default;
    // Reads and checks the selection; 0 when there is no valid one (the refusal is shown).
    virtual int GetSelectedIndex() = 0;
    // The index last taken from the selection.
    virtual int selectedIndex() const = 0;
};
