/*
 * Implements a journal of cached row changes and a cursor that keeps fetched rows in memory
 * blocks. Each block is one zeroed allocation holding m_rowsPerBlock row headers, then each
 * column's buffer at an 8-aligned offset. A cursor-type column also gets one nested-cursor pointer
 * per row after its buffer. Open lays out and fills block 0, and forward navigation fetches
 * further batches on demand; a forward-only cursor refetches into block 0. A modification pairs
 * the row with a before-image copy. ApplyUpdates, CancelUpdates and CommitUpdates move rows
 * through pending, applied and unmodified states, and the journal records rows while updates are
 * cached.
 */
#include "oracle/ocicursor.h"

#include <QMutexLocker>

#include <cstdlib>
#include <cstring>

namespace {

// Rounds up to a multiple of 8: 13 becomes 20 & ~7 = 16, and 16 stays 16.
constexpr qsizetype align8(qsizetype n)
{
    return (n + 7) & ~qsizetype(7);
}

// Only these two types carry a per-row pointer slot after the column buffer.
bool isCursorType(TOCIVarDataType t)
{
    return t == otCursor || t == otNestedDataSet;
}

// Restores the navigation state that an internal walk changed.
struct NavigationGuard
{
    TOCIStatusSet &visible;
    bool &noFetch;
    TOCIStatusSet savedVisible;
    bool savedNoFetch;
    // The original values are saved, then visible is replaced by the temporary set and fetching is
    // switched off, so an internal walk sees only the chosen statuses and never reads from the
    // server. The destructor puts both values back, even when the walk throws.
    NavigationGuard(TOCIStatusSet &v, bool &nf, TOCIStatusSet temporary)
        : visible(v), noFetch(nf), savedVisible(v), savedNoFetch(nf)
    {
        visible = temporary;
        noFetch = true;
    }
    ~NavigationGuard()
    {
        visible = savedVisible;
        noFetch = savedNoFetch;
    }
};

} // namespace

// ---- Journal ----------------------------------------------------------------------

void TOCIUpdatesJournal::Add(TOCICursor *cursor, TOCIRowHeader *row)
{
    QMutexLocker lock(&m_lock);
    // A duplicate cursor and row pair is ignored, so an entry keeps the sequence number from
    // m_next it got when first added.
    for (const Entry &e : std::as_const(m_entries))
        if (e.cursor == cursor && e.row == row)
            return;
    m_entries.append({m_next++, cursor, row});
}

void TOCIUpdatesJournal::Remove(TOCICursor *cursor, TOCIRowHeader *row)
{
    QMutexLocker lock(&m_lock);
    m_entries.removeIf([&](const Entry &e) { return e.cursor == cursor && e.row == row; });
}

void TOCIUpdatesJournal::RemoveCursor(TOCICursor *cursor)
{
    QMutexLocker lock(&m_lock);
    m_entries.removeIf([&](const Entry &e) { return e.cursor == cursor; });
}

void TOCIUpdatesJournal::Clear()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}

QList<TOCIUpdatesJournal::Entry> TOCIUpdatesJournal::Entries() const
{
    QMutexLocker lock(&m_lock);
    // The caller gets a copy taken under the lock, so later changes to the journal do not alter
    // it.
    return m_entries;
}

int TOCIUpdatesJournal::Count() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}

// ---- TOCICursor -------------------------------------------------------------------

TOCICursor::TOCICursor()
{
    // alive() is true only while the signature reads "CRTD"; the destructor overwrites it.
    std::memcpy(m_signature, "CRTD", 4);
}

TOCICursor::~TOCICursor()
{
    std::memcpy(m_signature, "DSTR", 4);
}

bool TOCICursor::alive() const
{
    return std::memcmp(m_signature, "CRTD", 4) == 0;
}

void TOCICursor::SetColumns(const QList<TOCIVariable *> &columns)
{
    // Columns can be replaced only while the cursor is closed; otherwise error 122 is raised.
    if (m_opened)
        OCIDBError(122);
    m_columns = columns;
}

TOCIVariable *TOCICursor::column(int number) const
{
    // Column numbers are 1-based: 1 selects m_columns[0], and 0 or anything past the count raises
    // 124.
    if (number < 1 || number > m_columns.size())
        OCIDBError(124);
    return m_columns[number - 1];
}

// ---- TOCIDeadCursor: blocks -------------------------------------------------------

TOCIDeadCursor::TOCIDeadCursor() = default;

TOCIDeadCursor::~TOCIDeadCursor()
{
    // Any std::exception from Close is swallowed, so the destructor does not throw.
    try {
        Close();
    } catch (const std::exception &) {
    }
}

void **TOCIDeadCursor::nestedSlots(int block, int column) const
{
    // The pointer slots start right after the column's own buffer inside its slice; computeLayout
    // reserved one void* per row there.
    return reinterpret_cast<void **>(slice(block, column) + m_columns[column]->bufferSize());
}

void TOCIDeadCursor::computeLayout()
{
    const int n = m_rowsPerBlock;
    m_offsets.clear();
    // Headers come first, then each column at the running offset. With n = 10, 8-byte pointers and
    // a cursor column whose buffer size is 100, that column takes 100 + 80 = 180 bytes, aligned to
    // 184. m_blockSize is the final offset.
    qsizetype offset = align8(qsizetype(sizeof(TOCIRowHeader)) * n);
    for (TOCIVariable *c : std::as_const(m_columns)) {
        c->setArrayLength(n);
        m_offsets.append(offset);
        qsizetype size = c->bufferSize();
        if (isCursorType(c->dataType()))
            size += qsizetype(sizeof(void *)) * n;
        offset += align8(size);
    }
    m_blockSize = offset;
}

int TOCIDeadCursor::allocateBlock()
{
    // calloc zeroes the whole block, so the nested-cursor slots start as null. Every header starts
    // as rsEmpty with the block's future index.
    char *memory = static_cast<char *>(std::calloc(1, size_t(m_blockSize)));
    if (!memory)
        throw std::bad_alloc();
    const int index = int(m_blocks.size());
    auto *headers = reinterpret_cast<TOCIRowHeader *>(memory);
    for (int r = 0; r < m_rowsPerBlock; ++r)
        headers[r] = TOCIRowHeader{index, r, rsEmpty, 0, nullptr, 0};
    int done = 0;
    // If a column's InitBuffer throws, the buffers already set up are freed and the memory
    // released before rethrowing, so no half-built block enters m_blocks.
    try {
        for (; done < m_columns.size(); ++done)
            m_columns[done]->InitBuffer(memory + m_offsets[done]);
    } catch (...) {
        for (int c = 0; c < done; ++c)
            m_columns[c]->FreeBuffer(memory + m_offsets[c]);
        std::free(memory);
        throw;
    }
    m_blocks.append(Block{memory});
    return index;
}

void TOCIDeadCursor::releaseBlock(int block)
{
    char *memory = m_blocks[block].memory;
    for (int c = 0; c < m_columns.size(); ++c) {
        // A column still pointing into this block is detached first, so it is not left holding
        // freed memory.
        if (m_columns[c]->buffer() == memory + m_offsets[c])
            m_columns[c]->UseBuffer(nullptr);
        m_columns[c]->FreeBuffer(memory + m_offsets[c]);
    }
    std::free(memory);
    m_blocks.removeAt(block);
}

void TOCIDeadCursor::bindBlock(int block)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        TOCIVariable *v = m_columns[c];
        // Each column is pointed at its slice of the block and bound or defined on the statement,
        // so the next Execute or Fetch writes rows into this block.
        v->UseBuffer(slice(block, c));
        v->setStatement(m_statement);
        v->BindOrDefine();
    }
}

void TOCIDeadCursor::registerBatch(int block)
{
    // A short batch marks the cursor exhausted, and so does the lack of a statement. RowCount is
    // the running total, so with 25 rows so far and 5 fetched now, rows 0 to 4 get record numbers
    // 21 to 25.
    m_exhausted = m_statement ? m_statement->lastBatchShort() : true;
    const int fetched = m_statement ? m_statement->rowsProcessed() : 0;
    m_rowCount = m_statement ? int(m_statement->RowCount()) : 0;
    // An empty batch frees its block on a scrollable cursor. A forward-only cursor keeps the
    // block, with every row marked empty.
    if (fetched == 0 && !m_unidirectional) {
        releaseBlock(block);
        return;
    }
    for (int r = 0; r < m_rowsPerBlock; ++r) {
        TOCIRowHeader *h = headerOf(block, r);
        if (r < fetched)
            *h = TOCIRowHeader{block, r, rsUnmodified, m_rowCount - fetched + r + 1, nullptr, 0};
        else
            *h = TOCIRowHeader{block, r, rsEmpty, 0, nullptr, 0};
    }
}

// Fetches the next batch into a new block (append) or into block 0 again.
// Returns whether any row came.
bool TOCIDeadCursor::fetchInto(int block, bool append)
{
    // With append, a new block is allocated and freed again if binding or fetching throws. Without
    // append, block 0 is overwritten in place.
    if (append)
        block = allocateBlock();
    try {
        bindBlock(block);
        m_statement->Fetch(m_rowsPerBlock);
    } catch (...) {
        if (append)
            releaseBlock(block);
        throw;
    }
    // rowsProcessed is read before registerBatch, which may release an empty block.
    const int fetched = m_statement->rowsProcessed();
    registerBatch(block);
    return fetched > 0;
}

// ---- Open and close ---------------------------------------------------------------

void TOCIDeadCursor::Open(TOCIStatement *statement, TOCIService *service, bool moveFirst,
                          bool unidirectional, int fetchExact, int rowsetSize)
{
    if (m_opened)
        Close();
    // Rows per block: fetchExact if positive, else rowsetSize if positive, else 1. For example,
    // fetchExact 0 and rowsetSize 50 give 50.
    m_rowsPerBlock = fetchExact > 0 ? fetchExact : rowsetSize > 0 ? rowsetSize : 1;
    // This is the position before the first row, block -1 at its last row, so one forward step
    // lands on block 0 row 0.
    m_block = -1;
    m_row = m_rowsPerBlock - 1;
    m_eof = m_bof = m_exhausted = m_pending = m_applying = m_movedOn = m_noFetch = false;
    m_inserted = m_deleted = m_rowCount = 0;
    m_highestChanged = -1;
    m_statement = statement;
    m_service = service;
    m_unidirectional = unidirectional;
    m_opened = true;
    // Execute fills block 0 with the first batch. On failure the cursor is marked exhausted so
    // Close does not cancel a fetch; Close then releases everything and the error is rethrown.
    try {
        computeLayout();
        allocateBlock();
        bindBlock(0);
        statement->Execute(service, m_rowsPerBlock, 0, fetchExact > 0);
    } catch (...) {
        m_exhausted = true;
        Close();
        throw;
    }
    registerBatch(0);
    // fetchExact -1 reads every row at open, except on a forward-only cursor.
    if (!unidirectional && fetchExact == -1)
        FetchAll();
    if (moveFirst) {
        // The move onto the first visible row clears m_bof, so it is set again afterwards.
        MoveBy(1);
        m_bof = true;
    }
}

void TOCIDeadCursor::Close()
{
    // A closed cursor no longer touches its columns: their owner may have freed them.
    if (!m_opened && m_blocks.isEmpty()) {
        if (m_journal)
            m_journal->RemoveCursor(this);
        return;
    }
    // Blocks are freed from the last one down. Then every column is detached so none keeps a
    // pointer into freed memory.
    while (!m_blocks.isEmpty())
        releaseBlock(int(m_blocks.size()) - 1);
    for (TOCIVariable *c : std::as_const(m_columns))
        c->UseBuffer(nullptr);
    TOCIStatement *statement = m_statement;
    m_statement = nullptr;
    // A pending fetch is cancelled only when the cursor was open and not exhausted. The cancel is
    // issued after the cursor's own state is cleared.
    const bool cancel = statement && m_opened && !m_exhausted;
    m_opened = false;
    m_movedOn = false;
    m_pending = false;
    if (m_journal)
        m_journal->RemoveCursor(this);
    if (cancel)
        statement->CancelFetch();
}

// ---- Navigation -------------------------------------------------------------------

bool TOCIDeadCursor::visible(int block, int row) const
{
    // An index outside the blocks, such as -1 before the start or the count at the end, is never
    // visible. Otherwise the row's status must be in m_visible and rowFilter, if set, must accept
    // it.
    if (block < 0 || block >= m_blocks.size())
        return false;
    TOCIRowHeader *h = headerOf(block, row);
    if (!(m_visible & OCIStatusBit(h->status)))
        return false;
    return !rowFilter || rowFilter(h);
}

bool TOCIDeadCursor::stepForward()
{
    int b = m_block, r = m_row + 1;
    // The next slot wraps to row 0 of the next block.
    if (r >= m_rowsPerBlock) {
        ++b;
        r = 0;
    }
    if (b < m_blocks.size()) {
        m_block = b;
        m_row = r;
        return true;
    }
    const int end = int(m_blocks.size());
    // Past the last block, nothing is fetched when the cursor is exhausted, when only empty rows
    // are wanted (newSlot's search), when fetching is switched off, or when there is no statement.
    // The position then rests at block count, row 0.
    if (m_exhausted || m_visible == OCIStatusBit(rsEmpty) || m_noFetch || !m_statement) {
        m_block = end;
        m_row = 0;
        return false;
    }
    // m_movedOn records that earlier rows were overwritten. Later backward moves, First and
    // FetchAll then raise 131.
    if (m_unidirectional && !m_blocks.isEmpty()) {
        // A forward-only cursor keeps one block: the next batch replaces it.
        m_movedOn = true;
        if (!fetchInto(0, false)) {
            m_block = int(m_blocks.size());
            m_row = 0;
            return false;
        }
        m_block = 0;
        m_row = 0;
        return true;
    }
    if (!fetchInto(end, true)) {
        m_block = int(m_blocks.size());
        m_row = 0;
        return false;
    }
    m_block = end;
    m_row = 0;
    return true;
}

int TOCIDeadCursor::MoveBy(int n)
{
    // A zero move re-settles the position through one step forward and one back, which may fetch.
    // A forward-only cursor does nothing.
    if (n == 0) {
        if (m_unidirectional)
            return 0;
        MoveBy(1);
        MoveBy(-1);
        return 0;
    }
    int count = 0;
    if (n > 0) {
        // m_eof is cleared unless the position is already past the end of an exhausted cursor.
        if (!(m_block >= m_blocks.size() && m_exhausted))
            m_eof = false;
        // Only visible rows count. MoveBy(3) with two visible rows left returns 2 and sets m_eof.
        while (count < n) {
            if (!stepForward()) {
                m_eof = true;
                break;
            }
            if (visible(m_block, m_row)) {
                ++count;
                m_bof = false;
            }
        }
        return count;
    }
    // Going backward is impossible once a forward-only cursor has replaced its block.
    if (m_unidirectional && m_movedOn)
        OCIDBError(131);
    while (count < -n) {
        int b = m_block, r = m_row - 1;
        if (r < 0) {
            --b;
            r = m_rowsPerBlock - 1;
        }
        // Passing block 0 stops at the start position and sets m_bof; the return value counts only
        // the visible rows passed.
        if (b < 0) {
            m_block = -1;
            m_row = m_rowsPerBlock - 1;
            m_bof = true;
            break;
        }
        m_block = qMin(b, int(m_blocks.size()));
        m_row = r;
        if (visible(m_block, m_row)) {
            ++count;
            m_eof = false;
        }
    }
    return -count;
}

void TOCIDeadCursor::FetchAll()
{
    if (m_unidirectional && m_movedOn)
        OCIDBError(131);
    // Batches are appended until one is empty or the statement reports the last batch.
    while (!m_exhausted && m_statement) {
        if (!fetchInto(int(m_blocks.size()), true))
            break;
    }
}

void TOCIDeadCursor::First(bool moveOn)
{
    if (m_unidirectional && m_movedOn)
        OCIDBError(131);
    // Same start position as Open. With moveOn, the cursor goes to the first visible row and m_bof
    // stays set.
    m_block = -1;
    m_row = m_rowsPerBlock - 1;
    m_eof = false;
    m_bof = true;
    if (moveOn) {
        MoveBy(1);
        m_bof = true;
    }
}

void TOCIDeadCursor::Last(bool moveBack)
{
    // Every row is fetched, then the position is placed past the end. moveBack steps onto the last
    // visible row while keeping m_eof.
    FetchAll();
    m_block = int(m_blocks.size());
    m_row = 0;
    m_eof = true;
    m_bof = false;
    if (moveBack) {
        MoveBy(-1);
        m_eof = true;
    }
}

int TOCIDeadCursor::RecordCount()
{
    // Fetched rows plus inserts minus deletes: 100 + 2 - 1 = 101.
    return m_rowCount + m_inserted - m_deleted;
}

int TOCIDeadCursor::RecNo()
{
    // At EOF or on a forward-only cursor, the record count stands in for the row's own number.
    if (m_eof || m_unidirectional)
        return RecordCount();
    TOCIRowHeader *h = currentRow();
    return h ? h->recNo : 0;
}

int TOCIDeadCursor::CurrentStatus()
{
    TOCIRowHeader *h = currentRow();
    return h ? int(h->status) : int(rsEmpty);
}

void TOCIDeadCursor::SetRecNo(int recNo)
{
    recNo = qMax(recNo, 1);
    // With 10 rows per block, record 23 maps to block 2, row 2. A target beyond the existing
    // blocks starts at the last slot and the walk fetches onward; on an exhausted cursor such a
    // target raises 125.
    const int fetchedRows = int(m_blocks.size()) * m_rowsPerBlock;
    if (m_exhausted && recNo > fetchedRows)
        OCIDBError(125);
    int b = (recNo - 1) / m_rowsPerBlock, r = (recNo - 1) % m_rowsPerBlock;
    if (b >= m_blocks.size()) {
        b = int(m_blocks.size()) - 1;
        r = m_rowsPerBlock - 1;
    }
    // Start just before the target and walk forward until the record is reached.
    m_block = b;
    m_row = r - 1;
    if (m_row < 0) {
        --m_block;
        m_row = m_rowsPerBlock - 1;
    }
    m_eof = false;
    // The walk stops at the first visible row whose record number reaches the target, or at the
    // end.
    while (MoveBy(1) == 1) {
        TOCIRowHeader *h = currentRow();
        if (h && h->recNo >= recNo)
            break;
    }
}

// ---- Bookmarks --------------------------------------------------------------------

bool TOCIDeadCursor::BookmarkValid(const TOCIBookmark &b) const
{
    // A bookmark is valid when its block exists and its row lies inside a block. The row's status
    // is not checked.
    return b.block >= 0 && b.block < m_blocks.size() && b.row >= 0 && b.row < m_rowsPerBlock;
}

TOCIRowHeader *TOCIDeadCursor::rowAt(const TOCIBookmark &b) const
{
    return BookmarkValid(b) ? headerOf(b.block, b.row) : nullptr;
}

void TOCIDeadCursor::GotoBookmark(const TOCIBookmark &bookmark)
{
    if (!BookmarkValid(bookmark))
        OCIDBError(127);
    TOCIRowHeader *h = headerOf(bookmark.block, bookmark.row);
    // An rsNew row is followed to its pair, and the position moves to where that pair is stored.
    if (h->status == rsNew && h->pair)
        h = h->pair;
    m_block = h->block;
    m_row = h->row;
    m_eof = m_bof = false;
}

int TOCIDeadCursor::CompareBookmarks(const TOCIBookmark &a, const TOCIBookmark &b)
{
    // Ordered by block, then row: the order in which slots are stored.
    if (a.block != b.block)
        return a.block < b.block ? -1 : 1;
    if (a.row != b.row)
        return a.row < b.row ? -1 : 1;
    return 0;
}

TOCIRowHeader *TOCIDeadCursor::BeforeImageRow(TOCIRowHeader *row)
{
    // At most four links are followed, so a cycle of pairs cannot loop forever. Before-image and
    // deleted rows give their pair, rsNew follows its pair, and empty or obsolete rows give null.
    for (int guard = 0; row && guard < 4; ++guard) {
        switch (row->status) {
        case rsBeforeImage:
        case rsDeleted:
        case rsDeleteApplied:
            return row->pair;
        case rsNew:
            row = row->pair;
            continue;
        case rsEmpty:
        case rsObsolete:
            return nullptr;
        default:
            return row;
        }
    }
    return nullptr;
}

TOCIRowHeader *TOCIDeadCursor::CurrentRow(TOCIRowHeader *row)
{
    // Modified and deleted rows give their pair when they have one, else themselves. rsNew is
    // followed, empty or obsolete rows give null, and other statuses give the row itself.
    for (int guard = 0; row && guard < 4; ++guard) {
        switch (row->status) {
        case rsModified:
        case rsModifyApplied:
        case rsDeleted:
            return row->pair ? row->pair : row;
        case rsNew:
            row = row->pair;
            continue;
        case rsEmpty:
        case rsObsolete:
            return nullptr;
        default:
            return row;
        }
    }
    return nullptr;
}

// ---- Column access ----------------------------------------------------------------

bool TOCIDeadCursor::GetColumnData(int column, void *destination, int conversion, int &length,
                                   TOCIRowHeader *row)
{
    // One variable serves every block, so its buffer is pointed at the target row's block before
    // each access. If targetRow yields no row, the read returns false with length 0.
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    length = 0;
    if (!row)
        return false;
    v->UseBuffer(slice(row->block, column - 1));
    return v->GetData(row->row, destination, conversion, length);
}

bool TOCIDeadCursor::GetColumnPointer(int column, void *&pointer, int &length, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    pointer = nullptr;
    length = 0;
    if (!row)
        return false;
    v->UseBuffer(slice(row->block, column - 1));
    return v->GetDataPointer(row->row, pointer, length);
}

void TOCIDeadCursor::SetColumnData(int column, const void *source, int conversion, int length,
                                   TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    // A write needs a row and raises 126 without one, while the reads return empty results.
    if (!row)
        OCIDBError(126);
    v->UseBuffer(slice(row->block, column - 1));
    v->SetData(row->row, source, conversion, length);
}

void TOCIDeadCursor::SetColumnNull(int column, bool flag, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    if (!row)
        OCIDBError(126);
    v->UseBuffer(slice(row->block, column - 1));
    v->SetNull(row->row, flag);
}

QVariant TOCIDeadCursor::columnValue(int column, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    if (!row)
        return QVariant();
    v->UseBuffer(slice(row->block, column - 1));
    return v->value(row->row);
}

void TOCIDeadCursor::SetColumnValue(int column, const QVariant &value, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    // Unlike SetColumnData, this quietly does nothing when there is no row.
    if (!row)
        return;
    v->UseBuffer(slice(row->block, column - 1));
    v->setValue(row->row, value);
}

QString TOCIDeadCursor::columnText(int column, TOCIRowHeader *row, bool *isNull)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    if (!row) {
        if (isNull)
            *isNull = true;
        return QString();
    }
    v->UseBuffer(slice(row->block, column - 1));
    return v->text(row->row, isNull);
}

void *TOCIDeadCursor::NestedCursor(int column, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    // A non-cursor column or a missing row reads as null here, while setting one raises 108.
    if (!row || !isCursorType(v->dataType()))
        return nullptr;
    return nestedSlots(row->block, column - 1)[row->row];
}

void TOCIDeadCursor::SetNestedCursor(int column, void *cursor, TOCIRowHeader *row)
{
    TOCIVariable *v = checkedColumn(column);
    row = targetRow(row);
    if (!row || !isCursorType(v->dataType()))
        OCIDBError(108);
    nestedSlots(row->block, column - 1)[row->row] = cursor;
}

// ---- Changes ----------------------------------------------------------------------

void TOCIDeadCursor::checkChange() const
{
    // Changes are refused while ApplyUpdates runs (129) and when updates are not allowed (130).
    if (m_applying)
        OCIDBError(129);
    if (!m_updatesAllowed)
        OCIDBError(130);
}

TOCIRowHeader *TOCIDeadCursor::newSlot(TOCIRowStatus status)
{
    // The caller's position, flags and rowFilter are saved and restored around the search. The
    // guard shows only empty rows and blocks fetching, so one MoveBy(1) finds the next free slot.
    const int savedBlock = m_block, savedRow = m_row;
    const bool savedEof = m_eof, savedBof = m_bof;
    RowFilter savedFilter = std::move(rowFilter);
    rowFilter = nullptr;
    TOCIRowHeader *h = nullptr;
    {
        NavigationGuard guard(m_visible, m_noFetch, OCIStatusBit(rsEmpty));
        // The search starts at the highest block that has held a change, or at the last block once
        // the cursor is exhausted. It begins at row -1 so the first step lands on row 0. If no
        // slot is free, a new block is allocated. The new row's record number is its slot: block 2
        // row 3 with 10 rows per block gives 24.
        int start = m_highestChanged;
        if (m_exhausted)
            start = qMax(start, int(m_blocks.size()) - 1);
        // Walk from the start of that block: with only empty rows visible, one step
        // forward lands on the first free slot.
        m_block = start;
        m_row = start >= 0 ? -1 : m_rowsPerBlock - 1;
        try {
            if (MoveBy(1) == 0) {
                const int b = allocateBlock();
                m_block = b;
                m_row = 0;
            }
        } catch (...) {
            rowFilter = std::move(savedFilter);
            throw;
        }
        h = headerOf(m_block, m_row);
        *h = TOCIRowHeader{m_block, m_row, ub1(status), m_block * m_rowsPerBlock + m_row + 1,
                           nullptr, 0};
        m_highestChanged = qMax(m_highestChanged, m_block);
    }
    rowFilter = std::move(savedFilter);
    m_block = savedBlock;
    m_row = savedRow;
    m_eof = savedEof;
    m_bof = savedBof;
    return h;
}

void TOCIDeadCursor::setRowValues(TOCIRowHeader *row, const QVariantList &values, bool nullRest)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        // When nullRest is false, columns beyond the given values keep their content; when true,
        // they become null.
        if (c >= values.size() && !nullRest)
            continue;
        TOCIVariable *v = m_columns[c];
        v->UseBuffer(slice(row->block, c));
        if (c < values.size())
            v->setValue(row->row, values[c]);
        else
            v->SetNull(row->row, true);
    }
}

void TOCIDeadCursor::copyRow(TOCIRowHeader *from, TOCIRowHeader *to)
{
    for (int c = 0; c < m_columns.size(); ++c)
        m_columns[c]->CopyElement(slice(from->block, c), from->row, slice(to->block, c), to->row);
}

void TOCIDeadCursor::releaseRow(TOCIRowHeader *row)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        TOCIVariable *v = m_columns[c];
        v->UseBuffer(slice(row->block, c));
        v->SetNull(row->row, true);
    }
    // A released row has every column nulled, leaves the journal and gets an empty header with no
    // pair.
    forgetRow(row);
    row->status = rsEmpty;
    row->pair = nullptr;
    row->recNo = 0;
    row->mark = 0;
}

void TOCIDeadCursor::forgetRow(TOCIRowHeader *row)
{
    if (m_journal)
        m_journal->Remove(this, row);
}

void TOCIDeadCursor::changeStep(TOCIRowHeader *row)
{
    // Cached updates only record the row in the journal. Otherwise the change is applied at once
    // and committed; a row the server refused is rolled back by CancelUpdates before the error is
    // rethrown.
    m_pending = true;
    if (m_cachedUpdates) {
        if (m_journal)
            m_journal->Add(this, row);
        return;
    }
    try {
        ApplyUpdates(row);
    } catch (...) {
        // A row the server refused is not kept as if it were written.
        if (row->status == rsInserted || row->status == rsModified || row->status == rsDeleted)
            CancelUpdates(row);
        throw;
    }
    CommitUpdates(row);
}

TOCIRowHeader *TOCIDeadCursor::InsertRow(const QVariantList &values)
{
    checkChange();
    TOCIRowHeader *row = newSlot(rsInserted);
    try {
        // If setting the values throws, the slot is freed again before rethrowing, so m_inserted
        // counts only rows that were kept.
        setRowValues(row, values, true);
    } catch (...) {
        releaseRow(row);
        throw;
    }
    ++m_inserted;
    changeStep(row);
    return row;
}

void TOCIDeadCursor::ModifyRow(TOCIRowHeader *row, const QVariantList &values)
{
    checkChange();
    if (!row || row->status == rsEmpty || row->status == rsNew)
        OCIDBError(126);
    if (row->status == rsBeforeImage) {
        if (!row->pair)
            OCIDBError(126);
        row = row->pair;
    }
    // An inserted or modified row is edited in place. An applied modification goes back to
    // modified and its pair takes the applied values, so a later cancel returns to them. Any other
    // row gets a before-image slot holding its current values and the same record number, paired
    // both ways.
    switch (row->status) {
    case rsInserted:
    case rsModified:
        break;
    case rsModifyApplied:
        row->status = rsModified;
        if (row->pair)
            copyRow(row, row->pair);
        break;
    default: {
        TOCIRowHeader *before = newSlot(rsBeforeImage);
        copyRow(row, before);
        before->pair = row;
        before->recNo = row->recNo;
        row->pair = before;
        row->status = rsModified;
        break;
    }
    }
    setRowValues(row, values, false);
    changeStep(row);
}

void TOCIDeadCursor::DeleteRow(TOCIRowHeader *row)
{
    checkChange();
    if (!row || row->status == rsEmpty || row->status == rsNew)
        OCIDBError(126);
    // A before-image deletes its row. An inserted row is freed with no server step. Rows already
    // deleted are left alone. An obsolete row is counted and applied without a status change.
    switch (row->status) {
    case rsBeforeImage:
        if (row->pair)
            DeleteRow(row->pair);
        return;
    case rsInserted:
        releaseRow(row);
        --m_inserted;
        recomputePending();
        return;
    case rsDeleted:
    case rsDeleteApplied:
        return;
    case rsObsolete:
        ++m_deleted;
        changeStep(row);
        return;
    default:
        row->status = rsDeleted;
        ++m_deleted;
        changeStep(row);
        return;
    }
}

QList<TOCIRowHeader *> TOCIDeadCursor::scope(TOCIRowHeader *row, TOCIStatusSet statuses) const
{
    // With a row, only that row is returned, and only when its status is in the set. Without one,
    // every slot of every block is checked in storage order.
    QList<TOCIRowHeader *> rows;
    if (row) {
        if (statuses & OCIStatusBit(row->status))
            rows.append(row);
        return rows;
    }
    for (int b = 0; b < m_blocks.size(); ++b)
        for (int r = 0; r < m_rowsPerBlock; ++r) {
            TOCIRowHeader *h = headerOf(b, r);
            if (statuses & OCIStatusBit(h->status))
                rows.append(h);
        }
    return rows;
}

void TOCIDeadCursor::recomputePending()
{
    const TOCIStatusSet open =
        OCIStatusBit(rsInserted) | OCIStatusBit(rsModified) | OCIStatusBit(rsDeleted);
    m_pending = !scope(nullptr, open).isEmpty();
}

bool TOCIDeadCursor::ApplyUpdates(TOCIRowHeader *row)
{
    if (row && row->status == rsBeforeImage && row->pair)
        row = row->pair;
    const TOCIStatusSet open =
        OCIStatusBit(rsInserted) | OCIStatusBit(rsModified) | OCIStatusBit(rsDeleted);
    const QList<TOCIRowHeader *> rows = scope(row, open);
    bool aborted = false, failed = false;
    {
        // During the apply, only pending rows are visible and nothing is fetched. m_applying makes
        // change calls from the callbacks fail with 129; both are reset even when an exception
        // leaves.
        NavigationGuard guard(m_visible, m_noFetch, open);
        struct ApplyingFlag
        {
            bool &flag;
            explicit ApplyingFlag(bool &f) : flag(f) { flag = true; }
            ~ApplyingFlag() { flag = false; }
        } applyingFlag(m_applying);
        for (TOCIRowHeader *h : rows) {
            int action = uaFail;
            // Without applyCallback each row counts as applied. An exception goes to
            // applyErrorCallback, which may choose retry (loop again), raise (rethrow) or another
            // action; without that callback the exception propagates. uaFail or uaAbort stops at
            // that row.
            for (;;) {
                action = uaFail;
                try {
                    if (applyCallback)
                        applyCallback(h, action);
                    else
                        action = uaApplied;
                } catch (const std::exception &e) {
                    action = uaFail;
                    if (!applyErrorCallback)
                        throw;
                    applyErrorCallback(h, e, action);
                    if (action == uaRaise)
                        throw;
                }
                if (action != uaRetry)
                    break;
            }
            if (action == uaFail) {
                failed = true;
                break;
            }
            if (action == uaAbort) {
                aborted = true;
                break;
            }
            if (action == uaApplied) {
                if (h->status == rsInserted)
                    h->status = rsInsertApplied;
                else if (h->status == rsModified)
                    h->status = rsModifyApplied;
                else if (h->status == rsDeleted)
                    h->status = rsDeleteApplied;
            }
        }
    }
    // After a stop, the rows in scope are cancelled; a failure then raises 128, while an abort
    // returns false.
    if (failed || aborted) {
        CancelUpdates(row);
        if (failed)
            OCIDBError(128);
        return false;
    }
    recomputePending();
    return true;
}

void TOCIDeadCursor::CancelUpdates(TOCIRowHeader *row)
{
    if (row && row->status == rsBeforeImage && row->pair)
        row = row->pair;
    // Every status bit is set, so every row in scope is visited and dropped from the journal.
    const TOCIStatusSet all = 0xffff;
    const QList<TOCIRowHeader *> rows = scope(row, all);
    // The current row is captured first, so cancelling it moves the position onto its
    // before-image, which becomes the unmodified row again.
    TOCIRowHeader *current = currentRow();
    for (TOCIRowHeader *h : rows) {
        switch (h->status) {
        case rsInserted:
            releaseRow(h);
            --m_inserted;
            break;
        case rsModified:
        case rsDeleted: {
            if (h->status == rsDeleted)
                --m_deleted;
            TOCIRowHeader *before = h->pair;
            if (before) {
                before->status = rsUnmodified;
                before->pair = nullptr;
                forgetRow(before);
                if (m_cachedUpdates)
                    before->mark = 0;
                if (current == h) {
                    m_block = before->block;
                    m_row = before->row;
                }
                releaseRow(h);
            } else {
                h->status = rsUnmodified;
            }
            break;
        }
        default:
            break;
        }
        forgetRow(h);
        if (m_cachedUpdates)
            h->mark = 0;
    }
    recomputePending();
}

void TOCIDeadCursor::CommitUpdates(TOCIRowHeader *row)
{
    if (row && row->status == rsBeforeImage && row->pair)
        row = row->pair;
    const TOCIStatusSet applied = OCIStatusBit(rsInsertApplied) | OCIStatusBit(rsModifyApplied) |
                                  OCIStatusBit(rsDeleteApplied);
    for (TOCIRowHeader *h : scope(row, applied)) {
        // Applied inserts become unmodified. Applied modifications release their before-image and
        // keep the new values. Applied deletes free both the row and its pair.
        switch (h->status) {
        case rsInsertApplied:
            h->status = rsUnmodified;
            break;
        case rsModifyApplied:
            h->status = rsUnmodified;
            if (TOCIRowHeader *before = h->pair) {
                before->status = rsObsolete;
                releaseRow(before);
            }
            h->pair = nullptr;
            break;
        case rsDeleteApplied:
            if (h->pair)
                releaseRow(h->pair);
            releaseRow(h);
            break;
        default:
            break;
        }
        forgetRow(h);
        if (m_cachedUpdates)
            h->mark = 0;
    }
    recomputePending();
}

void TOCIDeadCursor::SetCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    // Cached updates cannot be switched on while any column has a handle type (123). Switching
    // them off drops this cursor's journal entries and cancels pending changes.
    if (on) {
        for (TOCIVariable *c : std::as_const(m_columns))
            if (OCIIsHandleType(c->dataType()))
                OCIDBError(123);
        m_cachedUpdates = true;
        return;
    }
    if (m_journal)
        m_journal->RemoveCursor(this);
    if (m_pending)
        CancelUpdates();
    m_cachedUpdates = false;
}

// ---- Columns from a described statement -------------------------------------------

QList<TOCIVariable *> OCIMakeColumns(TOCIStatement *statement, const TOCISelectFlags &flags,
                                     bool trimStrings, bool emptyIsNull)
{
    QList<TOCIVariable *> columns;
    // Each select item is described and turned into a define variable numbered from 1. If anything
    // throws, every variable created so far is deleted. The caller owns the returned variables.
    const int count = int(statement->ParamCount());
    try {
        for (int i = 1; i <= count; ++i) {
            TOCISelectItem item(statement, i);
            item.flags = flags;
            item.Describe();
            auto *v = new TOCIVariable(statement);
            columns.append(v);
            v->setName(item.Name());
            v->setPosition(i);
            v->setKind(odDefine);
            v->setLongStrings(flags.EnableLongString);
            v->setTrimStrings(trimStrings);
            v->setEmptyIsNull(emptyIsNull);
            v->setDataType(item.MappedType());
            v->setDataSize(item.MappedSize());
        }
    } catch (...) {
        qDeleteAll(columns);
        throw;
    }
    return columns;
}
