#pragma once

// A sequence as read from the dictionary and as edited in its window, and the script a
// compile runs: ALTER SEQUENCE for what ALTER can change, DROP and CREATE when the last
// number changes, with the sequence's grants captured before the drop and given again
// after the CREATE. The texts themselves come from ObjectText, the one generator of
// sequence DDL.

#include "ddl/objtext.h"

#include <QString>
#include <QStringList>

class VxConnection;

class TvxSequenceModel
{
public:
    // The values of a new sequence: start 1, ascending without limits, cache 20.
    static ObjectText::SequenceDef newDefinition();
    // 27 nines: the maximum edit's value of a new sequence.
    static QString defaultMaximum();

    void startNew();
    // Reads the sequence; false when the dictionary has no such sequence.
    bool load(VxConnection &connection, const QString &owner, const QString &name);

    const ObjectText::SequenceDef &snapshot() const { return m_snapshot; }
    ObjectText::SequenceDef &working() { return m_working; }
    const ObjectText::SequenceDef &working() const { return m_working; }
    bool lastNumberChanged() const { return m_working.lastNumber != m_snapshot.lastNumber; }

    struct CompileScript
    {
        QStringList lines;
        // Statements whose failure must stop the run (the DROP, and the CREATE the
        // grants depend on).
        QList<int> mustSucceed;
    };
    // recreate: the window's NeedsRecreate; sourceText: the source page's text when the
    // compile comes from that page (used as it stands), else null.
    // For an existing sequence that is re-created, the grants it has now are read
    // through the connection and appended after the CREATE.
    CompileScript compileScript(VxConnection &connection, bool isNew, bool recreate,
                                const QString &owner, const QString &name, const QString &prefix,
                                const QStringList *sourceText) const;

    // The sequence's value in the connection's session, or "(不明)" when the session has
    // not drawn a number from it yet (or the query fails).
    static QString currentValue(VxConnection &connection, const QString &owner,
                                const QString &name);
    static QString unknownValue(); // "(不明)"
    // Draws the next number in the connection's session.
    static void advance(VxConnection &connection, const QString &owner, const QString &name);

private:
    ObjectText::SequenceDef m_snapshot;
    ObjectText::SequenceDef m_working;
};
