// Physical attributes of tables and indexes (PCTFREE, INITRANS, STORAGE (...),
// LOGGING, CACHE ...): the stand-in cannot honour them, so it validates them as
// the server does and keeps them in the catalog to read back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vxsim {

struct PhysicalAttributes
{
    std::optional<int64_t> pctFree, pctUsed, iniTrans, maxTrans;
    std::optional<int64_t> initial, next, minExtents, maxExtents, pctIncrease, freelists,
        freelistGroups;
    std::optional<std::string> bufferPool;
    std::optional<std::string> logging; // YES / NO
    std::optional<bool> cache;
    std::optional<std::string> duration; // SYS$SESSION / SYS$TRANSACTION
    bool organizationIndex = false;
    bool compute = false; // COMPUTE STATISTICS on CREATE INDEX

    // PARTITION BY RANGE / LIST / HASH (keys) (PARTITION p VALUES ... attributes, ...)
    struct Partition
    {
        std::string name;
        std::string highValue; // the bound as written: LESS THAN (...) or VALUES (...)
        std::string tablespace;
        std::string attributes; // physical clauses of the partition, as written
    };
    std::string partitioning; // RANGE LIST HASH, empty when not partitioned
    std::string locality;     // an index's LOCAL or GLOBAL, empty when not partitioned
    std::vector<std::string> partitionKeys;
    std::vector<Partition> partitions;
};

// Parses the clauses as the parser kept them. Throws OraError (ORA-02211, 02207,
// 02209, 02217, 02222, 02226, 02143) for values the server refuses.
PhysicalAttributes parsePhysical(const std::string &text);

// Partition maintenance of a range-partitioned table, the clause after
// "ALTER TABLE name" as written: ADD PARTITION, SPLIT PARTITION ... AT (...) INTO (...),
// RENAME PARTITION, MOVE PARTITION and MODIFY PARTITION. Local indexes follow the
// table's added and split partitions. `checkTablespace` throws for an unknown one.
// Throws ORA-14501, 02149, 14013, 14074, 14080 as the server does; DROP and TRUNCATE
// PARTITION give ORA-03001.
void alterTablePartitions(sqlite3 *db, int64_t tableId, const std::string &clause,
                          const std::function<void(const std::string &)> &checkTablespace);

// Writes the attributes given into vx_table (isIndex false) or vx_index, and a
// table's partitions into vx_partition.
void storePhysical(sqlite3 *db, int64_t objectId, bool isIndex, const PhysicalAttributes &a);

// A new index's LOCAL or GLOBAL partitions (a.locality) into vx_partition, its keys
// into vx_part_key and its kind into vx_part_index. A LOCAL index follows the
// table's partitions; tablespace is the one the statement named, if any.
// Throws ORA-14016, 14024, 14038, 14039, 14021.
void storeIndexPartitions(sqlite3 *db, int64_t indexId, int64_t tableId, bool unique,
                          const std::vector<std::string> &indexColumns,
                          const std::string &tablespace, const PhysicalAttributes &a);

} // namespace vxsim
