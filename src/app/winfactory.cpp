/*
 * Keeps one process-wide table from window kind to factory function and creates windows through
 * it; object windows are reached by mapping a type code to its kind with windowKindOf. Each
 * successful registration and each removal that found an entry calls the change listener, if one
 * is set. The scoped registrar captures the kind's previous factory when it is built and, when
 * destroyed, registers that factory again or removes the kind.
 */
#include "app/winfactory.h"

TvxWindowFactories &TvxWindowFactories::instance()
{
    // A function-local static, constructed on the first call.
    static TvxWindowFactories factories;
    return factories;
}

bool TvxWindowFactories::registerFactory(const QString &kind, TvxWindowFactory factory)
{
    if (kind.isEmpty() || !factory)
        return false;
    // insert replaces any factory already registered for the kind.
    m_factories.insert(kind, std::move(factory));
    if (m_changed)
        m_changed();
    return true;
}

void TvxWindowFactories::unregisterFactory(const QString &kind)
{
    // The listener runs only when remove actually dropped an entry.
    if (m_factories.remove(kind) && m_changed)
        m_changed();
}

bool TvxWindowFactories::hasWindowForType(int typeCode) const
{
    const QString kind = windowKindOf(typeCode);
    return !kind.isEmpty() && hasFactory(kind);
}

bool TvxWindowFactories::hasFactory(const QString &kind) const
{
    return m_factories.contains(kind);
}

TvxWindowFactory TvxWindowFactories::factory(const QString &kind) const
{
    return m_factories.value(kind);
}

QStringList TvxWindowFactories::kinds() const
{
    // Sorted so callers do not depend on the hash's iteration order.
    QStringList list = m_factories.keys();
    list.sort();
    return list;
}

QWidget *TvxWindowFactories::create(const QString &kind, const TvxWindowRequest &request) const
{
    const auto it = m_factories.constFind(kind);
    if (it == m_factories.constEnd())
        return nullptr;
    // A copy: the factory may register or unregister kinds while it runs.
    const TvxWindowFactory factory = it.value();
    return factory(request);
}

QWidget *createObjectWindow(const TvxWindowRequest &request)
{
    TvxWindowRequest routed = request;
    // Partitions open their table or index. Example: a table partition named "SALES.P1" becomes a
    // Table request for "SALES"; a name without a dot is kept whole.
    if (request.typeCode == VxType::TablePartition || request.typeCode == VxType::IndexPartition) {
        routed.typeCode =
            request.typeCode == VxType::TablePartition ? VxType::Table : VxType::Index;
        const qsizetype dot = request.objectName.indexOf(u'.');
        if (dot >= 0)
            routed.objectName = request.objectName.left(dot);
    }
    const QString kind = windowKindOf(routed.typeCode);
    if (kind.isEmpty())
        return nullptr;
    return TvxWindowFactories::instance().create(kind, routed);
}

TvxScopedWindowFactory::TvxScopedWindowFactory(const QString &kind, TvxWindowFactory factory)
    : m_kind(kind), m_previous(TvxWindowFactories::instance().factory(kind))
{
    // The previous factory was captured in the initializer before this call replaces it; an empty
    // factory makes registerFactory refuse, leaving the kind as it was.
    TvxWindowFactories::instance().registerFactory(kind, std::move(factory));
}

TvxScopedWindowFactory::~TvxScopedWindowFactory()
{
    TvxWindowFactories &registry = TvxWindowFactories::instance();
    // Restoring goes through registerFactory, so the change listener also fires at scope exit.
    if (m_previous)
        registry.registerFactory(m_kind, m_previous);
    else
        registry.unregisterFactory(m_kind);
}
