// One instance per database for every process that attaches it: the state that
// sessions of different processes share (sessions and their statistics, cursors and
// locks, the shared SQL area, sequence caches, the catalog's generation) lives in a
// file beside the database, mapped into each process and guarded by a robust
// process-shared mutex. Each process holds an OS lock on its own slot, so that whoever
// finds that lock free knows the process is gone and does its cleanup.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vxsim {

class OraError;

namespace inst {

constexpr int kClients = 128;       // processes attached at once
constexpr int kSessionSlots = 1024; // SID = slot + 1
constexpr int kCursorsPerSession = 96;
constexpr int kAccessPerSession = 48;
constexpr int kTableLocks = 24;
constexpr int kStats = 24;
constexpr int kSqlEntries = 4096;
constexpr int kSqlBuckets = 4096;
constexpr uint32_t kSqlArena = 8u << 20;
constexpr uint32_t kSqlTextMax = 64u << 10; // longer texts are kept up to this length
constexpr int kSequences = 512;
constexpr int kBackground = 2; // PMON and SMON hold SIDs 1 and 2

// Values of SessionSlot::kill.
enum Kill : int32_t {
    NotKilled = 0,
    KillRequested = 1, // the victim's process has not acted yet
    KillInCall = 2,    // interrupted; the call ends with ORA-00028
    Killed = 3,        // rolled back while idle; the next call gets ORA-00028
};

struct ClientSlot
{
    int32_t used;
    int32_t pid;
    char program[256];
    char machine[64];
    char osuser[32];
    char terminal[32];
};

struct SqlEntry
{
    uint32_t hash;
    int32_t used;
    int32_t refs; // cursors holding the text: never aged out while above 0
    int32_t command;
    uint32_t length;  // of the text as stored
    uint32_t offset;  // in the arena
    int32_t next;     // bucket chain (-1: end)
    uint32_t address; // ADDRESS, unique while the entry lives
    int64_t executions;
    int64_t parses;
};

struct SessionSlot
{
    int32_t state; // 0 free, 1 user, 2 background
    int32_t serial;
    int32_t client;
    int32_t spid;
    int64_t uid;
    int64_t logonTime;
    char user[32];
    char schema[32];
    char background[8]; // PMON, SMON
    std::atomic<int32_t> active;
    std::atomic<int32_t> command;
    std::atomic<int32_t> kill;
    std::atomic<int32_t> sql;      // entry + 1 of the current statement
    std::atomic<int32_t> prevSql;  // entry + 1 of the one before
    std::atomic<int64_t> lastCall; // start of the last call (status changes), seconds
    std::atomic<int64_t> stats[kStats];
    // Today's locks: the transaction (TX) and the tables it changes (TM).
    std::atomic<int32_t> inTxn;
    int64_t txnStart;
    int64_t txnNumber;
    std::atomic<int32_t> waitingFor; // SID whose transaction this session waits for
    std::atomic<int64_t> waitStart;
    int32_t tableLocks;
    int64_t tableLock[kTableLocks];
    int32_t tableMode[kTableLocks];
    // Under the mutex: the cursors the session holds (entry + 1) and the objects they
    // name with a count of cursors each.
    int32_t cursors[kCursorsPerSession];
    int64_t access[kAccessPerSession];
    int32_t accessCount[kAccessPerSession];
};

struct SequenceSlot
{
    int64_t objectId; // 0: free
    int64_t next, increment, minValue, maxValue;
    int32_t cycle;
};

struct Shared;

// A session of this process as the instance reaches it: the process's watcher
// kills it through these.
class LocalSession
{
public:
    virtual ~LocalSession() = default;
    // Rolls the session back when no call runs in it (true), else leaves it alone.
    virtual bool rollBackIfIdle() = 0;
    // Makes a running call stop at its next check.
    virtual void interruptCall() = 0;
};

// The statistics of V$STATNAME, numbered as the sessions count them.
struct StatName
{
    int number;
    const char *name;
    int cls;
};
const std::vector<StatName> &statNames();

// A row of an instance view: values as SQLite takes them.
struct Cell
{
    enum Kind { Null, Int, Text, Blob } kind = Null;
    int64_t i = 0;
    std::string s;
    static Cell null() { return {}; }
    static Cell integer(int64_t v) { return {Int, v, {}}; }
    static Cell text(std::string v) { return {Text, 0, std::move(v)}; }
    static Cell raw(std::string v) { return {Blob, 0, std::move(v)}; }
};
using Row = std::vector<Cell>;

// The instance views, read by their virtual tables.
enum class View {
    Session,
    Process,
    SessStat,
    SysStat,
    OpenCursor,
    SqlArea,
    SqlText,
    Access,
    Lock,
    Transaction
};

class Instance
{
public:
    // Attaches the instance of the database file `dbPath` (its state in
    // `dbPath`.sga), starting it when no live process has it. `processes` and
    // `sessions` are the limits a new instance takes.
    static std::shared_ptr<Instance> attach(const std::string &dbPath, int processes, int sessions);
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    std::atomic<int64_t> &ddlGeneration();

    // A new user session: its slot (SID - 1). ORA-00018 / ORA-00020 when full.
    int openSession(const std::string &user, int64_t uid, LocalSession *local);
    // The session ended: its statistics go to the system's, its cursors and locks go.
    void closeSession(int slot);
    SessionSlot &slot(int slot);
    int sid(int slot) const { return slot + 1; }
    void setSchema(int slot, const std::string &schema);
    // Whether a session of any process but `exceptSlot` is logged on as `user`.
    bool userConnected(const std::string &user, int exceptSlot);

    // Shared SQL: the entry of a text (+1), which the caller holds until release.
    int32_t acquireSql(int slot, const std::string &text, int command);
    void releaseSql(int slot, int32_t entry);
    void executed(int32_t entry);
    // The objects a session's cursor names, counted while the cursor lives.
    void addAccess(int slot, const std::vector<int64_t> &objects);
    void removeAccess(int slot, const std::vector<int64_t> &objects);
    // Tables the session's transaction locks (TM), given with their mode.
    void lockTable(int slot, int64_t objectId, int mode);
    void beginTransaction(int slot, int64_t number);
    void endTransaction(int slot);
    // Whether a session other than `exceptSlot` holds a TM lock on the table.
    bool tableLockedByOther(int exceptSlot, int64_t objectId);
    // The SID holding the transaction that blocks writers (0: none).
    int transactionHolder(int exceptSlot);
    // Numbers the transactions of the instance as they begin.
    int64_t nextTransactionNumber();

    // NEXTVAL from the instance-wide cache; `load` reads the sequence's stored row
    // on its first use (next, increment, min, max, cycle) and throws when it has none.
    struct SequenceState
    {
        int64_t next = 1, increment = 1, minValue = 1, maxValue = INT64_MAX;
        bool cycle = false;
    };
    // Returns the value, or nullopt when the sequence is exhausted (overflow of a
    // NOCYCLE one); *increment tells the direction for the error.
    std::optional<int64_t> nextval(int64_t objectId, const std::function<SequenceState()> &load,
                                   int64_t *increment);
    // The next value the cache would give (to be stored), if it holds the sequence.
    std::optional<int64_t> sequenceNext(int64_t objectId);
    // Drops the cache of a sequence (ALTER, DROP), returning its next value.
    std::optional<int64_t> forgetSequence(int64_t objectId);

    // ALTER SYSTEM KILL SESSION from session `bySlot`. Throws the ORA errors of a kill.
    void kill(int bySlot, int64_t sid, int64_t serial, bool immediate);

    // Frees the slots of processes that died (PMON's work).
    void reap();
    // The rows of a view; SessStat with mySlot >= 0 gives that session's alone.
    std::vector<Row> rows(View v, int mySlot = -1);

    // Tuning for tests: how often the watcher looks for dead processes, and how long
    // a kill waits for its victim (VXSIM_PMON_MS, VXSIM_KILL_WAIT_MS).
    static int pmonIntervalMs();
    static int killWaitMs();

private:
    Instance() = default;
    struct Lock;
    void watch();
    void handleKills();
    void wake();
    void freeSessionLocked(int slot);
    void reapLocked();
    std::vector<Row> rowsLocked(View v, int mySlot);
    std::string sqlText(const SqlEntry &e) const;

    Shared *m_shared = nullptr;
    size_t m_size = 0;
    int m_fd = -1;
    int m_client = -1;
    std::string m_path;
    std::mutex m_localMutex;
    std::map<int, LocalSession *> m_local;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

} // namespace inst
} // namespace vxsim
