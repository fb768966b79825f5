// What the view and trigger tests share: readable texts in failure messages, and the
// sample HR schema of the corpus (hr_create, hr_populate and hr_code) loaded into a
// stand-in database as the user HR, through the stand-in's script tool.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace hrcorpus {

bool present();
// Creates HR (password HR) and runs the three scripts as HR against the database of the
// alias (VXSIM_DATA must point at it, as testkit::FreshDatabase does). Returns the
// tool's error lines, empty when everything ran.
QString load(const QString &alias);

} // namespace hrcorpus
