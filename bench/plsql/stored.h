#pragma once

#include "engine.h"

#include <string>

// Figures and target lines of the stored-unit measurements.
struct StoredFigures
{
    std::string figures;
    std::string targets;
};

StoredFigures benchStoredUnits(vxsim::Session &s);
