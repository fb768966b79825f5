#pragma once

// Reading back what PL/SQL wrote with DBMS_OUTPUT: the SQL window after a typed block
// and procedure execution after its call take the session's lines through this one
// reader. Plain Qt Core over the access layer, no widgets.

#include <QString>
#include <QStringList>

namespace DbmsOutput {

// Most lines one read takes, so that a server that never answers "no more lines"
// cannot hold the window forever.
constexpr int kMaxLines = 1000000;
// The longest line DBMS_OUTPUT keeps, in bytes: a smaller buffer would lose long lines.
constexpr int kLineBytes = 32767;

// The call sent once per line, with the binds :LINE and :STATUS.
QStringList getLineCall();

// Appends to `lines` the lines the session of `databaseName` holds, in order, until the
// server answers a status other than 0 (or none): no more lines. A NULL line is an empty
// one. `call` is getLineCall() or the same call laid out as a caller has always sent it.
// A failure of the call is thrown; the lines read before it are already in `lines`.
void readLines(const QString &databaseName, QStringList &lines,
               const QStringList &call = getLineCall());

} // namespace DbmsOutput
