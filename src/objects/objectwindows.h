#pragma once

// Registers the definition windows of this folder with the window factories
// (app/winfactory.h): "TfrmTable", "TfrmIndex", "TfrmConst", "TfrmTrigger", "TfrmView",
// "TfrmSource", "TfrmSeq", "TfrmSynonym".
void registerObjectWindows();
