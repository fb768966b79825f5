/*
 * Makes every object definition window openable by its class name: registerObjectWindows hands the
 * window factory singleton each window's static open function under that name. It has to run
 * before any request for one of these classes reaches the factory.
 */
#include "objects/objectwindows.h"

#include "app/winfactory.h"
#include "objects/fconst.h"
#include "objects/findex.h"
#include "objects/fseq.h"
#include "objects/fsource.h"
#include "objects/fsynonym.h"
#include "objects/ftable.h"
#include "objects/ftrigger.h"
#include "objects/fview.h"

void registerObjectWindows()
{
    TvxWindowFactories &f = TvxWindowFactories::instance();
    f.registerFactory(QStringLiteral("TfrmTable"), &TfrmTable::open);
    f.registerFactory(QStringLiteral("TfrmIndex"), &TfrmIndex::open);
    f.registerFactory(QStringLiteral("TfrmConst"), &TfrmConst::open);
    f.registerFactory(QStringLiteral("TfrmTrigger"), &TfrmTrigger::open);
    f.registerFactory(QStringLiteral("TfrmView"), &TfrmView::open);
    // One window class for every kind of stored source.
    f.registerFactory(QStringLiteral("TfrmSource"), &TfrmSource::open);
    f.registerFactory(QStringLiteral("TfrmSeq"), &TfrmSeq::open);
    f.registerFactory(QStringLiteral("TfrmSynonym"), &TfrmSynonym::open);
}
