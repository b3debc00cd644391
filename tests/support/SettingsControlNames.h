#pragma once

#include <QStringList>

// The main window's settings controls by name, in groups as they stand on the window, for
// tests that read or fill them all.
namespace settingscontrols {

inline const QStringList TimeEdits = {"relay1TimeEdit", "relay2TimeEdit", "prohibitionEdit",
                                      "relay3TimeEdit", "relay4TimeEdit"};
inline const QStringList ModeBoxes = {"readerBlockingBox",    "offlineModeBox",
                                      "autonomousModeBox",    "autoOfflineChangeBox",
                                      "relay1OffBySensorBox", "relay2OffBySensorBox"};
inline const QStringList SirenAndDoorBoxes = {"siren1Box", "siren2Box", "door1Box", "door2Box"};
inline const QStringList InputControlBoxes = {
    "inputControl1Box", "inputControl2Box", "inputControl3Box", "inputControl4Box",
    "inputControl5Box", "inputControl6Box", "inputControl7Box", "inputControl8Box"};
inline const QStringList InputPollBoxes = {"inputPoll1Box", "inputPoll2Box", "inputPoll3Box",
                                           "inputPoll4Box", "inputPoll5Box", "inputPoll6Box",
                                           "inputPoll7Box", "inputPoll8Box"};

}  // namespace settingscontrols
