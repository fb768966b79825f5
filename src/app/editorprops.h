#pragma once

#include "ui/vxeditor.h"

class Settings;

// The shared editor property set and the "EDITOR" / "RESERVE" settings it is kept in.
TvxEditorProperties editorPropertiesFromSettings(const Settings &settings);
void storeEditorProperties(const TvxEditorProperties &properties, Settings &settings);
