// app/SaveHook.h — a test hook for crash tests of saving. It sits between the game and the file store;
// once armed by the console command "save-hook MS" it reports every step of each transaction on
// standard error and waits MS milliseconds after each write, so a test can kill the program while a
// save is half written and know how far it got. Unarmed, it only passes calls through.
#pragma once
#include <memory>

#include "platform/StoredSettings.h"

namespace lanehop {

std::unique_ptr<SettingsStore> WrapWithSaveHook(std::unique_ptr<SettingsStore> store);

// "save-hook MS": fails with a message when the program was not started with --save-hook.
void RegisterSaveHookCommands();

}  // namespace lanehop
