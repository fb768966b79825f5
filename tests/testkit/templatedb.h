// The template databases the tests copy from: each kind is built once per build of
// the code that writes it, shared by the parallel test processes of every work tree.
#pragma once

#include <functional>
#include <string>

namespace testkit {

struct TemplateRecipe
{
    std::string flavour; // kind of template ("demo", "empty", ...): part of its folder name
    std::string builtBy; // the binary that writes it: a new build of it gives a new template
    // Creates the database TEMPLATE in the data folder; false with a reason on failure.
    std::function<bool(const std::string &dataDir, std::string &error)> create;
};

// Runs `use` with the folder of the template database (its data folder + "/TEMPLATE"),
// building it first when this build has none. `use` runs under a shared lock, so the
// removal of stale templates never pulls one away from a copy in progress. A template
// that cannot be built ends the test run: no test could run without it.
void withTemplate(const TemplateRecipe &recipe,
                  const std::function<void(const std::string &templateFolder)> &use);

// The folder all templates live in (one per user).
std::string templateRoot();

} // namespace testkit
