// Statements of the stand-in client library: prepare, bind, define, execute,
// array fetch and the piecewise protocol in both directions.
#include "convert.h"
#include "handles.h"

#include <algorithm>
#include <cstring>

using namespace vxclient;

namespace {

// Returns element index of a caller array whose elements lie skip bytes apart, computed in size_t
// so large strides do not wrap in ub4; for example skip 8 and index 3 give base plus 24. A null
// base yields nullptr, so optional indicator, length and return-code arrays can be passed straight
// through. A skip of 0 maps every index to base.
template <typename T> T *at(void *base, ub4 skip, ub4 index)
{
    return base ? reinterpret_cast<T *>(static_cast<char *>(base) + size_t(skip) * index) : nullptr;
}

// Normalises a placeholder for matching: a negative len means the text is NUL-terminated, a
// leading colon is dropped, and a name wrapped in double quotes comes back without them and with
// quoted set. Any other name is upper-cased, so ":emp_id" gives "EMP_ID" and "\"Emp\"" gives "Emp"
// with quoted true.
std::string bindName(const OraText *placeholder, sb4 len, bool &quoted)
{
    std::string n(reinterpret_cast<const char *>(placeholder),
                  len < 0 ? std::strlen(reinterpret_cast<const char *>(placeholder)) : size_t(len));
    if (!n.empty() && n[0] == ':')
        n.erase(0, 1);
    quoted = n.size() >= 2 && n.front() == '"' && n.back() == '"';
    if (quoted)
        return n.substr(1, n.size() - 2);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
    return n;
}

// Resolves the engine session behind a service context and throws ORA-03114 when the context, its
// session or the session's engine is absent, so callers inside a try block report it through
// fail().
vxsim::Session *sessionOf(SvcCtx *svc)
{
    if (!svc || !svc->session || !svc->session->engine)
        throw vxsim::oraError(3114);
    return svc->session->engine.get();
}

// Gives the statement an engine statement on the session of svc, re-preparing
// when the caller moved the statement to another service context.
void ensureEngine(Stmt *st, SvcCtx *svc)
{
    if (st->engine && st->svc == svc)
        return;
    // The old engine statement is dropped before re-preparing, so any open cursor on the previous
    // context goes with it. owner keeps a shared reference to the session's engine while this
    // statement uses it.
    st->engine.reset();
    st->svc = svc;
    st->engine = sessionOf(svc)->prepare(st->text);
    st->owner = svc->session->engine;
}

// Rebuilds the parameter descriptors from the engine's description, one per column in column
// order, which OCIParamGet later hands out by 1-based position. Earlier descriptors are discarded,
// so pointers obtained before a re-describe must not be reused.
void loadParams(Stmt *st)
{
    const auto &cols = st->engine->describe();
    st->params.clear();
    for (const auto &c : cols) {
        auto p = std::make_unique<Param>();
        p->type = OCI_DTYPE_PARAM;
        p->env = st->env;
        p->col = c;
        registerLive(p.get());
        st->params.push_back(std::move(p));
    }
    st->described = true;
}

// Input value of bind v for iteration it.
vxsim::Value inputValue(Variable *v, ub4 it, Stmt *st)
{
    // A DATA_AT_EXEC bind ignores the caller's arrays and uses the bytes gatherInput collected for
    // the current iteration, or NULL if the caller sent an indicator of -1.
    if (v->piecewise()) {
        if (v->pieceNull)
            return vxsim::Value::null();
        return valueFromBuffer(v->pieceData.data(), v->pieceData.size(), v->dty, st);
    }
    if (v->ind) {
        // Only an indicator of exactly -1 means NULL here; other values leave the value to be read
        // from the buffer.
        const sb2 ind = *at<sb2>(v->ind, v->indSkip, it);
        if (ind == -1)
            return vxsim::Value::null();
    }
    // The value stride is valueSkip when set, otherwise valueSize, so a plain array of 10-byte
    // elements puts iteration 2 at offset 20.
    char *p = at<char>(v->value, v->valueSkip ? v->valueSkip : ub4(v->valueSize), it);
    if (!p)
        return vxsim::Value::null();
    size_t len = size_t(v->valueSize);
    // An actual-length array, when given, overrides valueSize as the byte count for this
    // iteration.
    if (v->alen)
        len = *at<ub2>(v->alen, v->lenSkip, it);
    return valueFromBuffer(p, len, v->dty, st);
}

// Pushes each bind's value for one iteration into the engine, positional binds by number and the
// rest by name with their quoted flag. It runs before every execute, so values the caller changed
// between iterations are picked up.
void bindInputs(Stmt *st, ub4 it)
{
    for (Variable *v : st->binds) {
        const vxsim::Value val = inputValue(v, it, st);
        if (v->position)
            st->engine->bindByPos(int(v->position), val);
        else
            st->engine->bind(v->name, v->quoted, val);
    }
}

// Type names for a REF CURSOR meeting a scalar bind, or the other way round.
std::string typeName(const vxsim::Value &v)
{
    // Only the message text for ORA-00932 uses these names; any kind not listed, including text,
    // is reported as CHAR.
    switch (v.kind) {
    case vxsim::Value::Integer:
    case vxsim::Value::Real:
    case vxsim::Value::Decimal:
        return "NUMBER";
    case vxsim::Value::Date:
        return "DATE";
    case vxsim::Value::Bytes:
        return "BINARY";
    case vxsim::Value::Lob:
        return "LOB";
    case vxsim::Value::Cursor:
        return "REF CURSOR";
    default:
        return "CHAR";
    }
}

// Makes the caller's statement handle the opened cursor of a block: described and
// ready to fetch, as an executed query (the caller does not execute it).
void adoptCursor(Stmt *block, Stmt *target, std::shared_ptr<vxsim::Statement> cursor)
{
    // The target's own binds and defines are destroyed, because they described the statement it
    // held before and do not apply to the cursor.
    for (Variable *v : target->binds)
        destroyHandle(v);
    for (Variable *v : target->defines)
        destroyHandle(v);
    target->binds.clear();
    target->defines.clear();
    target->params.clear();
    // The target takes the cursor and the block's session reference, and is reset as an open,
    // unexhausted query with no fetch or piece state left over, so the caller's next OCIStmtFetch
    // starts at the cursor's first row.
    target->engine = std::move(cursor);
    target->owner = block->owner;
    target->svc = block->svc;
    target->text = target->engine->text();
    target->shape.kind = vxsim::StmtKind::Select;
    target->shape.binds.clear();
    target->described = false;
    target->open = true;
    target->exhausted = false;
    target->rowCount = 0;
    target->rowsFetched = 0;
    target->execIters = 0;
    target->phase = Stmt::Phase::Idle;
    target->pieceOutstanding = false;
    target->pendingActive = false;
    target->parseErrorOffset = 0;
    loadParams(target);
}

// Writes OUT bind values (RETURNING INTO, values a block assigned) back.
void writeOutputs(Stmt *st, ub4 it)
{
    // A block numbers its placeholders by distinct name, so a position names one.
    const bool block =
        st->shape.kind == vxsim::StmtKind::Begin || st->shape.kind == vxsim::StmtKind::Declare;
    for (Variable *v : st->binds) {
        // Piecewise binds are never written back. A positional bind is written only in a block and
        // only when its position is within the placeholder list; for example in a block using :a,
        // :b, :a, positions 1 and 2 name a and b, while position 3 is skipped.
        if (v->piecewise() || (v->position && (!block || v->position > st->shape.binds.size())))
            continue;
        const vxsim::BindInfo *named = v->position ? &st->shape.binds[v->position - 1] : nullptr;
        const auto out = named ? st->engine->outValue(named->name, named->quoted)
                               : st->engine->outValue(v->name, v->quoted);
        // A bind the engine assigned no value for leaves the caller's buffer, indicator and length
        // untouched.
        if (!out)
            continue;
        char *p = at<char>(v->value, v->valueSkip ? v->valueSkip : ub4(v->valueSize), it);
        sb2 *ind = at<sb2>(v->ind, v->indSkip, it);
        ub2 *alen = at<ub2>(v->alen, v->lenSkip, it);
        ub2 *rcode = at<ub2>(v->rcode, v->rcodeSkip, it);
        // A REF CURSOR bind must receive a cursor and a scalar bind must not; either mismatch
        // raises ORA-00932 naming the bind side and the value's type.
        if ((v->dty == SQLT_RSET) != (out->kind == vxsim::Value::Cursor))
            throw vxsim::oraError(932,
                                  {v->dty == SQLT_RSET ? "REF CURSOR" : "CHAR", typeName(*out)});
        if (v->dty == SQLT_RSET) {
            // For SQLT_RSET the caller's buffer holds a statement handle pointer, which must name
            // a live statement other than the executing one before the cursor is adopted into it.
            Stmt *target =
                p ? checked<Stmt>(*reinterpret_cast<void **>(p), OCI_HTYPE_STMT) : nullptr;
            if (!target || target == st)
                throw vxsim::OraError(24337, "statement handle not prepared");
            adoptCursor(st, target, out->cursor);
            if (ind)
                *ind = 0;
            if (rcode)
                *rcode = 0;
            continue;
        }
        storeValue(*out, p, v->valueSize, v->dty, ind, alen, rcode, st);
    }
}

// Delivers cell col of the current row into define v at array row r. Returns
// false when the define is dynamic and the value must travel in pieces.
bool deliverCell(Stmt *st, Variable *v, int col, ub4 r)
{
    // The cell is read before the dynamic check; for a dynamic define continueFetch reads it again
    // to build the pending value.
    const vxsim::CellView c = st->engine->cell(col);
    if (v->mode & OCI_DYNAMIC_FETCH)
        return false;
    char *p = at<char>(v->value, v->valueSkip ? v->valueSkip : ub4(v->valueSize), r);
    sb2 *ind = at<sb2>(v->ind, v->indSkip, r);
    ub2 *alen = at<ub2>(v->alen, v->lenSkip, r);
    ub2 *rcode = at<ub2>(v->rcode, v->rcodeSkip, r);
    // storeCell reports its outcome as an error code: 1406 for truncation and 1405 for a NULL.
    // Either is recorded as unreported when the define has no indicator, because the caller then
    // has no other way to learn of it.
    const ub2 code = storeCell(c, p, v->valueSize, v->dty, ind, alen, rcode, st);
    if (code == 1406) {
        st->truncated = true;
        st->truncatedUnreported = st->truncatedUnreported || !ind;
    } else if (code == 1405 && !ind) {
        st->nullUnreported = true;
    }
    return true;
}

// Fills the caller's piece buffer from the pending dynamic value.
void fillPiece(Stmt *st)
{
    // The caller's buffer capacity is read from the length it passed to OCIStmtSetPieceInfo, and
    // the same location receives the number of bytes written, so a missing length pointer delivers
    // nothing.
    PieceRequest &pr = st->piece;
    const ub4 capacity = pr.alenp ? *pr.alenp : 0;
    // 8.1.6 and later clients point indicator and return code at slot 0 of an
    // array and expect the value for row `iteration` at that offset.
    const ub4 slot = clientVersion() >= 801060000L ? pr.iteration : 0;
    sb2 *ind = pr.indp ? static_cast<sb2 *>(pr.indp) + slot : nullptr;
    ub2 *rcode = pr.rcodep ? pr.rcodep + slot : nullptr;
    // A NULL dynamic value is delivered as one piece with indicator -1, length 0 and return code
    // 1405.
    if (!st->pendingActive) {
        // NULL value.
        if (ind)
            *ind = -1;
        if (pr.alenp)
            *pr.alenp = 0;
        if (rcode)
            *rcode = 1405;
        return;
    }
    // Each call copies up to capacity bytes from where the previous piece ended; with a 10-byte
    // value and a 4-byte buffer the caller receives 4, 4 and then 2 bytes over three calls.
    const size_t left = st->pendingValue.size() - st->pendingOffset;
    const size_t n = std::min<size_t>(left, capacity);
    if (n && pr.buf)
        std::memcpy(const_cast<void *>(pr.buf), st->pendingValue.data() + st->pendingOffset, n);
    st->pendingOffset += n;
    if (pr.alenp)
        *pr.alenp = ub4(n);
    if (ind)
        *ind = 0;
    if (rcode)
        *rcode = 0;
}

// Continues delivering rows of the current fetch. Returns OCI_NEED_DATA when a
// dynamic define needs a buffer, else the fetch's final status.
sword continueFetch(Stmt *st, Error *err)
{
    // Resuming after OCI_NEED_DATA: the caller must have called OCIStmtSetPieceInfo for the
    // outstanding request, otherwise ORA-24419 is returned and the request stays outstanding.
    if (st->pieceOutstanding) {
        if (!st->piece.supplied) {
            err->set(24419,
                     "ORA-24419: piecewise operation requested but no piece information set");
            return OCI_ERROR;
        }
        fillPiece(st);
        st->pieceOutstanding = false;
        // While bytes remain, the same column is requested again as OCI_NEXT_PIECE and supplied is
        // cleared, so every piece needs a fresh OCIStmtSetPieceInfo call.
        if (st->pendingActive && st->pendingOffset < st->pendingValue.size()) {
            st->piece.piece = OCI_NEXT_PIECE;
            st->piece.supplied = false;
            st->pieceOutstanding = true;
            return OCI_NEED_DATA;
        }
        // The value is complete, so delivery moves on to the next column of the same row.
        st->pendingActive = false;
        ++st->fetchCol;
    }
    // fetchRow counts array rows of this call and fetchCol the next column of the loaded row; both
    // persist in the statement so a fetch interrupted for pieces continues exactly where it
    // stopped.
    while (st->fetchRow < st->fetchWanted) {
        if (!st->rowLoaded) {
            // Once the engine reports no more rows the statement is marked exhausted and the
            // engine is not asked again on later fetches.
            if (st->exhausted || !st->engine->fetch()) {
                st->exhausted = true;
                break;
            }
            st->rowLoaded = true;
            st->fetchCol = 0;
            ++st->rowCount;
        }
        const int ncols = st->engine->columnCount();
        for (; st->fetchCol < size_t(ncols); ++st->fetchCol) {
            // Columns without a define are skipped, and so are columns beyond the last defined
            // position.
            Variable *v = st->fetchCol < st->defines.size() ? st->defines[st->fetchCol] : nullptr;
            if (!v)
                continue;
            if (deliverCell(st, v, int(st->fetchCol), st->fetchRow))
                continue;
            // A dynamic define: ask the caller for a buffer.
            const vxsim::CellView c = st->engine->cell(int(st->fetchCol));
            // The whole dynamic value is converted to text for the define's type up front and
            // handed out in slices by fillPiece.
            st->pendingActive = c.kind != vxsim::Value::Null;
            st->pendingValue = st->pendingActive ? cellAsText(c, v->dty, st) : std::string();
            st->pendingOffset = 0;
            st->piece = PieceRequest{};
            st->piece.var = v;
            st->piece.direction = OCI_PARAM_OUT;
            st->piece.iteration = st->fetchRow;
            st->piece.piece = OCI_FIRST_PIECE;
            st->pieceOutstanding = true;
            return OCI_NEED_DATA;
        }
        st->rowLoaded = false;
        ++st->fetchRow;
        ++st->rowsFetched;
    }
    st->phase = Stmt::Phase::Idle;
    // Getting fewer rows than requested marks the end of the result set and closes the cursor;
    // asking for 5 rows with 3 left delivers 3 and returns OCI_NO_DATA.
    const bool end = st->fetchRow < st->fetchWanted;
    if (end)
        st->open = false;
    // An unreported NULL turns the call into OCI_ERROR even though the rows were delivered.
    if (st->nullUnreported) {
        err->set(1405, "ORA-01405: fetched column value is NULL");
        return OCI_ERROR;
    }
    if (st->truncated) {
        // Truncation with every affected define having an indicator is reported as ORA-24345 with
        // OCI_SUCCESS_WITH_INFO; when some define had no indicator ORA-01406 is set instead. At
        // the end of data the status stays OCI_NO_DATA with the message set.
        if (st->truncatedUnreported)
            err->set(1406, "ORA-01406: fetched column value was truncated");
        else
            err->set(24345, "ORA-24345: A Truncation or null fetch error occurred");
        if (!end)
            return OCI_SUCCESS_WITH_INFO;
    }
    return end ? OCI_NO_DATA : OCI_SUCCESS;
}

// Starts an array fetch of nrows rows, clearing the per-call row count and the truncation and NULL
// flags so they describe only this call; the cumulative rowCount is left as it is.
sword startFetch(Stmt *st, Error *err, ub4 nrows)
{
    st->phase = Stmt::Phase::Fetching;
    st->fetchWanted = nrows;
    st->fetchRow = 0;
    st->rowsFetched = 0;
    st->rowLoaded = false;
    st->pieceOutstanding = false;
    st->truncated = st->truncatedUnreported = st->nullUnreported = false;
    return continueFetch(st, err);
}

// Gathers DATA_AT_EXEC input for iteration curIter; OCI_NEED_DATA while a bind
// still waits for pieces, OCI_SUCCESS when all are complete.
sword gatherInput(Stmt *st, Error *err)
{
    // Resuming after OCI_NEED_DATA for an input bind: the piece just supplied is appended to the
    // bind's buffer, or marks it NULL when its indicator is -1.
    if (st->pieceOutstanding) {
        PieceRequest &pr = st->piece;
        if (!pr.supplied) {
            err->set(24419,
                     "ORA-24419: piecewise operation requested but no piece information set");
            return OCI_ERROR;
        }
        Variable *v = pr.var;
        const ub4 n = pr.alenp ? *pr.alenp : 0;
        const sb2 ind = pr.indp ? *static_cast<const sb2 *>(pr.indp) : 0;
        if (ind == -1)
            v->pieceNull = true;
        else if (pr.buf && n)
            v->pieceData.append(static_cast<const char *>(pr.buf), n);
        st->pieceOutstanding = false;
        // The piece code the caller sent decides continuation: OCI_FIRST_PIECE or OCI_NEXT_PIECE
        // asks for another piece, while any other code completes this bind and moves to the next.
        if (pr.setPiece == OCI_FIRST_PIECE || pr.setPiece == OCI_NEXT_PIECE) {
            pr.piece = OCI_NEXT_PIECE;
            pr.supplied = false;
            st->pieceOutstanding = true;
            return OCI_NEED_DATA;
        }
        ++st->curBind;
    }
    // Each piecewise bind's collected data is reset before its first piece is requested, so data
    // from an earlier iteration never leaks into the next.
    for (; st->curBind < st->binds.size(); ++st->curBind) {
        Variable *v = st->binds[st->curBind];
        if (!v->piecewise())
            continue;
        v->pieceData.clear();
        v->pieceNull = false;
        st->piece = PieceRequest{};
        st->piece.var = v;
        st->piece.direction = OCI_PARAM_IN;
        st->piece.iteration = st->curIter;
        st->piece.piece = OCI_FIRST_PIECE;
        st->pieceOutstanding = true;
        return OCI_NEED_DATA;
    }
    return OCI_SUCCESS;
}

sword runExecute(Stmt *st, Error *err)
{
    // A query runs once regardless of the iteration count, which instead is the number of rows to
    // fetch right after executing.
    const bool query = st->shape.kind == vxsim::StmtKind::Select;
    // A fetch interrupted for a dynamic define is resumed here when the caller re-enters through
    // OCIStmtExecute.
    if (st->phase == Stmt::Phase::Fetching)
        return continueFetch(st, err);
    // Iterations run from rowoff; for example iters 3 and rowoff 2 execute iterations 2, 3 and 4.
    // curIter and curBind survive an OCI_NEED_DATA return, so re-entry continues with the same
    // iteration and bind.
    const ub4 iterations = query ? 1 : std::max<ub4>(st->execIters, 1);
    while (st->curIter < st->execRowOff + iterations) {
        const sword g = gatherInput(st, err);
        if (g != OCI_SUCCESS)
            return g;
        bindInputs(st, st->curIter);
        st->engine->execute();
        writeOutputs(st, st->curIter);
        // DML row counts accumulate over all iterations.
        if (!query)
            st->rowCount += st->engine->rowCount();
        ++st->curIter;
        st->curBind = 0;
    }
    st->phase = Stmt::Phase::Idle;
    if (!query)
        return OCI_SUCCESS;
    st->open = true;
    st->exhausted = false;
    if (!st->described)
        loadParams(st);
    // A query executed with iters 0 is only opened and described; rows come from later
    // OCIStmtFetch calls.
    if (st->execIters == 0)
        return OCI_SUCCESS;
    return startFetch(st, err, st->execIters);
}

} // namespace

extern "C" {

sword OCIStmtPrepare(OCIStmt *stmtp, OCIError *errhp, const OraText *stmt, ub4 stmt_len, ub4, ub4)
{
    // Preparing replaces the statement text and drops the engine statement, descriptors and every
    // bind and define, so the caller must bind and define again after each prepare. The two
    // trailing arguments are ignored.
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err || !stmt)
        return OCI_INVALID_HANDLE;
    st->text.assign(reinterpret_cast<const char *>(stmt), stmt_len);
    // The statement's kind and placeholder list are derived from the text alone here;
    // OCIBindByName checks names against that list.
    st->shape = vxsim::inspectStatement(st->text);
    st->engine.reset();
    // Clearing svc forces ensureEngine to prepare the new text on the next execute.
    st->svc = nullptr;
    st->params.clear();
    st->described = st->open = st->exhausted = false;
    st->rowCount = 0;
    st->phase = Stmt::Phase::Idle;
    st->parseErrorOffset = 0;
    for (Variable *v : st->binds)
        destroyHandle(v);
    for (Variable *v : st->defines)
        destroyHandle(v);
    st->binds.clear();
    st->defines.clear();
    err->clear();
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx *svchp, OCIStmt *stmtp, OCIError *errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot *, OCISnapshot *, ub4 mode)
{
    SvcCtx *svc = checked<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!svc || !st || !err)
        return OCI_INVALID_HANDLE;
    try {
        // A call is a resumption only when a piece request is outstanding in the input or fetch
        // phase; then the iteration count, row offset and mode of the original call stay in force
        // and the arguments passed now are not applied.
        const bool resuming = st->pieceOutstanding && (st->phase == Stmt::Phase::ExecInput ||
                                                       st->phase == Stmt::Phase::Fetching);
        if (!resuming) {
            err->clear();
            st->parseErrorOffset = 0;
            ensureEngine(st, svc);
            // With OCI_DESCRIBE_ONLY the statement is described but neither executed nor opened.
            if (mode & OCI_DESCRIBE_ONLY) {
                loadParams(st);
                return OCI_SUCCESS;
            }
            // Only non-queries reject zero iterations; a query with zero iterations is opened
            // without fetching.
            if (st->shape.kind != vxsim::StmtKind::Select && iters == 0) {
                err->set(24333, "ORA-24333: zero iteration count");
                return OCI_ERROR;
            }
            // Re-executing a statement whose cursor is still open cancels that cursor first.
            if (st->open)
                st->engine->cancel();
            st->open = st->exhausted = false;
            st->rowCount = 0;
            st->rowsFetched = 0;
            st->execIters = iters;
            st->execRowOff = rowoff;
            st->execMode = mode;
            st->curIter = rowoff;
            st->curBind = 0;
            st->phase = Stmt::Phase::ExecInput;
        }
        sword rc = runExecute(st, err);
        // The commit happens only on plain OCI_SUCCESS, so a call ending in OCI_NEED_DATA commits
        // only on the later call that finishes it.
        if (rc == OCI_SUCCESS && (mode & OCI_COMMIT_ON_SUCCESS))
            sessionOf(svc)->commit();
        // ORA-01403 is attached to OCI_NO_DATA only when an executing query fetched rows, found
        // none at all and OCI_EXACT_FETCH was not requested.
        if (rc == OCI_NO_DATA && st->shape.kind == vxsim::StmtKind::Select && st->rowCount == 0 &&
            st->execIters > 0 && !(mode & OCI_EXACT_FETCH)) {
            err->set(1403, "ORA-01403: no data found");
        }
        return rc;
    } catch (const vxsim::OraError &e) {
        // Any engine error abandons the execution state and outstanding piece, so the caller must
        // execute again from the start; the parse error offset is kept for later queries.
        st->phase = Stmt::Phase::Idle;
        st->pieceOutstanding = false;
        st->parseErrorOffset = e.parseOffset;
        return fail(err, e);
    }
}

sword OCIStmtFetch(OCIStmt *stmtp, OCIError *errhp, ub4 nrows, ub2 orientation, ub4)
{
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err)
        return OCI_INVALID_HANDLE;
    try {
        // An outstanding dynamic-define piece is continued here, and the arguments of this call
        // are not used.
        if (st->pieceOutstanding && st->phase == Stmt::Phase::Fetching)
            return continueFetch(st, err);
        err->clear();
        // A row count of zero cancels the cursor and closes the statement instead of fetching.
        if (nrows == 0) {
            if (st->engine)
                st->engine->cancel();
            st->open = false;
            st->phase = Stmt::Phase::Idle;
            return OCI_SUCCESS;
        }
        // Only forward fetching is accepted; 0 is treated the same as OCI_FETCH_NEXT.
        if (orientation != OCI_FETCH_NEXT && orientation != 0) {
            err->set(24391, "ORA-24391: invalid fetch operation");
            return OCI_ERROR;
        }
        if (!st->open || !st->engine) {
            err->set(1002, "ORA-01002: fetch out of sequence");
            return OCI_ERROR;
        }
        return startFetch(st, err, nrows);
    } catch (const vxsim::OraError &e) {
        st->phase = Stmt::Phase::Idle;
        st->pieceOutstanding = false;
        return fail(err, e);
    }
}

// Describes the outstanding piece request: the handle and type of the waiting bind or define, the
// direction, the iteration and the piece code. The index is always reported as 0, and every output
// pointer is optional.
sword OCIStmtGetPieceInfo(OCIStmt *stmtp, OCIError *errhp, dvoid **hndlpp, ub4 *typep, ub1 *in_outp,
                          ub4 *iterp, ub4 *idxp, ub1 *piecep)
{
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err)
        return OCI_INVALID_HANDLE;
    if (!st->pieceOutstanding) {
        err->set(24419, "ORA-24419: piecewise operation requested but no piece information set");
        return OCI_ERROR;
    }
    const PieceRequest &pr = st->piece;
    if (hndlpp)
        *hndlpp = static_cast<Handle *>(pr.var);
    if (typep)
        *typep = pr.var->type;
    if (in_outp)
        *in_outp = pr.direction;
    if (iterp)
        *iterp = pr.iteration;
    if (idxp)
        *idxp = 0;
    if (piecep)
        *piecep = pr.piece;
    return OCI_SUCCESS;
}

// Records the caller's buffer for the outstanding request; the handle must be the very bind or
// define that request names. The buffer is not read here but only when execute or fetch resumes,
// so it must stay valid until then.
sword OCIStmtSetPieceInfo(dvoid *hndlp, ub4 type, OCIError *errhp, const dvoid *bufp, ub4 *alenp,
                          ub1 piece, const dvoid *indp, ub2 *rcodep)
{
    Error *err = errorOf(errhp);
    Variable *v = checked<Variable>(hndlp, type);
    if (!err || !v || (type != OCI_HTYPE_BIND && type != OCI_HTYPE_DEFINE))
        return OCI_INVALID_HANDLE;
    Stmt *st = v->stmt;
    if (!st || !st->pieceOutstanding || st->piece.var != v) {
        err->set(24419, "ORA-24419: piecewise operation requested but no piece information set");
        return OCI_ERROR;
    }
    PieceRequest &pr = st->piece;
    pr.buf = bufp;
    pr.alenp = alenp;
    pr.setPiece = piece;
    pr.indp = const_cast<void *>(indp);
    pr.rcodep = rcodep;
    pr.supplied = true;
    return OCI_SUCCESS;
}

sword OCIParamGet(const dvoid *hndlp, ub4 htype, OCIError *errhp, dvoid **parmdpp, ub4 pos)
{
    Error *err = errorOf(errhp);
    // Only statement handles yield parameters, and only after the statement was described by
    // execute.
    Stmt *st = htype == OCI_HTYPE_STMT ? checked<Stmt>(hndlp, OCI_HTYPE_STMT) : nullptr;
    if (!err || !st || !parmdpp)
        return OCI_INVALID_HANDLE;
    // Positions are 1-based and limited to the described column count.
    if (pos < 1 || pos > st->params.size()) {
        err->set(24334, "ORA-24334: no descriptor for this position");
        return OCI_ERROR;
    }
    *parmdpp = static_cast<Handle *>(st->params[pos - 1].get());
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt *stmtp, OCIDefine **defnp, OCIError *errhp, ub4 position,
                     dvoid *valuep, sb4 value_sz, ub2 dty, dvoid *indp, ub2 *rlenp, ub2 *rcodep,
                     ub4 mode)
{
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err || !defnp)
        return OCI_INVALID_HANDLE;
    if (position == 0) {
        err->set(24337, "ORA-24337: statement handle not prepared");
        return OCI_ERROR;
    }
    if (!isSupportedType(dty)) {
        err->set(3115, "ORA-03115: unsupported network datatype or representation");
        return OCI_ERROR;
    }
    // The define list grows to the highest position defined, leaving empty slots for undefined
    // columns, and defining a position again reuses its handle.
    if (st->defines.size() < position)
        st->defines.resize(position, nullptr);
    Variable *&v = st->defines[position - 1];
    if (!v)
        v = makeHandle<Variable>(st->env, OCI_HTYPE_DEFINE);
    v->stmt = st;
    v->position = position;
    v->value = valuep;
    v->valueSize = value_sz;
    v->dty = dty;
    v->ind = indp;
    v->alen = rlenp;
    v->rcode = rcodep;
    v->mode = mode;
    // Redefining a column resets the value stride to the element size, so OCIDefineArrayOfStruct
    // must be called after OCIDefineByPos.
    v->valueSkip = 0;
    *defnp = reinterpret_cast<OCIDefine *>(static_cast<Handle *>(v));
    return OCI_SUCCESS;
}

// Sets per-row byte strides for the value, indicator, length and return-code arrays; for example
// rows of a 32-byte struct take 32 for each array that lives inside the struct.
sword OCIDefineArrayOfStruct(OCIDefine *defnp, OCIError *errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                             ub4 rcskip)
{
    Variable *v = checked<Variable>(defnp, OCI_HTYPE_DEFINE);
    if (!v || !errorOf(errhp))
        return OCI_INVALID_HANDLE;
    v->valueSkip = pvskip;
    v->indSkip = indskip;
    v->lenSkip = rlskip;
    v->rcodeSkip = rcskip;
    return OCI_SUCCESS;
}

static sword bindCommon(Stmt *st, Error *err, OCIBind **bindp, const std::string &name, bool quoted,
                        ub4 position, dvoid *valuep, sb4 value_sz, ub2 dty, dvoid *indp, ub2 *alenp,
                        ub2 *rcodep, ub4 maxarr_len, ub4 *curelep, ub4 mode)
{
    if (!isSupportedType(dty)) {
        err->set(3115, "ORA-03115: unsupported network datatype or representation");
        return OCI_ERROR;
    }
    Variable *v = nullptr;
    // An existing bind with the same position, or for name binds the same normalised name and
    // quoted flag, is reused so rebinding replaces its buffers instead of adding a duplicate; if
    // several match, the last one wins.
    for (Variable *b : st->binds)
        if ((position && b->position == position) ||
            (!position && !b->position && b->quoted == quoted && b->name == name))
            v = b;
    if (!v) {
        v = makeHandle<Variable>(st->env, OCI_HTYPE_BIND);
        st->binds.push_back(v);
    }
    v->stmt = st;
    v->name = name;
    v->quoted = quoted;
    v->position = position;
    v->value = valuep;
    v->valueSize = value_sz;
    v->dty = dty;
    v->ind = indp;
    v->alen = alenp;
    v->rcode = rcodep;
    v->maxArr = maxarr_len;
    v->curele = curelep;
    v->mode = mode;
    *bindp = reinterpret_cast<OCIBind *>(static_cast<Handle *>(v));
    return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt *stmtp, OCIBind **bindp, OCIError *errhp, const OraText *placeholder,
                    sb4 placeh_len, dvoid *valuep, sb4 value_sz, ub2 dty, dvoid *indp, ub2 *alenp,
                    ub2 *rcodep, ub4 maxarr_len, ub4 *curelep, ub4 mode)
{
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err || !bindp || !placeholder)
        return OCI_INVALID_HANDLE;
    bool quoted = false;
    const std::string name = bindName(placeholder, placeh_len, quoted);
    // Unquoted names match case-insensitively; quoted ones exactly.
    bool known = false;
    // For example ":emp_id" becomes "EMP_ID" and matches a placeholder written Emp_Id, while a
    // quoted placeholder matches only a placeholder spelled exactly the same.
    for (const auto &b : st->shape.binds) {
        std::string candidate = b.name;
        if (!quoted)
            std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                           [](unsigned char c) { return std::toupper(c); });
        known = known || candidate == name;
    }
    if (!known) {
        err->set(1036, "ORA-01036: illegal variable name/number");
        return OCI_ERROR;
    }
    return bindCommon(st, err, bindp, name, quoted, 0, valuep, value_sz, dty, indp, alenp, rcodep,
                      maxarr_len, curelep, mode);
}

sword OCIBindByPos(OCIStmt *stmtp, OCIBind **bindp, OCIError *errhp, ub4 position, dvoid *valuep,
                   sb4 value_sz, ub2 dty, dvoid *indp, ub2 *alenp, ub2 *rcodep, ub4 maxarr_len,
                   ub4 *curelep, ub4 mode)
{
    Stmt *st = checked<Stmt>(stmtp, OCI_HTYPE_STMT);
    Error *err = errorOf(errhp);
    if (!st || !err || !bindp)
        return OCI_INVALID_HANDLE;
    // Positions are 1-based; any nonzero position is accepted here without checking it against the
    // statement's placeholders.
    if (position == 0) {
        err->set(1036, "ORA-01036: illegal variable name/number");
        return OCI_ERROR;
    }
    return bindCommon(st, err, bindp, std::string(), false, position, valuep, value_sz, dty, indp,
                      alenp, rcodep, maxarr_len, curelep, mode);
}

} // extern "C"
