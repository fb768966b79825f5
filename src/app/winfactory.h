#pragma once

// Windows open each other through this registry instead of including each other's
// headers: a feature folder registers a factory per window kind, and any window asks
// for a kind by name.
//
// Kinds are the window class names ("TfrmTable", "TfrmSQL", ...); the type catalog maps
// an object type to the kind of its definition window (windowKindOf in core/typecatalog.h).
//
// Registration: each feature folder offers one function that registers its windows,
// for example
//
//     void registerObjectWindows()
//     {
//         TvxWindowFactories::instance().registerFactory(
//             QStringLiteral("TfrmTable"),
//             [](const TvxWindowRequest &r) { return TfrmTable::open(r); });
//     }
//
// and main.cpp calls these functions once at start. (Registrars in static objects
// would be dropped by the linker from the static libraries, so they are not used.)
//
// A factory may throw: the silent abort for "already open, brought to the front" and
// load errors reach the caller of create() unchanged.

#include "core/typecatalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;
class VxConnection;

// What a window is asked to show. Windows take what they need and ignore the rest.
struct TvxWindowRequest
{
    QWidget *owner = nullptr; // the browser of a definition window, else nullptr
    // The connection to use; when null, the owner's (a browser is one, a child window
    // passes its own on).
    VxConnection *connection = nullptr;
    int typeCode = VxType::Unknown;
    QString objectOwner;
    QString objectName;
    int openMode = 0; // setting OpenMode: the page shown first
    QVariantMap args; // further arguments of particular windows
};

using TvxWindowFactory = std::function<QWidget *(const TvxWindowRequest &request)>;

class TvxWindowFactories
{
public:
    static TvxWindowFactories &instance();

    // Registers (or replaces) the factory of a kind; false for an empty kind or factory.
    bool registerFactory(const QString &kind, TvxWindowFactory factory);
    void unregisterFactory(const QString &kind);
    bool hasFactory(const QString &kind) const;
    // The registered factory of a kind; an empty function when there is none.
    TvxWindowFactory factory(const QString &kind) const;
    QStringList kinds() const;
    // A window of the object type can be opened: its kind has a factory.
    bool hasWindowForType(int typeCode) const;
    // Called after every registration and removal (the main window enables its actions
    // by what exists).
    void setChangedListener(std::function<void()> listener) { m_changed = std::move(listener); }

    // The window the kind's factory returns; nullptr when no factory is registered.
    QWidget *create(const QString &kind, const TvxWindowRequest &request) const;

private:
    QHash<QString, TvxWindowFactory> m_factories;
    std::function<void()> m_changed;
};

// Opens the definition window of an object through the factory of its type's kind.
// Partitions open their table or index: the part of the name before the first ".".
QWidget *createObjectWindow(const TvxWindowRequest &request);

// Registers a factory for the lifetime of the object and restores what was there
// before (tests and temporary overrides).
class TvxScopedWindowFactory
{
public:
    TvxScopedWindowFactory(const QString &kind, TvxWindowFactory factory);
    ~TvxScopedWindowFactory();
    TvxScopedWindowFactory(const TvxScopedWindowFactory &) = delete;
    TvxScopedWindowFactory &operator=(const TvxScopedWindowFactory &) = delete;

private:
    QString m_kind;
    TvxWindowFactory m_previous;
};
