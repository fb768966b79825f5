#include "templatedb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace testkit {

namespace {

// Takes the lock file's flock for the lifetime of the object.
class FileLock
{
public:
    explicit FileLock(const fs::path &path)
        : m_fd(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (m_fd < 0) {
            std::fprintf(stderr, "cannot open the template lock %s\n", path.c_str());
            std::abort();
        }
    }
    ~FileLock() { ::close(m_fd); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    void shared() { ::flock(m_fd, LOCK_SH); }
    void exclusive() { ::flock(m_fd, LOCK_EX); }

private:
    int m_fd;
};

std::string buildKey(const TemplateRecipe &recipe)
{
    struct stat st
    {
    };
    if (::stat(recipe.builtBy.c_str(), &st) != 0) {
        std::fprintf(stderr, "cannot read %s to key the template database\n",
                     recipe.builtBy.c_str());
        std::abort();
    }
    const long long nanos =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return recipe.flavour + "-" + std::to_string(nanos) + "-" + std::to_string(st.st_size);
}

// Templates nobody used for a day belong to older builds; removing them keeps the
// temporary folder from filling with one template per rebuild. Runs under the
// exclusive lock, so no copy from them is in progress.
void removeStale(const fs::path &root, const fs::path &keep)
{
    std::error_code ec;
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto &entry : fs::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec) || entry.path() == keep)
            continue;
        if (fs::last_write_time(entry.path(), ec) < dayAgo)
            fs::remove_all(entry.path(), ec);
    }
}

} // namespace

std::string templateRoot()
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/vexilo-templates-" +
           std::to_string(::getuid());
}

void withTemplate(const TemplateRecipe &recipe,
                  const std::function<void(const std::string &templateFolder)> &use)
{
    const fs::path root = templateRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    const fs::path dir = root / buildKey(recipe);
    const fs::path folder = dir / "TEMPLATE";
    FileLock lock(root / "lock");
    lock.shared();
    if (!fs::exists(folder)) {
        // flock cannot upgrade in place: another process may build it in between,
        // so look again under the exclusive lock.
        lock.exclusive();
        if (!fs::exists(folder)) {
            // Built aside and renamed, so a crash half way leaves no template that
            // looks complete.
            const fs::path building = dir.string() + ".tmp";
            fs::remove_all(building, ec);
            fs::create_directories(building, ec);
            std::string error;
            if (!recipe.create(building.string(), error)) {
                std::fprintf(stderr, "cannot create the template database: %s\n", error.c_str());
                std::abort();
            }
            fs::remove_all(dir, ec);
            fs::rename(building, dir, ec);
            if (ec) {
                std::fprintf(stderr, "cannot move the template database into place: %s\n",
                             ec.message().c_str());
                std::abort();
            }
            removeStale(root, dir);
        }
        lock.shared();
    }
    // Marks the template as in use, so the removal of stale ones spares it.
    fs::last_write_time(dir, fs::file_time_type::clock::now(), ec);
    use(folder.string());
}

} // namespace testkit
