#include "objects/objectwindows.h"

#include "app/winfactory.h"
#include "objects/fsource.h"
#include "objects/ftable.h"

void registerObjectWindows()
{
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmTable"), &TfrmTable::open);
    // One window class for every kind of stored source.
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmSource"), &TfrmSource::open);
}
