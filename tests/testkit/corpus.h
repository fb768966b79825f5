// The corpus of real Oracle scripts as test input: the sample HR schema loaded into a
// test's fresh database the way a user installs it, through the stand-in's script tool.
#pragma once

#include <QString>

namespace testkit {

// The folder of the sample HR scripts (VX_CORPUS_DIR, else the checkout's neighbour);
// empty when they are not present.
QString corpusHrDir();

// Creates the user (password = user name) and runs hr_create, hr_populate and hr_code
// as that user in the database of `alias`. Returns what went wrong (the tool's error
// lines), empty on success.
QString loadCorpusHr(const QString &alias, const QString &user = QStringLiteral("HRX"));

} // namespace testkit
