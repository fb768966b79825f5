#pragma once

#include <QStringList>

// The reserved words used when the settings hold none (sorted). Qt Core only: the
// settings store reads it without pulling in the editor control.
const QStringList &defaultReservedWords();
