#include "objects/objectwindows.h"

#include "app/winfactory.h"
#include "objects/fseq.h"
#include "objects/fsynonym.h"
#include "objects/ftable.h"

void registerObjectWindows()
{
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmTable"), &TfrmTable::open);
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmSeq"), &TfrmSeq::open);
    TvxWindowFactories::instance().registerFactory(QStringLiteral("TfrmSynonym"),
                                                   &TfrmSynonym::open);
}
