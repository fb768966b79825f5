#include "objects/objectwindows.h"

#include "app/winfactory.h"
#include "objects/fconst.h"
#include "objects/findex.h"
#include "objects/ftable.h"

void registerObjectWindows()
{
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmTable"), &TfrmTable::open);
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmIndex"), &TfrmIndex::open);
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmConst"), &TfrmConst::open);
}
