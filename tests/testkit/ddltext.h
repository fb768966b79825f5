// An object's DDL as script output writes it: through its type's writer, with the
// options of the program's settings (the test's sandbox).
#pragma once

#include "core/settings.h"
#include "core/vxconnection.h"
#include "ddl/ddlwriters.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace testkit {

inline QString ddlText(VxConnection &connection, int typeCode, const QString &owner,
                       const QString &name)
{
    QString text, error;
    QTextStream stream(&text);
    const TvxDDLWriters::Result result = TvxDDLWriters::write(
        connection, typeCode, owner, name,
        TvxDDLOptions::fromSettings(Settings::instance(), connection), stream, &error);
    EXPECT_EQ(result, TvxDDLWriters::Result::Written) << error.toStdString();
    stream.flush();
    return text;
}

} // namespace testkit
