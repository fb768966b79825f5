// The instance shared by the processes of one database: see instance.h.
#include "server/instance.h"

#include "engine.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vxsim::inst {

namespace {

// Checked together with kLayout when a process attaches. A file holding any other value is cleared
// and set up afresh.
constexpr uint64_t kMagic = 0x5658534d494e5354ull; // identifies the layout below
// A stored layout number different from this one also makes attach start the instance anew.
constexpr int32_t kLayout = 1;
// Each process locks one byte per slot, far beyond the file's data.
constexpr off_t kLockBase = off_t(1) << 40;

} // namespace

// The whole mapped file; its size is sizeof(Shared), so a file of any other size is treated as
// new. Processes share it through MAP_SHARED. The plain fields are handled under mutex, while the
// atomics and the executions counter are also touched without it.
struct Shared
{
    uint64_t magic;
    int32_t layout;
    int32_t processLimit, sessionLimit;
    // Process-shared and robust, and initialised only when the file is fresh.
    pthread_mutex_t mutex;
    std::atomic<int64_t> ddlGeneration;
    // Waiters pass the value they read to FUTEX_WAIT. A bump between their read and their sleep
    // therefore makes them return at once.
    std::atomic<uint32_t> wake; // futex word: bumped on every kill request
    int64_t startup;
    // Starts at 1000 plus the starting process's pid modulo 20000. It grows by one per session,
    // background ones included.
    int32_t nextSpid;
    // Each new shared SQL entry takes an address 0x40 above the last one given.
    uint32_t nextAddress;
    int64_t nextTxn;
    // Statistics are folded in here by freeSessionLocked, so instance totals outlive the sessions
    // that made them.
    int64_t ended[kStats]; // statistics of the sessions that ended
    int64_t logons;        // sessions ever opened
    // Bytes of arena in use; texts are packed from offset 0.
    uint32_t arenaUsed;
    // Where the search for a free SQL entry starts, just after the last one taken.
    int32_t freeHint;
    // Head entry of each hash chain, or -1 when empty. Entries link on through SqlEntry::next.
    int32_t buckets[kSqlBuckets];
    ClientSlot clients[kClients];
    SessionSlot sessions[kSessionSlots];
    SqlEntry sql[kSqlEntries];
    SequenceSlot sequences[kSequences];
    char arena[kSqlArena];
};

namespace {

// Returns a positive integer from the environment, else def. An unset, empty, zero or non-numeric
// value all give def.
int envMs(const char *name, int def)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        return def;
    const int n = std::atoi(v);
    return n > 0 ? n : def;
}

int64_t nowSeconds()
{
    return int64_t(std::time(nullptr));
}

// Sleeps while *word still holds expected, for at most ms; 2500 ms become 2 s and 500000000 ns. It
// returns early on a wake, a changed value or a signal. Its result is ignored, so callers re-read
// their state.
void futexWait(std::atomic<uint32_t> *word, uint32_t expected, int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

// Wakes every waiter on the word, in any process mapping the file.
void futexWakeAll(std::atomic<uint32_t> *word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr,
            0);
}

// Uses one byte per client slot at kLockBase + index, locked as an open file description lock, so
// it lasts until the descriptor is closed or the process dies. With test, it reports whether
// another process holds the byte, and a failed query counts as held. Otherwise it tries to take
// the byte without waiting.
bool lockByte(int fd, int index, bool test)
{
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + index;
    fl.l_len = 1;
    if (test) {
        // Locks of this process's own open file never conflict: only another
        // process's lock shows.
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
            return true;
        return fl.l_type != F_UNLCK;
    }
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Zero-fills the field and copies at most size - 1 bytes, so the text is always terminated and cut
// short when too long. size must be at least 1.
void copyText(char *to, size_t size, const std::string &s)
{
    std::memset(to, 0, size);
    std::memcpy(to, s.data(), std::min(size - 1, s.size()));
}

// Reads up to the first NUL, or the whole field when there is none, for fields that copyText
// filled.
std::string fixed(const char *s, size_t size)
{
    return std::string(s, strnlen(s, size));
}

// 32-bit FNV-1a hash over the bytes.
uint32_t hashText(const std::string &s)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// The value as 8 raw bytes, most significant first: 0x6A002000 gives 00 00 00 00 6A 00 20 00.
std::string address(uint64_t v)
{
    std::string r(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8)
        r[size_t(i)] = char(v & 0xff);
    return r;
}

// Slot 2 lies at 0x6A002000. Session slots are 0x1000 apart, process addresses 0x400 and
// transaction addresses 0x200.
std::string sessionAddress(int slot)
{
    return address(0x6A000000ull + uint64_t(slot) * 0x1000);
}

std::string processAddress(int slot)
{
    return address(0x6C000000ull + uint64_t(slot) * 0x400);
}

std::string transactionAddress(int slot)
{
    return address(0x6D000000ull + uint64_t(slot) * 0x200);
}

// An SQL entry's shown address is its own address offset by 0x70000000.
std::string sqlAddress(uint32_t a)
{
    return address(0x70000000ull + a);
}

// Formats local time as YYYY-MM-DD HH:MM:SS.
std::string dateText(int64_t t)
{
    const time_t tt = time_t(t);
    tm parts{};
    localtime_r(&tt, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
    return buf;
}

// Who this process is, as V$SESSION shows the client.
struct ClientInfo
{
    std::string program, machine, osuser, terminal;
};

// Gathered at attach for this process's client slot: the executable's path, the host name, the
// effective user's name, and the terminal of standard input. The user falls back to its number
// when it has no passwd entry.
ClientInfo clientInfo()
{
    ClientInfo c;
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    c.program = n > 0 ? std::string(buf, size_t(n)) : "unknown";
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    c.machine = host;
    if (const passwd *pw = getpwuid(geteuid()))
        c.osuser = pw->pw_name;
    else
        c.osuser = std::to_string(geteuid());
    const char *tty = ttyname(0);
    // Only the last path component is kept. Without a '/', rfind gives npos and npos + 1 wraps to
    // 0, keeping the whole name.
    c.terminal = tty ? std::string(tty).substr(std::string(tty).rfind('/') + 1) : "unknown";
    return c;
}

} // namespace

// ---- statistics --------------------------------------------------------------------------

const std::vector<StatName> &statNames()
{
    // Number, name and class of each statistic; the number indexes SessionSlot::stats and
    // Shared::ended. Number 13 is set to 1 when a session opens. Number 14 is computed by the
    // views instead of read.
    static const std::vector<StatName> names = {
        {0, "recursive calls", 1},
        {1, "db block gets", 8},
        {2, "consistent gets", 8},
        {3, "physical reads", 8},
        {4, "redo size", 2},
        {5, "bytes sent via SQL*Net to client", 1},
        {6, "bytes received via SQL*Net from client", 1},
        {7, "SQL*Net roundtrips to/from client", 1},
        {8, "sorts (memory)", 64},
        {9, "sorts (disk)", 64},
        {10, "rows processed", 1},
        {11, "execute count", 64},
        {12, "parse count (total)", 64},
        {13, "logons cumulative", 1},
        {14, "logons current", 1},
        {15, "opened cursors cumulative", 1},
        {16, "opened cursors current", 1},
        {17, "user commits", 1},
        {18, "user rollbacks", 1},
        {19, "user calls", 1},
        {20, "redo log space requests", 2},
        {21, "session logical reads", 1},
        {22, "sorts (rows)", 64},
        {23, "table scan rows gotten", 64},
    };
    return names;
}

// ---- the lock ----------------------------------------------------------------------------

struct Instance::Lock
{
    // Holds the shared mutex from construction to destruction. Methods named ...Locked expect one
    // to be held by their caller.
    explicit Lock(Shared *s) : m(&s->mutex)
    {
        // A process that died holding the mutex leaves it to the next one; every
        // change under it is small enough to be whole or harmless half-done.
        if (pthread_mutex_lock(m) == EOWNERDEAD)
            pthread_mutex_consistent(m);
    }
    ~Lock() { pthread_mutex_unlock(m); }
    pthread_mutex_t *m;
};

// Milliseconds between checks for dead processes, from VXSIM_PMON_MS, 3000 by default.
int Instance::pmonIntervalMs()
{
    return envMs("VXSIM_PMON_MS", 3000);
}

// How long kill waits for its victim, from VXSIM_KILL_WAIT_MS, 60000 ms by default.
int Instance::killWaitMs()
{
    return envMs("VXSIM_KILL_WAIT_MS", 60000);
}

// ---- attach ------------------------------------------------------------------------------

std::shared_ptr<Instance> Instance::attach(const std::string &dbPath, int processes, int sessions)
{
    // Opens or creates the file beside the database and decides under an exclusive flock whether
    // to start afresh. A fresh start happens when the size, magic or layout differs, or no used
    // client slot is held by a live process; the file is then zeroed and set up with the given
    // limits. Attach then maps the file, claims a client slot by locking its byte, and starts the
    // watcher thread.
    std::shared_ptr<Instance> in(new Instance());
    in->m_path = dbPath + ".sga";
    in->m_fd = ::open(in->m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (in->m_fd < 0)
        throw oraError(1115, {in->m_path, std::strerror(errno)});
    const int fd = in->m_fd;
    // Attaching is one at a time: whoever finds no live process starts the instance.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct Unflock
    {
        int fd;
        ~Unflock() { flock(fd, LOCK_UN); }
    } unflock{fd};
    in->m_size = sizeof(Shared);
    struct stat st
    {
    };
    fstat(fd, &st);
    // A size other than the structure's marks the file as new.
    bool fresh = size_t(st.st_size) != in->m_size;
    if (!fresh) {
        void *p = mmap(nullptr, in->m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            throw oraError(1115, {in->m_path, std::strerror(errno)});
        auto *s = static_cast<Shared *>(p);
        fresh = s->magic != kMagic || s->layout != kLayout;
        if (!fresh) {
            bool alive = false;
            // A used client slot whose byte another process holds shows a live process. This
            // process has locked nothing yet, so it never finds itself.
            for (int i = 0; i < kClients && !alive; ++i)
                alive = s->clients[i].used && lockByte(fd, i, true);
            fresh = !alive;
        }
        munmap(p, in->m_size);
    }
    if (fresh) {
        // Truncating zeroes the state without writing it.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(in->m_size)) != 0)
            throw oraError(1115, {in->m_path, std::strerror(errno)});
    }
    void *p = mmap(nullptr, in->m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        throw oraError(1115, {in->m_path, std::strerror(errno)});
    Shared *s = in->m_shared = static_cast<Shared *>(p);
    if (fresh) {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&s->mutex, &a);
        pthread_mutexattr_destroy(&a);
        // The limits given by the process that starts the instance hold for every later process;
        // later values are not stored.
        s->processLimit = processes;
        s->sessionLimit = sessions;
        s->startup = nowSeconds();
        s->nextSpid = 1000 + int32_t(getpid() % 20000);
        s->nextAddress = 0x100;
        s->nextTxn = 1;
        std::fill(std::begin(s->buckets), std::end(s->buckets), -1);
        // The first kBackground slots become PMON and SMON in state 2. User sessions take the
        // slots after them.
        const char *names[kBackground] = {"PMON", "SMON"};
        for (int i = 0; i < kBackground; ++i) {
            SessionSlot &b = s->sessions[i];
            b.state = 2;
            b.serial = 1;
            b.client = -1;
            b.spid = s->nextSpid++;
            b.logonTime = s->startup;
            copyText(b.background, sizeof b.background, names[i]);
        }
        // The magic and layout are written last, after everything else is set up.
        s->magic = kMagic;
        s->layout = kLayout;
    }
    {
        // Dead processes are reaped first so their client slots can be reused. Then the first free
        // slot whose byte lock can be taken is claimed.
        Lock lock(s);
        in->reapLocked();
        for (int i = 0; i < kClients; ++i) {
            if (s->clients[i].used || !lockByte(fd, i, false))
                continue;
            const ClientInfo c = clientInfo();
            ClientSlot &cs = s->clients[i];
            cs.used = 1;
            cs.pid = int32_t(getpid());
            copyText(cs.program, sizeof cs.program, c.program);
            copyText(cs.machine, sizeof cs.machine, c.machine);
            copyText(cs.osuser, sizeof cs.osuser, c.osuser);
            copyText(cs.terminal, sizeof cs.terminal, c.terminal);
            in->m_client = i;
            break;
        }
    }
    // With every client slot busy, attach fails with ORA-20 and the number of slots.
    if (in->m_client < 0)
        throw oraError(20, {std::to_string(kClients)});
    Instance *self = in.get();
    // The thread gets a raw pointer; the destructor joins it before anything it uses goes away.
    in->m_watcher = std::thread([self] { self->watch(); });
    return in;
}

// Stops the watcher first, waking it so its futex wait returns, then frees this process's user
// sessions and client slot. The descriptor is closed last; that drops the byte lock, which is how
// other processes see this one as gone.
Instance::~Instance()
{
    m_stop = true;
    wake();
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_shared) {
        {
            Lock lock(m_shared);
            for (int i = kBackground; i < kSessionSlots; ++i)
                if (m_shared->sessions[i].state == 1 && m_shared->sessions[i].client == m_client)
                    freeSessionLocked(i);
            if (m_client >= 0)
                m_shared->clients[m_client].used = 0;
        }
        munmap(m_shared, m_size);
    }
    if (m_fd >= 0)
        ::close(m_fd); // releases the slot's lock
}

std::atomic<int64_t> &Instance::ddlGeneration()
{
    return m_shared->ddlGeneration;
}

void Instance::wake()
{
    if (!m_shared)
        return;
    // Bumps the word before waking, so a waiter about to sleep on the old value returns at once.
    m_shared->wake.fetch_add(1);
    futexWakeAll(&m_shared->wake);
}

// ---- PMON ----------------------------------------------------------------------------------

void Instance::reap()
{
    Lock lock(m_shared);
    reapLocked();
}

// A used client slot other than this process's, whose byte nobody holds, belongs to a dead
// process; its user sessions are freed and the slot released. This process's own slot is skipped,
// because its own lock never shows to the test.
void Instance::reapLocked()
{
    // A dead process's transactions are undone by the database file itself (its
    // uncommitted writes never reached the log as committed); here its sessions, their
    // cursors and locks go.
    for (int i = 0; i < kClients; ++i) {
        ClientSlot &c = m_shared->clients[i];
        if (!c.used || i == m_client || lockByte(m_fd, i, true))
            continue;
        for (int k = kBackground; k < kSessionSlots; ++k)
            if (m_shared->sessions[k].state == 1 && m_shared->sessions[k].client == i)
                freeSessionLocked(k);
        c.used = 0;
    }
}

void Instance::watch()
{
    const int interval = pmonIntervalMs();
    auto lastReap = std::chrono::steady_clock::now();
    while (!m_stop) {
        // Read before the kill requests are handled, so a request arriving meanwhile changes the
        // word and the wait below returns at once.
        const uint32_t w = m_shared->wake.load();
        handleKills();
        // While any session of this process has a kill not yet done, the wait below is only 10 ms.
        bool pending = false;
        {
            std::lock_guard<std::mutex> g(m_localMutex);
            for (const auto &[slot, local] : m_local) {
                const int k = m_shared->sessions[slot].kill.load();
                pending = pending || k == KillRequested || k == KillInCall;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const int since =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastReap).count());
        // Reaping happens at most once per interval. With 3000 ms and 1200 ms since the last reap,
        // the thread sleeps the remaining 1800 ms unless woken.
        if (since >= interval) {
            reap();
            lastReap = now;
        }
        if (m_stop)
            break;
        futexWait(&m_shared->wake, w, pending ? 10 : std::max(1, interval - since));
    }
}

// Handles each kill aimed at a session of this process. An idle session is rolled back and marked
// Killed, with a wake so its killer sees it. A busy one is marked KillInCall and its call
// interrupted, and it is tried again on the next round.
void Instance::handleKills()
{
    std::lock_guard<std::mutex> g(m_localMutex);
    for (const auto &[slot, local] : m_local) {
        SessionSlot &s = m_shared->sessions[slot];
        const int k = s.kill.load();
        if (k != KillRequested && k != KillInCall)
            continue;
        if (local->rollBackIfIdle()) {
            s.kill = Killed;
            wake();
        } else {
            s.kill = KillInCall;
            local->interruptCall();
        }
    }
}

// ---- sessions ------------------------------------------------------------------------------

int Instance::openSession(const std::string &user, int64_t uid, LocalSession *local)
{
    // Takes a free user slot after reaping dead processes. Every non-free slot counts against the
    // limits, background ones too. The process limit, capped at the slot count, is checked first
    // with ORA-20, then the session limit with ORA-18.
    int slot = -1;
    {
        Lock lock(m_shared);
        reapLocked();
        int used = 0;
        for (int i = 0; i < kSessionSlots; ++i)
            used += m_shared->sessions[i].state != 0;
        // Each session has its dedicated server process, which comes first.
        if (used >= std::min(m_shared->processLimit, kSessionSlots))
            throw oraError(20, {std::to_string(m_shared->processLimit)});
        if (used >= m_shared->sessionLimit)
            throw oraError(18);
        for (int i = kBackground; i < kSessionSlots && slot < 0; ++i)
            if (m_shared->sessions[i].state == 0)
                slot = i;
        if (slot < 0)
            throw oraError(18);
        SessionSlot &s = m_shared->sessions[slot];
        // The slot's serial survives its free, so a reused slot gets the next one. A slot last
        // used with serial 3 now has 4, and a kill naming the old pair no longer matches.
        const int32_t serial = s.serial + 1;
        std::memset(static_cast<void *>(&s), 0, sizeof s);
        s.state = 1;
        s.serial = serial;
        s.client = m_client;
        s.spid = m_shared->nextSpid++;
        s.uid = uid;
        s.logonTime = nowSeconds();
        s.lastCall = s.logonTime;
        copyText(s.user, sizeof s.user, user);
        // Number 13 is logons cumulative; each session counts its own logon.
        s.stats[13] = 1;
        ++m_shared->logons;
    }
    // The local registration follows the shared lock, so the watcher can act on the session only
    // from here on.
    std::lock_guard<std::mutex> g(m_localMutex);
    m_local[slot] = local;
    return slot;
}

void Instance::closeSession(int slot)
{
    {
        // Removed from the local map first, so the watcher stops handling kills for it. The slot
        // is freed only if it still belongs to this process; then waiters, such as a killer, are
        // woken.
        std::lock_guard<std::mutex> g(m_localMutex);
        m_local.erase(slot);
    }
    Lock lock(m_shared);
    if (m_shared->sessions[slot].state == 1 && m_shared->sessions[slot].client == m_client)
        freeSessionLocked(slot);
    wake();
}

void Instance::freeSessionLocked(int slot)
{
    // Folds the session's statistics into the instance totals and drops one reference per cursor
    // it held. It then zeroes the slot, keeping only the serial. The caller holds the mutex.
    SessionSlot &s = m_shared->sessions[slot];
    for (int n = 0; n < kStats; ++n)
        m_shared->ended[n] += s.stats[n].load();
    for (int32_t c : s.cursors)
        if (c > 0 && m_shared->sql[c - 1].refs > 0)
            --m_shared->sql[c - 1].refs;
    const int32_t serial = s.serial;
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    s.serial = serial;
}

SessionSlot &Instance::slot(int slot)
{
    // Returns the slot without taking the mutex.
    return m_shared->sessions[slot];
}

void Instance::setSchema(int slot, const std::string &schema)
{
    Lock lock(m_shared);
    copyText(m_shared->sessions[slot].schema, sizeof m_shared->sessions[slot].schema, schema);
}

bool Instance::userConnected(const std::string &user, int exceptSlot)
{
    Lock lock(m_shared);
    reapLocked();
    for (int i = kBackground; i < kSessionSlots; ++i) {
        const SessionSlot &s = m_shared->sessions[i];
        // Compares with the stored user name, which copyText may have shortened.
        if (i != exceptSlot && s.state == 1 && fixed(s.user, sizeof s.user) == user)
            return true;
    }
    return false;
}

// ---- shared SQL ----------------------------------------------------------------------------

std::string Instance::sqlText(const SqlEntry &e) const
{
    return std::string(m_shared->arena + e.offset, e.length);
}

int32_t Instance::acquireSql(int slot, const std::string &textIn, int command)
{
    // Finds or adds the shared entry of a text, counting one reference and one parse. When slot is
    // not negative, the entry goes into the session's first empty cursor slot. Texts longer than
    // kSqlTextMax are cut before hashing, so texts differing only past that point share one entry.
    // The result is the entry index + 1, with 0 meaning no room even after ageing.
    const std::string text = textIn.size() > kSqlTextMax ? textIn.substr(0, kSqlTextMax) : textIn;
    const uint32_t h = hashText(text);
    const int b = int(h % kSqlBuckets);
    Lock lock(m_shared);
    Shared &s = *m_shared;
    int32_t found = -1;
    // A match needs the same hash, the same length and the same bytes, so a hash collision never
    // merges two texts.
    for (int32_t e = s.buckets[b]; e >= 0; e = s.sql[e].next)
        if (s.sql[e].hash == h && s.sql[e].length == text.size() &&
            std::memcmp(s.arena + s.sql[e].offset, text.data(), text.size()) == 0) {
            found = e;
            break;
        }
    if (found < 0) {
        // Searches round-robin from freeHint, so freed entries are reused in turn.
        auto freeEntry = [&]() -> int32_t {
            for (int n = 0; n < kSqlEntries; ++n) {
                const int32_t e = (s.freeHint + n) % kSqlEntries;
                if (!s.sql[e].used) {
                    s.freeHint = (e + 1) % kSqlEntries;
                    return e;
                }
            }
            return -1;
        };
        int32_t e = freeEntry();
        // With no free entry or no arena room, every entry without references is dropped. The rest
        // slide down in offset order, and every chain is rebuilt. memmove is needed because a text
        // may move onto its own old bytes; in offset order, no text is overwritten before it has
        // moved.
        if (e < 0 || s.arenaUsed + text.size() > kSqlArena) {
            // Texts no cursor holds are aged out; the rest move together.
            std::vector<int32_t> live;
            for (int32_t i = 0; i < kSqlEntries; ++i) {
                if (s.sql[i].used && s.sql[i].refs <= 0)
                    s.sql[i].used = 0;
                if (s.sql[i].used)
                    live.push_back(i);
            }
            std::sort(live.begin(), live.end(),
                      [&](int32_t x, int32_t y) { return s.sql[x].offset < s.sql[y].offset; });
            uint32_t at = 0;
            std::fill(std::begin(s.buckets), std::end(s.buckets), -1);
            for (int32_t i : live) {
                std::memmove(s.arena + at, s.arena + s.sql[i].offset, s.sql[i].length);
                s.sql[i].offset = at;
                at += s.sql[i].length;
                const int bb = int(s.sql[i].hash % kSqlBuckets);
                s.sql[i].next = s.buckets[bb];
                s.buckets[bb] = i;
            }
            s.arenaUsed = at;
            e = freeEntry();
            // Still no room, so the result is 0.
            if (e < 0 || s.arenaUsed + text.size() > kSqlArena)
                return 0;
        }
        SqlEntry &n = s.sql[e];
        n = SqlEntry{};
        n.hash = h;
        n.used = 1;
        n.command = command;
        n.length = uint32_t(text.size());
        n.offset = s.arenaUsed;
        std::memcpy(s.arena + n.offset, text.data(), text.size());
        s.arenaUsed += n.length;
        n.address = (s.nextAddress += 0x40);
        n.next = s.buckets[b];
        s.buckets[b] = e;
        found = e;
    }
    SqlEntry &e = s.sql[found];
    ++e.refs;
    ++e.parses;
    // A zero command keeps the command recorded before.
    if (command)
        e.command = command;
    // With every cursor slot taken, the entry is not recorded for the session, though its
    // reference is still counted.
    if (slot >= 0)
        for (int32_t &c : s.sessions[slot].cursors)
            if (c == 0) {
                c = found + 1;
                break;
            }
    return found + 1;
}

void Instance::releaseSql(int slot, int32_t entry)
{
    // Drops one reference of entry (index + 1, with 0 meaning none). It clears the first cursor
    // slot holding the entry only while the session is open; a freed session's cursors were
    // already released by freeSessionLocked.
    if (entry <= 0)
        return;
    Lock lock(m_shared);
    SqlEntry &e = m_shared->sql[entry - 1];
    if (e.refs > 0)
        --e.refs;
    if (slot >= 0 && m_shared->sessions[slot].state == 1)
        for (int32_t &c : m_shared->sessions[slot].cursors)
            if (c == entry) {
                c = 0;
                break;
            }
}

void Instance::executed(int32_t entry)
{
    // Counted atomically without the mutex.
    if (entry > 0)
        __atomic_add_fetch(&m_shared->sql[entry - 1].executions, 1, __ATOMIC_RELAXED);
}

void Instance::addAccess(int slot, const std::vector<int64_t> &objects)
{
    // Counts each object per session. A known object's count grows, and a new one takes the first
    // empty place; with all places taken, the object is not recorded. A place counts as empty by
    // its zero count, whatever object it last held.
    if (objects.empty())
        return;
    Lock lock(m_shared);
    SessionSlot &s = m_shared->sessions[slot];
    for (int64_t o : objects) {
        int freeAt = -1;
        bool done = false;
        for (int i = 0; i < kAccessPerSession && !done; ++i) {
            if (s.access[i] == o && s.accessCount[i] > 0) {
                ++s.accessCount[i];
                done = true;
            } else if (s.accessCount[i] == 0 && freeAt < 0) {
                freeAt = i;
            }
        }
        if (!done && freeAt >= 0) {
            s.access[freeAt] = o;
            s.accessCount[freeAt] = 1;
        }
    }
}

void Instance::removeAccess(int slot, const std::vector<int64_t> &objects)
{
    // Decrements the first place holding that object; the object keeps showing until its count
    // reaches 0.
    if (objects.empty())
        return;
    Lock lock(m_shared);
    SessionSlot &s = m_shared->sessions[slot];
    for (int64_t o : objects)
        for (int i = 0; i < kAccessPerSession; ++i)
            if (s.access[i] == o && s.accessCount[i] > 0) {
                --s.accessCount[i];
                break;
            }
}

// ---- locks ---------------------------------------------------------------------------------

void Instance::lockTable(int slot, int64_t objectId, int mode)
{
    // A table already held keeps the stronger of its two modes. Beyond kTableLocks tables, new
    // ones are not recorded.
    Lock lock(m_shared);
    SessionSlot &s = m_shared->sessions[slot];
    for (int i = 0; i < s.tableLocks; ++i)
        if (s.tableLock[i] == objectId) {
            s.tableMode[i] = std::max(s.tableMode[i], int32_t(mode));
            return;
        }
    if (s.tableLocks < kTableLocks) {
        s.tableLock[s.tableLocks] = objectId;
        s.tableMode[s.tableLocks] = mode;
        ++s.tableLocks;
    }
}

bool Instance::tableLockedByOther(int exceptSlot, int64_t objectId)
{
    // Only sessions in a transaction count, since a transaction's start and end both clear the
    // table locks.
    Lock lock(m_shared);
    for (int i = kBackground; i < kSessionSlots; ++i) {
        const SessionSlot &s = m_shared->sessions[i];
        if (i == exceptSlot || s.state != 1 || !s.inTxn.load())
            continue;
        for (int k = 0; k < s.tableLocks; ++k)
            if (s.tableLock[k] == objectId)
                return true;
    }
    return false;
}

void Instance::beginTransaction(int slot, int64_t number)
{
    Lock lock(m_shared);
    SessionSlot &s = m_shared->sessions[slot];
    s.txnStart = nowSeconds();
    // A number of 0 takes the next instance-wide number.
    s.txnNumber = number ? number : m_shared->nextTxn++;
    s.tableLocks = 0;
    s.inTxn = 1;
}

void Instance::endTransaction(int slot)
{
    Lock lock(m_shared);
    SessionSlot &s = m_shared->sessions[slot];
    s.inTxn = 0;
    s.tableLocks = 0;
}

int Instance::transactionHolder(int exceptSlot)
{
    // Returns the SID (slot + 1) of the first other session in a transaction, or 0 when there is
    // none.
    Lock lock(m_shared);
    for (int i = kBackground; i < kSessionSlots; ++i)
        if (i != exceptSlot && m_shared->sessions[i].state == 1 && m_shared->sessions[i].inTxn)
            return i + 1;
    return 0;
}

int64_t Instance::nextTransactionNumber()
{
    Lock lock(m_shared);
    return m_shared->nextTxn++;
}

// ---- sequences -----------------------------------------------------------------------------

std::optional<int64_t>
Instance::nextval(int64_t objectId, const std::function<SequenceState()> &load, int64_t *increment)
{
    // The sequence's state is cached in shared memory for all processes, and load runs only on
    // first use, under the mutex. *increment is set before the bound check. Past its bound, a
    // sequence gives nullopt, or restarts if it cycles. Example: increment 1, maximum 3, minimum 1
    // and next 4 return 1 and leave next at 2.
    Lock lock(m_shared);
    SequenceSlot *q = nullptr;
    for (SequenceSlot &s : m_shared->sequences)
        if (s.objectId == objectId) {
            q = &s;
            break;
        }
    if (!q) {
        const SequenceState st = load();
        for (SequenceSlot &s : m_shared->sequences)
            if (s.objectId == 0) {
                q = &s;
                break;
            }
        // With every cache place taken, the call fails with ORA-4031.
        if (!q)
            throw oraError(4031, {"sequence cache"});
        q->objectId = objectId;
        q->next = st.next;
        q->increment = st.increment;
        q->minValue = st.minValue;
        q->maxValue = st.maxValue;
        q->cycle = st.cycle;
    }
    *increment = q->increment;
    int64_t v = q->next;
    if ((q->increment > 0 && v > q->maxValue) || (q->increment < 0 && v < q->minValue)) {
        if (!q->cycle)
            return std::nullopt;
        v = q->increment > 0 ? q->minValue : q->maxValue;
    }
    q->next = v + q->increment;
    return v;
}

std::optional<int64_t> Instance::sequenceNext(int64_t objectId)
{
    // Returns the cached next value, or nullopt when the sequence was never loaded.
    Lock lock(m_shared);
    for (const SequenceSlot &s : m_shared->sequences)
        if (s.objectId == objectId)
            return s.next;
    return std::nullopt;
}

std::optional<int64_t> Instance::forgetSequence(int64_t objectId)
{
    // Removes the cached state and returns the next value it held.
    Lock lock(m_shared);
    for (SequenceSlot &s : m_shared->sequences)
        if (s.objectId == objectId) {
            const int64_t next = s.next;
            s = SequenceSlot{};
            return next;
        }
    return std::nullopt;
}

// ---- kill ----------------------------------------------------------------------------------

void Instance::kill(int bySlot, int64_t sid, int64_t serial, bool immediate)
{
    // The SID is slot + 1. A free slot or another serial gives ORA-30, a background session
    // ORA-29, and the caller's own session ORA-27.
    const int victim = int(sid - 1);
    {
        Lock lock(m_shared);
        reapLocked();
        if (victim < 0 || victim >= kSessionSlots || m_shared->sessions[victim].state == 0 ||
            m_shared->sessions[victim].serial != serial)
            throw oraError(30);
        SessionSlot &s = m_shared->sessions[victim];
        if (s.state == 2)
            throw oraError(29);
        if (victim == bySlot)
            throw oraError(27);
        int expected = NotKilled;
        // Only a session not yet asked is set to KillRequested; a kill already under way keeps its
        // state.
        s.kill.compare_exchange_strong(expected, KillRequested);
    }
    wake();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(killWaitMs());
    // Checks at least every 20 ms, and earlier when woken. It ends when the victim is gone, its
    // slot reused under another serial, or it is Killed.
    while (std::chrono::steady_clock::now() < deadline) {
        const uint32_t w = m_shared->wake.load();
        {
            Lock lock(m_shared);
            reapLocked();
            const SessionSlot &s = m_shared->sessions[victim];
            if (s.state != 1 || s.serial != serial || s.kill.load() == Killed)
                return;
        }
        futexWait(&m_shared->wake, w, 20);
    }
    // After killWaitMs an immediate kill returns quietly; any other kill gives ORA-31.
    if (!immediate)
        throw oraError(31);
}

// ---- views ---------------------------------------------------------------------------------

std::vector<Row> Instance::rows(View v, int mySlot)
{
    Lock lock(m_shared);
    reapLocked();
    return rowsLocked(v, mySlot);
}

std::vector<Row> Instance::rowsLocked(View v, int mySlot)
{
    // Builds the rows of one view from the shared state, with the caller holding the mutex. Views
    // going through live() include background sessions; views looping from kBackground show user
    // sessions only.
    Shared &sh = *m_shared;
    std::vector<Row> out;
    const int64_t now = nowSeconds();
    auto live = [&](int i) { return sh.sessions[i].state != 0; };
    auto sidOf = [](int i) { return Cell::integer(i + 1); };
    auto sqlCell = [&](int32_t e) {
        // Eight zero bytes stand for no statement.
        return e > 0 && sh.sql[e - 1].used ? Cell::raw(sqlAddress(sh.sql[e - 1].address))
                                           : Cell::raw(std::string(8, '\0'));
    };
    auto hashCell = [&](int32_t e) {
        return Cell::integer(e > 0 && sh.sql[e - 1].used ? int64_t(sh.sql[e - 1].hash) : 0);
    };
    // A waiter's blocker: the one holding the transaction it waits for.
    auto blocks = [&](int i) {
        // A session blocks when some user session's waitingFor names it by its SID.
        for (int k = kBackground; k < kSessionSlots; ++k)
            if (sh.sessions[k].state == 1 && sh.sessions[k].waitingFor.load() == i + 1)
                return true;
        return false;
    };
    // Gives the same value for the holder and its waiters: slot 4 gives (1 + 5 % 4) * 65536 + 5 =
    // 131077.
    auto txId1 = [&](int i) { return int64_t(1 + (i + 1) % 4) * 65536 + (i + 1); };
    auto clientOf = [&](const SessionSlot &s) {
        // Background sessions, and any session without a client, have no client slot.
        return s.state == 2 || s.client < 0 ? nullptr : &sh.clients[s.client];
    };
    // The server's host, where the background processes run.
    char localHost[256] = {};
    // The host name read here is shown for background sessions and in process names.
    gethostname(localHost, sizeof localHost - 1);
    // Every session, background ones included, with its client (none for those).
    auto eachSession =
        [&](const std::function<void(int, const SessionSlot &, bool, const ClientSlot *)> &f) {
            for (int i = 0; i < kSessionSlots; ++i)
                if (live(i))
                    f(i, sh.sessions[i], sh.sessions[i].state == 2, clientOf(sh.sessions[i]));
        };
    switch (v) {
    case View::Session:
        eachSession([&](int i, const SessionSlot &s, bool bg, const ClientSlot *c) {
            const int k = s.kill.load();
            // KILLED wins over activity; background sessions are always ACTIVE.
            const std::string status =
                k == Killed ? "KILLED" : (bg || s.active.load() ? "ACTIVE" : "INACTIVE");
            const std::string user = fixed(s.user, sizeof s.user);
            const std::string schema = fixed(s.schema, sizeof s.schema);
            const std::string bgName = fixed(s.background, sizeof s.background);
            const std::string host = c ? fixed(c->machine, sizeof c->machine) : localHost;
            // A user session's number combines the instance start time with its SID: a startup of
            // 1234567 and slot 4 give 34567 * 1000 + 5.
            out.push_back(Row{
                Cell::raw(sessionAddress(i)),
                sidOf(i),
                Cell::integer(s.serial),
                Cell::integer(bg ? 0 : int64_t(sh.startup % 100000) * 1000 + i + 1),
                Cell::raw(processAddress(i)),
                Cell::integer(bg ? 0 : s.uid),
                bg ? Cell::null() : Cell::text(user),
                Cell::integer(bg ? 0 : s.command.load()),
                s.inTxn.load() ? Cell::raw(transactionAddress(i)) : Cell::null(),
                s.waitingFor.load() ? Cell::raw(sessionAddress(i)) : Cell::null(),
                Cell::text(status),
                Cell::text("DEDICATED"),
                Cell::integer(bg ? 0 : s.uid),
                Cell::text(bg               ? "SYS"
                           : schema.empty() ? user
                                            : schema),
                Cell::text(bg  ? "oracle"
                           : c ? fixed(c->osuser, sizeof c->osuser)
                               : ""),
                Cell::text(bg  ? std::to_string(s.spid)
                           : c ? std::to_string(c->pid)
                               : ""),
                Cell::text(host),
                Cell::text(bg  ? "unknown"
                           : c ? fixed(c->terminal, sizeof c->terminal)
                               : ""),
                Cell::text(bg  ? "oracle@" + host + " (" + bgName + ")"
                           : c ? fixed(c->program, sizeof c->program)
                               : ""),
                Cell::text(bg ? "BACKGROUND" : "USER"),
                sqlCell(s.sql.load()),
                hashCell(s.sql.load()),
                sqlCell(s.prevSql.load()),
                hashCell(s.prevSql.load()),
                bg ? Cell::null() : Cell::text(fixed(c ? c->program : "", 48)),
                Cell::text(dateText(s.logonTime)),
                Cell::integer(now - (bg ? s.logonTime : s.lastCall.load())),
            });
        });
        break;
    case View::Process:
        eachSession([&](int i, const SessionSlot &s, bool bg, const ClientSlot *c) {
            // Process numbers are the slot + 2.
            out.push_back(Row{
                Cell::raw(processAddress(i)),
                Cell::integer(i + 2),
                Cell::text(std::to_string(s.spid)),
                Cell::text("oracle"),
                Cell::integer(1),
                Cell::text(bg  ? "unknown"
                           : c ? fixed(c->terminal, sizeof c->terminal)
                               : ""),
                Cell::text(std::string("oracle@") + localHost +
                           (bg ? " (" + fixed(s.background, sizeof s.background) + ")" : "")),
                bg ? Cell::integer(1) : Cell::null(),
            });
        });
        break;
    case View::SessStat:
        for (int i = 0; i < kSessionSlots; ++i) {
            // With mySlot set, only that session's statistics show. Number 14 is 1 for a user
            // session and 0 for a background one.
            if (!live(i) || (mySlot >= 0 && i != mySlot))
                continue;
            for (const StatName &n : statNames())
                out.push_back(
                    Row{sidOf(i), Cell::integer(n.number),
                        Cell::integer(n.number == 14 ? (sh.sessions[i].state == 1)
                                                     : sh.sessions[i].stats[n.number].load())});
        }
        break;
    // Totals are the ended sessions' plus the live user sessions'. Number 14 is the count of those
    // live sessions.
    case View::SysStat: {
        int current = 0;
        int64_t sums[kStats] = {};
        for (int n = 0; n < kStats; ++n)
            sums[n] = sh.ended[n];
        for (int i = kBackground; i < kSessionSlots; ++i)
            if (sh.sessions[i].state == 1) {
                ++current;
                for (int n = 0; n < kStats; ++n)
                    sums[n] += sh.sessions[i].stats[n].load();
            }
        for (const StatName &n : statNames())
            out.push_back(Row{Cell::integer(n.number), Cell::text(n.name), Cell::integer(n.cls),
                              Cell::integer(n.number == 14 ? current : sums[n.number])});
        break;
    }
    case View::OpenCursor:
        for (int i = kBackground; i < kSessionSlots; ++i) {
            const SessionSlot &s = sh.sessions[i];
            if (s.state != 1)
                continue;
            for (int32_t e : s.cursors) {
                if (e <= 0 || !sh.sql[e - 1].used)
                    continue;
                // Open cursors show the first 60 bytes of their text.
                std::string t = sqlText(sh.sql[e - 1]).substr(0, 60);
                out.push_back(Row{Cell::raw(sessionAddress(i)), sidOf(i),
                                  Cell::text(fixed(s.user, sizeof s.user)), sqlCell(e), hashCell(e),
                                  Cell::text(t)});
            }
        }
        break;
    case View::SqlArea:
        for (int e = 0; e < kSqlEntries; ++e) {
            const SqlEntry &q = sh.sql[e];
            if (!q.used)
                continue;
            // The text is cut to 1000 bytes. The second figure is the length plus 512, and the
            // third is 1 while any reference is held.
            out.push_back(Row{Cell::text(sqlText(q).substr(0, 1000)), Cell::integer(q.length + 512),
                              Cell::integer(q.refs > 0 ? 1 : 0), Cell::integer(q.refs),
                              Cell::integer(q.executions), Cell::integer(q.parses),
                              Cell::integer(q.command), sqlCell(e + 1), hashCell(e + 1),
                              Cell::integer(1)});
        }
        break;
    case View::SqlText:
        for (int e = 0; e < kSqlEntries; ++e) {
            const SqlEntry &q = sh.sql[e];
            if (!q.used)
                continue;
            std::string t = sqlText(q);
            // Line breaks and tabs become spaces before the text is cut.
            for (char &ch : t)
                if (ch == '\n' || ch == '\r' || ch == '\t')
                    ch = ' ';
            // 64 characters a piece, never splitting one.
            size_t at = 0;
            // Each piece takes 64 characters. A byte of the form 10xxxxxx stays with the byte
            // before it, so a multibyte UTF-8 character is never split. For example, 130 ASCII
            // characters give pieces 0, 1 and 2 of 64, 64 and 2.
            for (int piece = 0; at < t.size(); ++piece) {
                size_t end = at;
                for (int chars = 0; end < t.size() && chars < 64; ++chars) {
                    ++end;
                    while (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80)
                        ++end;
                }
                out.push_back(Row{sqlCell(e + 1), hashCell(e + 1), Cell::integer(q.command),
                                  Cell::integer(piece), Cell::text(t.substr(at, end - at))});
                at = end;
            }
        }
        break;
    case View::Access:
        for (int i = kBackground; i < kSessionSlots; ++i) {
            const SessionSlot &s = sh.sessions[i];
            if (s.state != 1)
                continue;
            // An object shows once per session, whether it was counted by access or locked in the
            // current transaction.
            std::vector<int64_t> seen;
            for (int k = 0; k < kAccessPerSession; ++k)
                if (s.accessCount[k] > 0)
                    seen.push_back(s.access[k]);
            if (s.inTxn.load())
                for (int k = 0; k < s.tableLocks; ++k)
                    seen.push_back(s.tableLock[k]);
            std::sort(seen.begin(), seen.end());
            seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
            for (int64_t o : seen)
                out.push_back(Row{sidOf(i), Cell::integer(o)});
        }
        break;
    case View::Lock:
        for (int i = kBackground; i < kSessionSlots; ++i) {
            const SessionSlot &s = sh.sessions[i];
            if (s.state != 1)
                continue;
            // A session in a transaction holds its TX lock in mode 6 and one TM lock per table,
            // each with its mode. The last figure flags whether the session blocks anyone.
            if (s.inTxn.load()) {
                out.push_back(Row{Cell::raw(transactionAddress(i)), sidOf(i), Cell::text("TX"),
                                  Cell::integer(txId1(i)), Cell::integer(s.txnNumber),
                                  Cell::integer(6), Cell::integer(0),
                                  Cell::integer(now - s.txnStart), Cell::integer(blocks(i))});
                for (int k = 0; k < s.tableLocks; ++k)
                    out.push_back(Row{Cell::raw(address(0x6E000000ull + uint64_t(i) * 0x100 + k)),
                                      sidOf(i), Cell::text("TM"), Cell::integer(s.tableLock[k]),
                                      Cell::integer(0), Cell::integer(s.tableMode[k]),
                                      Cell::integer(0), Cell::integer(now - s.txnStart),
                                      Cell::integer(0)});
            }
            const int w = s.waitingFor.load();
            // A waiter requests, in mode 6, the TX lock of the session it waits for, while that
            // session is still in a transaction.
            if (w > 0 && w <= kSessionSlots && sh.sessions[w - 1].inTxn.load())
                out.push_back(Row{Cell::raw(sessionAddress(i)), sidOf(i), Cell::text("TX"),
                                  Cell::integer(txId1(w - 1)),
                                  Cell::integer(sh.sessions[w - 1].txnNumber), Cell::integer(0),
                                  Cell::integer(6), Cell::integer(now - s.waitStart.load()),
                                  Cell::integer(0)});
        }
        break;
    case View::Transaction:
        for (int i = kBackground; i < kSessionSlots; ++i) {
            const SessionSlot &s = sh.sessions[i];
            if (s.state != 1 || !s.inTxn.load())
                continue;
            const time_t tt = time_t(s.txnStart);
            tm parts{};
            localtime_r(&tt, &parts);
            char buf[32];
            // The transaction start is shown as mm/dd/yy HH:MM:SS in local time.
            std::strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &parts);
            out.push_back(Row{Cell::raw(transactionAddress(i)), Cell::integer(1 + (i + 1) % 4),
                              Cell::integer(i + 1), Cell::integer(s.txnNumber),
                              Cell::text("ACTIVE"), Cell::text(buf), Cell::raw(sessionAddress(i)),
                              Cell::integer(1), Cell::integer(1 + s.tableLocks)});
        }
        break;
    }
    return out;
}

} // namespace vxsim::inst
