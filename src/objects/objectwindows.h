#pragma once

// Registers the definition windows of this folder with the window factories
// (app/winfactory.h): "TfrmTable", "TfrmSource".
void registerObjectWindows();
