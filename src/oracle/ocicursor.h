// The client-side row cache through which every query result is read and edited:
// rows are fetched block by block straight into preallocated memory, and inserted,
// modified and deleted rows live beside them until they are applied and committed.
#pragma once

#include "oracle/ocistmt.h"

#include <QList>
#include <QMutex>
#include <QVariantList>

#include <functional>

enum TOCIRowStatus : ub1 {
    rsEmpty,
    rsUnmodified,
    rsBeforeImage,
    rsInserted,
    rsModified,
    rsDeleted,
    rsInsertApplied,
    rsModifyApplied,
    rsDeleteApplied,
    rsNew,
    rsObsolete
};

using TOCIStatusSet = quint16;
constexpr TOCIStatusSet OCIStatusBit(int status)
{
    return TOCIStatusSet(1u << status);
}
constexpr TOCIStatusSet kOCIDefaultVisible =
    OCIStatusBit(rsUnmodified) | OCIStatusBit(rsInserted) | OCIStatusBit(rsModified) |
    OCIStatusBit(rsInsertApplied) | OCIStatusBit(rsModifyApplied);

struct TOCIRowHeader
{
    qint32 block;
    qint32 row;
    ub1 status;
    qint32 recNo;
    TOCIRowHeader *pair; // the other version of the same record
    ub1 mark;            // free for the dataset
};

struct TOCIBookmark
{
    int block = -1;
    int row = -1;
    bool operator==(const TOCIBookmark &o) const { return block == o.block && row == o.row; }
};

// Answers of the apply callback.
enum TOCIApplyAction {
    uaFail = 0,
    uaAbort = 1,
    uaSkip = 2,
    uaRetry = 3,
    uaApplied = 4,
    uaRaise = 5
};

class TOCICursor;

// The pending changes of one connection, in the order they were made.
class TOCIUpdatesJournal
{
public:
    struct Entry
    {
        quint64 sequence;
        TOCICursor *cursor;
        TOCIRowHeader *row;
    };
    void Add(TOCICursor *cursor, TOCIRowHeader *row);
    void Remove(TOCICursor *cursor, TOCIRowHeader *row);
    void RemoveCursor(TOCICursor *cursor);
    void Clear();
    QList<Entry> Entries() const;
    int Count() const;

private:
    mutable QMutex m_lock;
    quint64 m_next = 1;
    QList<Entry> m_entries;
};

class TOCICursor
{
public:
    using RowFilter = std::function<bool(TOCIRowHeader *row)>;
    using ApplyCallback = std::function<void(TOCIRowHeader *row, int &action)>;
    using ApplyErrorCallback =
        std::function<void(TOCIRowHeader *row, const std::exception &error, int &action)>;

    TOCICursor();
    virtual ~TOCICursor();
    TOCICursor(const TOCICursor &) = delete;
    TOCICursor &operator=(const TOCICursor &) = delete;

    bool alive() const;

    // The column variables, 1-based; they belong to whoever created them.
    void SetColumns(const QList<TOCIVariable *> &columns);
    int columnCount() const { return int(m_columns.size()); }
    TOCIVariable *column(int number) const;

    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool serverExhausted() const { return m_exhausted; }
    bool cachedUpdates() const { return m_cachedUpdates; }
    bool pendingChanges() const { return m_pending; }
    bool applying() const { return m_applying; }
    bool updatesAllowed() const { return m_updatesAllowed; }
    void setUpdatesAllowed(bool on) { m_updatesAllowed = on; }
    TOCIStatusSet visibleStatuses() const { return m_visible; }
    void setVisibleStatuses(TOCIStatusSet set) { m_visible = set; }
    void setUpdatesJournal(TOCIUpdatesJournal *journal) { m_journal = journal; }
    TOCIUpdatesJournal *updatesJournal() const { return m_journal; }

    RowFilter rowFilter;
    ApplyCallback applyCallback;
    ApplyErrorCallback applyErrorCallback;

    virtual int MoveBy(int n) = 0;
    virtual int RecNo() = 0;
    virtual int RecordCount() = 0;

protected:
    char m_signature[4];
    QList<TOCIVariable *> m_columns;
    bool m_eof = false, m_bof = false, m_exhausted = false;
    bool m_cachedUpdates = false, m_pending = false, m_applying = false, m_updatesAllowed = true;
    bool m_opened = false;
    TOCIStatusSet m_visible = kOCIDefaultVisible;
    TOCIUpdatesJournal *m_journal = nullptr;
};

class TOCIDeadCursor : public TOCICursor
{
public:
    TOCIDeadCursor();
    ~TOCIDeadCursor() override;

    // fetchExact > 0: exact fetch of that many rows; -1: read everything at once
    // (bidirectional cursors).
    void Open(TOCIStatement *statement, TOCIService *service, bool moveFirst, bool unidirectional,
              int fetchExact, int rowsetSize);
    void Close();
    bool opened() const { return m_opened; }
    bool unidirectional() const { return m_unidirectional; }
    bool movedOn() const { return m_movedOn; }
    int rowsPerBlock() const { return m_rowsPerBlock; }
    int blockCount() const { return int(m_blocks.size()); }
    int insertedRows() const { return m_inserted; }
    int deletedRows() const { return m_deleted; }
    TOCIStatement *statement() const { return m_statement; }

    int MoveBy(int n) override;
    void First(bool moveOn = true);
    void Last(bool moveBack = true);
    void FetchAll();
    int RecNo() override;
    void SetRecNo(int recNo);
    int RecordCount() override;
    int CurrentStatus();
    TOCIRowHeader *currentRow()
    {
        if (m_block < 0 || m_block >= m_blocks.size())
            return nullptr;
        return headerOf(m_block, m_row);
    }

    TOCIBookmark GetBookmark() const { return {m_block, m_row}; }
    void GotoBookmark(const TOCIBookmark &bookmark);
    static int CompareBookmarks(const TOCIBookmark &a, const TOCIBookmark &b);
    bool BookmarkValid(const TOCIBookmark &bookmark) const;
    TOCIRowHeader *rowAt(const TOCIBookmark &bookmark) const;

    // Column access for the current row, or for `row` when given.
    bool GetColumnData(int column, void *destination, int conversion, int &length,
                       TOCIRowHeader *row = nullptr);
    bool GetColumnPointer(int column, void *&pointer, int &length, TOCIRowHeader *row = nullptr);
    void SetColumnData(int column, const void *source, int conversion, int length,
                       TOCIRowHeader *row = nullptr);
    void SetColumnNull(int column, bool flag, TOCIRowHeader *row = nullptr);
    QVariant columnValue(int column, TOCIRowHeader *row = nullptr);
    // Stores a value into a row as it is, outside the change steps (values the server
    // gave back for a row just written).
    void SetColumnValue(int column, const QVariant &value, TOCIRowHeader *row = nullptr);
    QString columnText(int column, TOCIRowHeader *row = nullptr, bool *isNull = nullptr);
    void *NestedCursor(int column, TOCIRowHeader *row = nullptr);
    void SetNestedCursor(int column, void *cursor, TOCIRowHeader *row = nullptr);

    // Values are given per column; a null QVariant stores NULL. A shorter list
    // leaves the remaining columns NULL (insert) or unchanged (modify).
    TOCIRowHeader *InsertRow(const QVariantList &values);
    void ModifyRow(TOCIRowHeader *row, const QVariantList &values);
    void DeleteRow(TOCIRowHeader *row);
    // All pending rows, or the one row. Returns false when the callback aborted.
    // Without an apply callback a row counts as applied.
    bool ApplyUpdates(TOCIRowHeader *row = nullptr);
    void CancelUpdates(TOCIRowHeader *row = nullptr);
    void CommitUpdates(TOCIRowHeader *row = nullptr);
    TOCIRowHeader *BeforeImageRow(TOCIRowHeader *row);
    TOCIRowHeader *CurrentRow(TOCIRowHeader *row);
    ub1 Mark(TOCIRowHeader *row) const { return row ? row->mark : 0; }
    void SetMark(TOCIRowHeader *row, ub1 mark)
    {
        if (row)
            row->mark = mark;
    }
    void SetCachedUpdates(bool on);

private:
    struct Block
    {
        char *memory;
    };
    TOCIRowHeader *headerOf(int block, int row) const
    {
        return reinterpret_cast<TOCIRowHeader *>(m_blocks[block].memory) + row;
    }
    char *slice(int block, int column) const { return m_blocks[block].memory + m_offsets[column]; }
    void **nestedSlots(int block, int column) const;
    void computeLayout();
    int allocateBlock();
    void releaseBlock(int block);
    void bindBlock(int block);
    void registerBatch(int block);
    bool fetchInto(int block, bool append);
    bool stepForward();
    bool visible(int block, int row) const;
    TOCIVariable *checkedColumn(int column) const
    {
        if (column < 1 || column > m_columns.size())
            OCIDBError(124);
        return m_columns[column - 1];
    }
    TOCIRowHeader *targetRow(TOCIRowHeader *row) { return row ? row : currentRow(); }
    void checkChange() const;
    TOCIRowHeader *newSlot(TOCIRowStatus status);
    void setRowValues(TOCIRowHeader *row, const QVariantList &values, bool nullRest);
    void copyRow(TOCIRowHeader *from, TOCIRowHeader *to);
    void releaseRow(TOCIRowHeader *row);
    void changeStep(TOCIRowHeader *row);
    QList<TOCIRowHeader *> scope(TOCIRowHeader *row, TOCIStatusSet statuses) const;
    void forgetRow(TOCIRowHeader *row);
    void recomputePending();

    TOCIStatement *m_statement = nullptr;
    TOCIService *m_service = nullptr;
    int m_rowsPerBlock = 1;
    qsizetype m_blockSize = 0;
    QList<qsizetype> m_offsets;
    QList<Block> m_blocks;
    int m_block = -1, m_row = 0;
    int m_inserted = 0, m_deleted = 0;
    int m_highestChanged = -1;
    int m_rowCount = 0;
    bool m_unidirectional = false, m_movedOn = false, m_noFetch = false;
};

// Select-list columns of a described or executed query as define variables, one
// per column (caller owns them), mapped with `flags`.
QList<TOCIVariable *> OCIMakeColumns(TOCIStatement *statement, const TOCISelectFlags &flags,
                                     bool trimStrings = false, bool emptyIsNull = false);
