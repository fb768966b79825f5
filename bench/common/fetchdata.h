// The data and the measurements the fetch benchmarks share: a stand-in database
// BENCH holding SYSTEM.FETCHME, 1,000,000 rows of (NUMBER, VARCHAR2(30), DATE,
// NUMBER(10,2), CHAR(10)), and the stand-in's raw OCI array fetch of it.
#pragma once

#include "engine.h"
#include "oracle/ocidecl.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace benchkit {

constexpr int kRows = 1000000;
constexpr int kBatch = 100;

struct OciApi
{
#define BENCHKIT_MEMBER(ret, name, args) PFN_##name name = nullptr;
    VX_OCI_FUNCTIONS(BENCHKIT_MEMBER)
#undef BENCHKIT_MEMBER
};

long rssKb();
double seconds(std::chrono::steady_clock::time_point since);
double median(std::vector<double> v);
[[noreturn]] void die(const std::string &what);

// A private data folder and tnsnames naming BENCH; removed by the destructor.
class Workspace
{
public:
    explicit Workspace(const std::string &name);
    ~Workspace();
    std::filesystem::path dataDir() const { return m_root / "data"; }

private:
    std::filesystem::path m_root;
};

// Writes everything the setup left in the page cache and the write-ahead logs of the
// workspace's databases to disk, so that the kernel's delayed write-back of a freshly
// created schema does not fall into the timed runs.
void settle(const Workspace &workspace);

// Creates BENCH in the workspace with the user APP/APP (CONNECT, RESOURCE) and
// returns the attached database.
std::shared_ptr<vxsim::Database> createAppDatabase(const Workspace &workspace);

struct FetchData
{
    std::string file;    // the database file
    int64_t tableId = 0; // FETCHME's catalog id: stored as T<id> with columns C1..C5
};

// Creates BENCH with FETCHME through the stand-in (so the catalog knows it) and fills
// it straight in SQLite: a second instead of a million statements.
FetchData prepareFetchData(const Workspace &workspace);

// The stand-in's client library from $ORACLE_HOME/lib, every entry point resolved.
const OciApi &loadOci();

// Reads FETCHME through OCI with defines of arrays of kBatch rows; returns seconds.
double runOciFetch(const OciApi &o, int64_t &rows, long &rssGrowthKb);

} // namespace benchkit
