/*
 * Parses the physical-attribute and partition clauses of DDL text into PhysicalAttributes and
 * writes them into the vx_table, vx_index, vx_partition, vx_part_key and vx_part_index catalog
 * tables through SQLite. PhysicalParser tokenizes a clause once and walks it with peek/next,
 * throwing ORA errors on malformed input: parse reads a whole attribute text, and parseAlter reads
 * one partition maintenance clause. storePhysical and storeIndexPartitions record a new table's or
 * index's attributes and first partitions, and alterTablePartitions changes an existing table's
 * partitions, copying ADD and SPLIT into its local indexes. Each partition takes its own number
 * from the vx_config counter and inherits every unset attribute from its owner row.
 */
#include "catalog/storage.h"

#include "catalog/catalog.h"
#include "syntax/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vxsim {

namespace {

using sql::Tok;
using sql::Token;

// A partition maintenance clause as parsed.
struct PartitionAlter
{
    // alterTablePartitions matches the first token's text against these upper-case verbs; any
    // other verb is rejected there.
    std::string action; // ADD SPLIT RENAME MOVE MODIFY DROP TRUNCATE
    std::string target; // the partition named after the verb (not for ADD)
    // newName is for RENAME, at is SPLIT's bound text without its parentheses, and tablespace and
    // attributes are for MOVE and MODIFY.
    std::string newName, at, tablespace, attributes;
    // Copied from m_a.partitions once partitionList has filled it.
    std::vector<PhysicalAttributes::Partition> parts; // ADD: one; SPLIT: two
};

// Keeps the source text next to its tokens so textOf can cut the original spelling out by token
// offsets. m_a gathers every result, so each instance serves a single parse or parseAlter call.
class PhysicalParser
{
public:
    // Expects "<verb> PARTITION ...". For ADD, partitionList starts at the PARTITION keyword
    // itself, with no opening parenthesis, and stops at the end of the text.
    PartitionAlter parseAlter()
    {
        PartitionAlter r;
        r.action = next().text;
        if (!peek().kw("PARTITION"))
            throw oraError(905);
        if (r.action == "ADD") {
            partitionList();
            // ADD must name exactly one partition, and it must have a VALUES bound. For example,
            // "ADD PARTITION p5 VALUES LESS THAN (500)" gives one part whose highValue is "500".
            if (m_a.partitions.size() != 1 || m_a.partitions[0].highValue.empty())
                throw oraError(906);
            r.parts = m_a.partitions;
            return r;
        }
        // Skips PARTITION. The next token is the target name, whatever its type.
        next();
        r.target = next().text;
        if (r.action == "RENAME") {
            if (!next().kw("TO"))
                throw oraError(905);
            r.newName = next().text;
        } else if (r.action == "SPLIT") {
            // Expects "AT (bound) INTO (PARTITION a, PARTITION b)". For "SPLIT PARTITION p2 AT
            // (150) INTO (...)", at becomes "150" and m_pos jumps past the closing parenthesis.
            if (!next().kw("AT") || !peek().is("("))
                throw oraError(905);
            const size_t end = matchingParen();
            r.at = textOf(m_pos + 1, end - 1);
            m_pos = end;
            if (!next().kw("INTO") || !next().is("("))
                throw oraError(905);
            partitionList();
            if (m_a.partitions.size() != 2)
                throw oraError(905);
            r.parts = m_a.partitions;
        } else {
            // For every other verb, the rest of the clause is kept as attribute text for
            // parsePhysical. A TABLESPACE name found anywhere is also lifted out, though its words
            // stay in that text.
            const size_t from = m_pos;
            while (!atEnd()) {
                // TABLESPACE counts only when another token follows it, and that token's text
                // becomes the name.
                if (peek().kw("TABLESPACE") && m_pos + 1 < m_toks.size()) {
                    next();
                    r.tablespace = next().text;
                    continue;
                }
                next();
            }
            r.attributes = textOf(from, m_pos);
        }
        return r;
    }

    // The text is tokenized once, here. Every later step indexes into m_toks.
    explicit PhysicalParser(const std::string &text) : m_text(text), m_toks(sql::tokenize(text)) {}

    // Scans every token. Non-identifiers and unknown words are skipped, so unrecognised options
    // pass without error. The leading word is compared by exact text with upper-case names, while
    // following words are tested with kw.
    PhysicalAttributes parse()
    {
        while (!atEnd()) {
            const Token &t = next();
            if (t.type != Tok::Ident)
                continue;
            const std::string &w = t.text;
            // Accepted ranges are PCTFREE 0–99, PCTUSED 1–99, and INITRANS and MAXTRANS 1–255. A
            // value out of range or not a plain integer throws the code passed in.
            if (w == "PCTFREE")
                setPercent(m_a.pctFree, 2211, 0, 99);
            else if (w == "PCTUSED")
                setPercent(m_a.pctUsed, 2211, 1, 99);
            else if (w == "INITRANS")
                setPercent(m_a.iniTrans, 2207, 1, 255);
            else if (w == "MAXTRANS")
                setPercent(m_a.maxTrans, 2209, 1, 255);
            else if (w == "STORAGE")
                storage();
            else if (w == "LOGGING")
                m_a.logging = "YES";
            else if (w == "NOLOGGING")
                m_a.logging = "NO";
            else if (w == "CACHE")
                m_a.cache = true;
            else if (w == "NOCACHE")
                m_a.cache = false;
            else if (w == "PARTITION" && peek().kw("BY"))
                partitionClause();
            else if (w == "GLOBAL" && peek().kw("PARTITION"))
                m_a.locality = "GLOBAL";
            else if (w == "LOCAL") {
                // LOCAL may be followed by a parenthesised list of named index partitions.
                m_a.locality = "LOCAL";
                if (peek().is("(")) {
                    next();
                    partitionList();
                }
            } else if (w == "ORGANIZATION" && peek().kw("INDEX"))
                m_a.organizationIndex = true;
            else if (w == "COMPUTE" && peek().kw("STATISTICS"))
                m_a.compute = true;
            else if (w == "ON" && peek().kw("COMMIT")) {
                // Consumes COMMIT. The PRESERVE or DELETE word, and ROWS, are left for the main
                // loop to skip as unknown words.
                next();
                if (peek().kw("PRESERVE"))
                    m_a.duration = "SYS$SESSION";
                else if (peek().kw("DELETE"))
                    m_a.duration = "SYS$TRANSACTION";
            }
        }
        // Checked only when both were given. For example, PCTFREE 40 with PCTUSED 70 sums to 110
        // and throws.
        if (m_a.pctFree && m_a.pctUsed && *m_a.pctFree + *m_a.pctUsed > 100)
            throw oraError(2211);
        return m_a;
    }

private:
    std::string m_text;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    PhysicalAttributes m_a;

    // The tokenizer's End token also counts as the end.
    bool atEnd() const { return m_pos >= m_toks.size() || m_toks[m_pos].type == Tok::End; }
    const Token &peek() const
    {
        // Past the last token, peek returns a static default Token, so callers can test it without
        // bounds checks. next never moves m_pos beyond the token count.
        static const Token end;
        return m_pos < m_toks.size() ? m_toks[m_pos] : end;
    }
    const Token &next()
    {
        const Token &t = peek();
        if (m_pos < m_toks.size())
            ++m_pos;
        return t;
    }

    // Accepts only a plain digit string of at most 15 digits, which keeps stoll within range. A
    // Number token such as "1.5" is consumed and still gives nullopt. A token that is not a Number
    // is left in place.
    std::optional<int64_t> number()
    {
        if (peek().type != Tok::Number)
            return std::nullopt;
        const std::string text = next().text;
        if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 15)
            return std::nullopt;
        return std::stoll(text);
    }

    // Despite its name, this validates any integer option against [lo, hi], INITRANS and MAXTRANS
    // included.
    void setPercent(std::optional<int64_t> &slot, int code, int64_t lo, int64_t hi)
    {
        const std::optional<int64_t> v = number();
        if (!v || *v < lo || *v > hi)
            throw oraError(code);
        slot = *v;
    }

    // A size in bytes, with an optional K / M / G suffix.
    int64_t size(int code)
    {
        // The suffix may sit in the number's own token ("64K", uppercased here) or be the next
        // identifier, which must be exactly K, M or G. For example, "64K" gives 64 * 1024 = 65536,
        // while "10X" or a missing number throws the given code.
        std::optional<int64_t> v;
        std::string suffix;
        if (peek().type == Tok::Number) {
            const std::string text = next().text;
            size_t digits = 0;
            while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
                ++digits;
            if (digits == 0 || digits > 15)
                throw oraError(code);
            v = std::stoll(text.substr(0, digits));
            suffix = sql::upperAscii(text.substr(digits));
            if (suffix.empty() && peek().type == Tok::Ident &&
                (peek().text == "K" || peek().text == "M" || peek().text == "G"))
                suffix = next().text;
        }
        if (!v)
            throw oraError(code);
        if (suffix == "K")
            return *v * 1024;
        if (suffix == "M")
            return *v * 1024 * 1024;
        if (suffix == "G")
            return *v * 1024 * 1024 * 1024;
        if (!suffix.empty())
            throw oraError(code);
        return *v;
    }

    // Setting the same STORAGE option twice throws 2217.
    void once(std::optional<int64_t> &slot, int64_t v)
    {
        if (slot)
            throw oraError(2217);
        slot = v;
    }

    // Source text of the tokens [from, to).
    std::string textOf(size_t from, size_t to) const
    {
        // The slice runs from the first token's offset to the end of the last token, keeping the
        // original spacing and case. An empty or out-of-range span gives "".
        if (from >= to || to > m_toks.size())
            return {};
        const size_t a = size_t(m_toks[from].offset);
        const size_t b = size_t(m_toks[to - 1].offset + m_toks[to - 1].length);
        return m_text.substr(a, b - a);
    }

    // Index one past the ")" matching the "(" at m_pos.
    size_t matchingParen() const
    {
        // Counts nesting from the "(" at m_pos. For the tokens "( 1 , ( 2 ) )" starting at 0 it
        // returns 7. An unbalanced list throws 907.
        int depth = 0;
        for (size_t i = m_pos; i < m_toks.size(); ++i) {
            if (m_toks[i].is("("))
                ++depth;
            else if (m_toks[i].is(")") && --depth == 0)
                return i + 1;
        }
        throw oraError(907);
    }

    void partitionClause()
    {
        // Called after PARTITION, with BY next. The key columns are the identifiers inside the
        // parentheses, and the commas between them are skipped.
        next(); // BY
        const Token &type = next();
        if (!(type.kw("RANGE") || type.kw("LIST") || type.kw("HASH")))
            throw oraError(906);
        m_a.partitioning = type.text;
        if (!peek().is("("))
            throw oraError(906);
        next();
        while (!atEnd() && !peek().is(")")) {
            const Token &k = next();
            if (k.type == Tok::Ident || k.type == Tok::QuotedIdent)
                m_a.partitionKeys.push_back(k.text);
        }
        // Consumes the ")" that closes the key list.
        next();
        // For HASH with PARTITIONS n, the names SYS_P1..SYS_Pn are generated without bounds. For
        // example, PARTITIONS 3 gives SYS_P1, SYS_P2 and SYS_P3, and no list is read.
        if (m_a.partitioning == "HASH" && peek().kw("PARTITIONS")) {
            next();
            const auto n = number();
            if (!n || *n < 1 || *n > 65535)
                throw oraError(905);
            for (int64_t i = 1; i <= *n; ++i)
                m_a.partitions.push_back({"SYS_P" + std::to_string(i), {}, {}, {}});
            return;
        }
        if (!peek().is("("))
            throw oraError(906);
        next();
        partitionList();
    }

    // PARTITION name [VALUES [LESS THAN] (...)] [attributes], ... ) after the "(".
    void partitionList()
    {
        // Each entry ends at a top-level "," or ")". depth follows parentheses inside attributes
        // such as STORAGE (...), so commas within them do not end the entry. A closing ")" is
        // consumed if present, and a missing one is not an error.
        while (!atEnd() && !peek().is(")")) {
            if (!peek().kw("PARTITION"))
                throw oraError(905);
            next();
            PhysicalAttributes::Partition p;
            p.name = next().text;
            if (peek().kw("VALUES")) {
                next();
                if (peek().kw("LESS")) {
                    next();
                    if (!peek().kw("THAN"))
                        throw oraError(905);
                    next();
                }
                if (!peek().is("("))
                    throw oraError(906);
                const size_t end = matchingParen();
                // highValue is the text inside the parentheses. For example, "VALUES LESS THAN
                // (100, MAXVALUE)" gives "100, MAXVALUE", and LIST values are kept the same way.
                p.highValue = textOf(m_pos + 1, end - 1);
                m_pos = end;
            }
            const size_t from = m_pos;
            int depth = 0;
            while (!atEnd() && !(depth == 0 && (peek().is(",") || peek().is(")")))) {
                if (peek().is("("))
                    ++depth;
                else if (peek().is(")"))
                    --depth;
                // A top-level TABLESPACE name goes into p.tablespace, but its words also remain in
                // p.attributes.
                if (depth == 0 && peek().kw("TABLESPACE") && m_pos + 1 < m_toks.size()) {
                    next();
                    p.tablespace = next().text;
                    continue;
                }
                next();
            }
            p.attributes = textOf(from, m_pos);
            m_a.partitions.push_back(std::move(p));
            if (peek().is(","))
                next();
        }
        if (peek().is(")"))
            next();
    }

    // Expects "( option ... )". Any word not listed below, including a non-identifier, throws
    // 2143. If the text ends before the ")", 907 is thrown.
    void storage()
    {
        if (!peek().is("("))
            throw oraError(906);
        next();
        while (!atEnd() && !peek().is(")")) {
            const Token &t = next();
            const std::string w = t.type == Tok::Ident ? t.text : std::string();
            if (w == "INITIAL") {
                once(m_a.initial, size(2143));
            } else if (w == "NEXT") {
                once(m_a.next, size(2143));
            } else if (w == "MINEXTENTS") {
                const auto v = number();
                if (!v || *v < 1)
                    throw oraError(2143);
                once(m_a.minExtents, *v);
            } else if (w == "MAXEXTENTS") {
                if (peek().kw("UNLIMITED")) {
                    next();
                    // UNLIMITED is stored as the same value as the largest accepted number, so the
                    // two cannot be told apart afterwards.
                    once(m_a.maxExtents, 2147483645);
                } else {
                    const auto v = number();
                    if (!v || *v < 1 || *v > 2147483645)
                        throw oraError(2226, {"2147483645"});
                    once(m_a.maxExtents, *v);
                }
            } else if (w == "PCTINCREASE") {
                const auto v = number();
                if (!v)
                    throw oraError(2222);
                once(m_a.pctIncrease, *v);
            } else if (w == "FREELISTS") {
                const auto v = number();
                if (!v || *v < 1)
                    throw oraError(2143);
                once(m_a.freelists, *v);
            } else if (w == "FREELIST" && peek().kw("GROUPS")) {
                next();
                const auto v = number();
                if (!v || *v < 1)
                    throw oraError(2143);
                once(m_a.freelistGroups, *v);
            } else if (w == "BUFFER_POOL") {
                const Token &p = next();
                if (!(p.kw("KEEP") || p.kw("RECYCLE") || p.kw("DEFAULT")))
                    throw oraError(2143);
                m_a.bufferPool = p.text;
            } else if (w == "OPTIMAL") {
                // OPTIMAL is validated and then discarded. Nothing of it is stored.
                if (peek().kw("NULL"))
                    next();
                else
                    size(2143);
            } else {
                throw oraError(2143);
            }
        }
        if (!peek().is(")"))
            throw oraError(907);
        next();
    }
};

// One partition of a table or index; what it does not set comes from its owner.
void insertPartition(sqlite3 *db, int64_t objectId, bool isIndex, int64_t position,
                     const std::string &name, const std::string &highValue,
                     const std::string &tablespace, const PhysicalAttributes &pa)
{
    // A partition is an object of its own, numbered from the same counter.
    int64_t partId = 0;
    {
        // Bumps the shared object_id counter and reads the new value from RETURNING. If the config
        // row is missing, no row comes back and ORA-600 is thrown.
        Stmt next(db,
                  "UPDATE vx_config SET value = CAST(value AS INTEGER) + 1 WHERE name='object_id' "
                  "RETURNING value");
        if (!next.step())
            throw OraError(600, "internal error code, arguments: [catalog counter object_id]");
        partId = next.i64(0);
        next.run();
    }
    // INSERT ... SELECT reads the owner row t, and coalesce lets each non-null parameter override
    // the owner's column. Index partitions get a NULL pct_used. If no owner row matches, the
    // SELECT yields nothing and no partition is inserted.
    Stmt ins(
        db,
        std::string(
            "INSERT INTO vx_partition(object_id, position, name, high_value, tablespace, pct_free, "
            "pct_used, ini_trans, max_trans, initial_extent, next_extent, min_extents, "
            "max_extents, "
            "pct_increase, freelists, freelist_groups, logging, buffer_pool, part_id) SELECT ?1, "
            "?2, "
            "?3, ?4, coalesce(?5, t.tablespace), coalesce(?6, t.pct_free), ") +
            (isIndex ? "NULL" : "coalesce(?7, t.pct_used)") +
            ", coalesce(?8, t.ini_trans), coalesce(?9, t.max_trans), coalesce(?10, "
            "t.initial_extent), "
            "coalesce(?11, t.next_extent), coalesce(?12, t.min_extents), coalesce(?13, "
            "t.max_extents), "
            "coalesce(?14, t.pct_increase), coalesce(?15, t.freelists), coalesce(?16, "
            "t.freelist_groups), "
            "coalesce(?17, t.logging), coalesce(?18, t.buffer_pool), ?19 FROM " +
            (isIndex ? "vx_index" : "vx_table") + " t WHERE t.object_id = ?1");
    ins.bind(1, objectId).bind(2, position).bind(3, name);
    // An empty bound is stored as NULL. An empty tablespace binds NULL, so the partition inherits
    // the owner's tablespace.
    if (highValue.empty())
        ins.bindNull(4);
    else
        ins.bind(4, highValue);
    if (tablespace.empty())
        ins.bindNull(5);
    else
        ins.bind(5, tablespace);
    // Parameters ?6–?16 are bound in this list's order, which must match the column order of the
    // INSERT, from pctFree to freelistGroups. An unset value binds NULL and so inherits.
    int at = 6;
    for (const std::optional<int64_t> *v :
         {&pa.pctFree, &pa.pctUsed, &pa.iniTrans, &pa.maxTrans, &pa.initial, &pa.next,
          &pa.minExtents, &pa.maxExtents, &pa.pctIncrease, &pa.freelists, &pa.freelistGroups}) {
        if (*v)
            ins.bind(at, **v);
        else
            ins.bindNull(at);
        ++at;
    }
    // Only logging and buffer_pool carry text down to a partition. cache and duration are never
    // stored per partition.
    if (pa.logging)
        ins.bind(17, *pa.logging);
    else
        ins.bindNull(17);
    if (pa.bufferPool)
        ins.bind(18, *pa.bufferPool);
    else
        ins.bindNull(18);
    ins.bind(19, partId);
    ins.run();
}

// "col = value, ..." of the attributes given, the ones every segment has; an empty text
// when none was given.
std::string segmentSets(const PhysicalAttributes &a, bool withPctUsed)
{
    // Only attributes that were given appear. Numbers are written as decimal literals and text
    // through sqlQuote. For example, pctFree 10 with initial 65536 gives "pct_free = 10,
    // initial_extent = 65536".
    std::string sets;
    auto num = [&](const char *col, const std::optional<int64_t> &v) {
        if (v)
            sets += std::string(sets.empty() ? "" : ", ") + col + " = " + std::to_string(*v);
    };
    num("pct_free", a.pctFree);
    // Callers pass false for indexes, so pct_used is left out of their SET lists.
    if (withPctUsed)
        num("pct_used", a.pctUsed);
    num("ini_trans", a.iniTrans);
    num("max_trans", a.maxTrans);
    num("initial_extent", a.initial);
    num("next_extent", a.next);
    num("min_extents", a.minExtents);
    num("max_extents", a.maxExtents);
    num("pct_increase", a.pctIncrease);
    num("freelists", a.freelists);
    num("freelist_groups", a.freelistGroups);
    for (const auto &[col, v] : {std::pair{"buffer_pool", &a.bufferPool}, {"logging", &a.logging}})
        if (*v)
            sets += std::string(sets.empty() ? "" : ", ") + col + " = " + sqlQuote(**v);
    return sets;
}

// The physical attributes given, on one partition row.
void storePartitionPhysical(sqlite3 *db, int64_t objectId, int64_t position,
                            const std::string &tablespace, const PhysicalAttributes &a)
{
    // Updates only the columns given on the one partition row. If nothing was given, no statement
    // runs.
    std::string sets = segmentSets(a, true);
    if (!tablespace.empty())
        sets += std::string(sets.empty() ? "" : ", ") + "tablespace = " + sqlQuote(tablespace);
    if (sets.empty())
        return;
    Stmt st(db, "UPDATE vx_partition SET " + sets + " WHERE object_id = ?1 AND position = ?2");
    st.bind(1, objectId).bind(2, position);
    st.run();
}

// Orders two range bounds: <0, 0 or >0; nullopt when the stand-in cannot tell (bounds
// that are not numbers), in which case the statement is taken as the user wrote it.
std::optional<int> compareBounds(const std::string &a, const std::string &b)
{
    // Bounds are trimmed and uppercased. MAXVALUE ranks above every other bound and equals itself.
    auto upper = [](std::string t) {
        for (char &c : t)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        t.erase(0, t.find_first_not_of(" \t\r\n"));
        t.erase(t.find_last_not_of(" \t\r\n") + 1);
        return t;
    };
    const std::string x = upper(a), y = upper(b);
    if (x == "MAXVALUE" || y == "MAXVALUE")
        return x == y ? 0 : (x == "MAXVALUE" ? 1 : -1);
    // Both bounds must parse whole as doubles. For example, "100" against " 50 " gives 1, while
    // "'A'" or the two-column "100, 200" gives nullopt.
    try {
        size_t ux = 0, uy = 0;
        const double dx = std::stod(x, &ux), dy = std::stod(y, &uy);
        if (ux != x.size() || uy != y.size())
            return std::nullopt;
        return dx < dy ? -1 : (dx > dy ? 1 : 0);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Moves the partitions at or after `position` one place on.
void shiftPartitions(sqlite3 *db, int64_t objectId, int64_t position)
{
    // Done in two passes so that no row ever takes a position another row still holds. For
    // example, shifting from 2 turns positions 2 and 3 into -3 and -4, then into 3 and 4.
    Stmt away(db, "UPDATE vx_partition SET position = -position - 1 WHERE object_id = ?1 AND "
                  "position >= ?2");
    away.bind(1, objectId).bind(2, position);
    away.run();
    Stmt back(db, "UPDATE vx_partition SET position = -position WHERE object_id = ?1 AND "
                  "position < 0");
    back.bind(1, objectId);
    back.run();
}

} // namespace

void alterTablePartitions(sqlite3 *db, int64_t tableId, const std::string &clause,
                          const std::function<void(const std::string &)> &checkTablespace)
{
    // The table must have a partitioning type (else 14501), and ADD and SPLIT also need RANGE
    // (else 3001). DROP and TRUNCATE are always refused.
    const PartitionAlter change = PhysicalParser(clause).parseAlter();
    {
        Stmt t(db, "SELECT partitioning FROM vx_table WHERE object_id = ?1");
        t.bind(1, tableId);
        if (!t.step() || t.isNull(0))
            throw oraError(14501);
        if (t.str(0) != "RANGE" && (change.action == "ADD" || change.action == "SPLIT"))
            throw oraError(3001);
    }
    if (change.action == "DROP" || change.action == "TRUNCATE")
        throw oraError(3001);
    struct Row
    {
        int64_t position;
        std::string name, bound;
    };
    std::vector<Row> rows;
    {
        // A snapshot of the current partitions by position. Later steps use target.position and
        // the bounds from before any shift.
        Stmt q(db, "SELECT position, name, coalesce(high_value, '') FROM vx_partition WHERE "
                   "object_id = ?1 ORDER BY position");
        q.bind(1, tableId);
        while (q.step())
            rows.push_back({q.i64(0), q.str(1), q.str(2)});
    }
    // Returns a reference into rows, which stays valid because rows is never changed afterwards.
    // An unknown name throws 2149.
    auto find = [&](const std::string &name) -> const Row & {
        for (const Row &r : rows)
            if (r.name == name)
                return r;
        throw oraError(2149);
    };
    // Throws 14013 when another partition already has the name. The except name may be reused, so
    // a partition can keep its own name.
    auto freeName = [&](const std::string &name, const std::string &except) {
        for (const Row &r : rows)
            if (r.name == name && r.name != except)
                throw oraError(14013);
    };
    std::vector<int64_t> localIndexes;
    {
        // The table's local indexes, which must keep one partition for each table partition.
        Stmt q(db, "SELECT x.object_id FROM vx_part_index x JOIN vx_index i ON i.object_id = "
                   "x.object_id WHERE i.table_id = ?1 AND x.locality = 'LOCAL'");
        q.bind(1, tableId);
        while (q.step())
            localIndexes.push_back(q.i64(0));
    }
    // Passes a non-empty tablespace to the caller's check, which may throw. An empty name means
    // the partition inherits its owner's tablespace.
    auto tablespaceOf = [&](const std::string &name) {
        if (!name.empty())
            checkTablespace(name);
        return name;
    };

    if (change.action == "ADD") {
        const PhysicalAttributes::Partition &p = change.parts[0];
        freeName(p.name, {});
        if (!rows.empty()) {
            // The new bound must come after the last one. A last bound of MAXVALUE, or a numeric
            // new bound at or below it, throws 14074. For example, a last bound of 200 with a new
            // bound of 150 is refused, while a bound that compareBounds cannot order is accepted.
            const std::optional<int> order = compareBounds(p.highValue, rows.back().bound);
            if (compareBounds(rows.back().bound, "MAXVALUE") == 0 || (order && *order <= 0))
                throw oraError(14074);
        }
        // The new partition takes the position after the last one. Each local index gets a
        // partition with the same position, name and bound, inheriting the index's attributes.
        const int64_t position = rows.empty() ? 1 : rows.back().position + 1;
        insertPartition(db, tableId, false, position, p.name, p.highValue,
                        tablespaceOf(p.tablespace), parsePhysical(p.attributes));
        for (int64_t index : localIndexes)
            insertPartition(db, index, true, position, p.name, p.highValue, {}, {});
    } else if (change.action == "SPLIT") {
        const Row &target = find(change.target);
        const PhysicalAttributes::Partition &low = change.parts[0], &high = change.parts[1];
        freeName(low.name, {});
        freeName(high.name, target.name);
        if (low.name == high.name)
            throw oraError(14013);
        // The split point must lie below the target's bound and above its predecessor's. With p1 <
        // 100 and p2 < 200, splitting p2 at 150 passes both tests, while splitting at 250 throws
        // 14080.
        const std::optional<int> below = compareBounds(change.at, target.bound);
        if (below && *below >= 0)
            throw oraError(14080);
        for (const Row &r : rows)
            if (r.position == target.position - 1) {
                const std::optional<int> above = compareBounds(change.at, r.bound);
                if (above && *above <= 0)
                    throw oraError(14080);
            }
        // Tablespaces are checked before any row moves, so a refused tablespace throws while the
        // catalog is still unchanged.
        const std::string lowSpace = tablespaceOf(low.tablespace);
        const std::string highSpace = tablespaceOf(high.tablespace);
        // The target and the partitions after it move up one place, and the low half is inserted
        // at the old position with bound at. The old target row, now at position + 1, keeps its
        // bound and number, takes the high half's name and gets its attributes.
        shiftPartitions(db, tableId, target.position);
        insertPartition(db, tableId, false, target.position, low.name, change.at, lowSpace,
                        parsePhysical(low.attributes));
        Stmt up(db, "UPDATE vx_partition SET name = ?3 WHERE object_id = ?1 AND position = ?2");
        up.bind(1, tableId).bind(2, target.position + 1).bind(3, high.name);
        up.run();
        storePartitionPhysical(db, tableId, target.position + 1, highSpace,
                               parsePhysical(high.attributes));
        // Each local index gets the same shift and a new low partition at the same position.
        for (int64_t index : localIndexes) {
            shiftPartitions(db, index, target.position);
            insertPartition(db, index, true, target.position, low.name, change.at, {}, {});
        }
    } else if (change.action == "RENAME") {
        const Row &target = find(change.target);
        // The new name may equal the current one.
        freeName(change.newName, target.name);
        Stmt up(db, "UPDATE vx_partition SET name = ?3 WHERE object_id = ?1 AND position = ?2");
        up.bind(1, tableId).bind(2, target.position).bind(3, change.newName);
        up.run();
    } else if (change.action == "MOVE" || change.action == "MODIFY") {
        // The tablespace and the attribute text that parseAlter kept are applied to the one
        // partition row.
        const Row &target = find(change.target);
        storePartitionPhysical(db, tableId, target.position, tablespaceOf(change.tablespace),
                               parsePhysical(change.attributes));
    } else {
        throw oraError(905);
    }
}

PhysicalAttributes parsePhysical(const std::string &text)
{
    // Empty text gives default attributes without tokenizing.
    if (text.empty())
        return {};
    return PhysicalParser(text).parse();
}

// The owner row must already exist. Its UPDATE runs before any insertPartition call, so new
// partitions inherit the values just set. Index partitioning is left to storeIndexPartitions.
void storePhysical(sqlite3 *db, int64_t objectId, bool isIndex, const PhysicalAttributes &a)
{
    std::string sets = segmentSets(a, !isIndex);
    if (!isIndex) {
        auto text = [&](const char *col, const std::optional<std::string> &v) {
            if (v)
                sets += std::string(sets.empty() ? "" : ", ") + col + " = " + sqlQuote(*v);
        };
        // cache is written only when CACHE or NOCACHE was given, as the padded "    Y" or "    N"
        // text.
        if (a.cache)
            text("cache", std::optional<std::string>(*a.cache ? "    Y" : "    N"));
        text("duration", a.duration);
    }
    if (!sets.empty()) {
        Stmt st(db, std::string("UPDATE ") + (isIndex ? "vx_index" : "vx_table") + " SET " + sets +
                        " WHERE object_id = ?1");
        st.bind(1, objectId);
        st.run();
    }
    // Given a partitioning clause, this marks the table partitioned, stores its keys from position
    // 1, and inserts its partitions in the order written.
    if (!isIndex && !a.partitioning.empty()) {
        Stmt up(db, "UPDATE vx_table SET partitioned='YES', partitioning=?2 WHERE object_id=?1");
        up.bind(1, objectId).bind(2, a.partitioning);
        up.run();
        for (size_t i = 0; i < a.partitionKeys.size(); ++i) {
            Stmt k(db,
                   "INSERT INTO vx_part_key(object_id, position, column_name) VALUES(?1, ?2, ?3)");
            k.bind(1, objectId).bind(2, int64_t(i + 1)).bind(3, a.partitionKeys[i]);
            k.run();
        }
        for (size_t i = 0; i < a.partitions.size(); ++i) {
            const PhysicalAttributes::Partition &p = a.partitions[i];
            insertPartition(db, objectId, false, int64_t(i + 1), p.name, p.highValue, p.tablespace,
                            parsePhysical(p.attributes));
        }
    }
}

// The vx_index row must already exist, since its partitions inherit from it. With no LOCAL or
// GLOBAL locality, the index is not partitioned and nothing is written.
void storeIndexPartitions(sqlite3 *db, int64_t indexId, int64_t tableId, bool unique,
                          const std::vector<std::string> &indexColumns,
                          const std::string &tablespace, const PhysicalAttributes &a)
{
    if (a.locality.empty())
        return;
    std::vector<std::string> keys = a.partitionKeys;
    std::string partitioning = a.partitioning;
    std::vector<PhysicalAttributes::Partition> parts = a.partitions;
    if (a.locality == "LOCAL") {
        // Equipartitioned with the table: its keys, bounds and, unless named, its
        // partitions' names and tablespaces.
        {
            Stmt t(db, "SELECT partitioning FROM vx_table WHERE object_id=?1");
            t.bind(1, tableId);
            // A LOCAL index needs a partitioned table (else 14016), and it takes the table's
            // partitioning type and keys.
            if (!t.step() || t.isNull(0))
                throw oraError(14016);
            partitioning = t.str(0);
        }
        keys.clear();
        Stmt k(db, "SELECT column_name FROM vx_part_key WHERE object_id=?1 ORDER BY position");
        k.bind(1, tableId);
        while (k.step())
            keys.push_back(k.str(0));
        std::vector<PhysicalAttributes::Partition> tableParts;
        Stmt tp(db,
                "SELECT name, coalesce(high_value, ''), coalesce(tablespace, '') FROM vx_partition "
                "WHERE object_id=?1 ORDER BY position");
        tp.bind(1, tableId);
        while (tp.step())
            tableParts.push_back({tp.str(0), tp.str(1), tp.str(2), {}});
        // A listed set of partitions must match the table's partition count, or 14024 is thrown.
        if (!parts.empty() && parts.size() != tableParts.size())
            throw oraError(14024);
        std::vector<PhysicalAttributes::Partition> local;
        for (size_t i = 0; i < tableParts.size(); ++i) {
            // Bounds always come from the table, and names come from the list or else from the
            // table. The tablespace is the listed one, else the index's tablespace argument, else
            // the table partition's. With no list, the table partition's own tablespace is cleared
            // first so the argument still takes precedence.
            PhysicalAttributes::Partition p = parts.empty() ? tableParts[i] : parts[i];
            p.highValue = tableParts[i].highValue;
            if (parts.empty())
                p.tablespace.clear();
            if (p.tablespace.empty())
                p.tablespace = tablespace.empty() ? tableParts[i].tablespace : tablespace;
            local.push_back(std::move(p));
        }
        parts = std::move(local);
        // Every partitioning key of a unique local index must be one of the index's columns, or
        // 14039 is thrown.
        if (unique)
            for (const std::string &key : keys)
                if (std::find(indexColumns.begin(), indexColumns.end(), key) == indexColumns.end())
                    throw oraError(14039);
    } else {
        // A global index is partitioned on its own leading columns, and its last
        // range takes every key left.
        if (keys.size() > indexColumns.size() ||
            !std::equal(keys.begin(), keys.end(), indexColumns.begin()))
            throw oraError(14038);
        // The last range bound must hold one MAXVALUE per key. For example, keys (A, B) need
        // "MAXVALUE, MAXVALUE", and a bound with one MAXVALUE throws 14021.
        if (partitioning == "RANGE" && !parts.empty()) {
            const std::vector<sql::Token> bound = sql::tokenize(parts.back().highValue);
            size_t maxValues = 0;
            for (const sql::Token &t : bound)
                maxValues += t.kw("MAXVALUE") ? 1 : 0;
            if (maxValues != keys.size())
                throw oraError(14021);
        }
    }
    // Keys are stored from position 1 for either locality. For LOCAL they are the table's keys.
    size_t position = 0;
    for (const std::string &key : keys) {
        Stmt k(db, "INSERT INTO vx_part_key(object_id, position, column_name) VALUES(?1, ?2, ?3)");
        k.bind(1, indexId).bind(2, int64_t(++position)).bind(3, key);
        k.run();
    }
    for (size_t i = 0; i < parts.size(); ++i)
        insertPartition(db, indexId, true, int64_t(i + 1), parts[i].name, parts[i].highValue,
                        parts[i].tablespace, parsePhysical(parts[i].attributes));
    // Prefixed: the index leads with the partitioning columns.
    const bool prefixed = keys.size() <= indexColumns.size() &&
                          std::equal(keys.begin(), keys.end(), indexColumns.begin());
    // alterTablePartitions reads this row back to find the table's LOCAL indexes.
    Stmt pi(db, "INSERT INTO vx_part_index(object_id, partitioning, locality, alignment) "
                "VALUES(?1, ?2, ?3, ?4)");
    pi.bind(1, indexId)
        .bind(2, partitioning)
        .bind(3, a.locality)
        .bind(4, std::string(prefixed ? "PREFIXED" : "NON_PREFIXED"));
    pi.run();
}

} // namespace vxsim
