/*
 * Gives each test a private temporary folder holding a copy of a shared template database and a
 * tnsnames.ora that names it, then points VXSIM_DATA and TNS_ADMIN there. SetUp must run before
 * logon, which attaches by the alias TESTDB that SetUp's files define, and TearDown deletes the
 * folder. The helpers wrap prepare and execute: exec returns the row count, rows renders every
 * fetched cell through cellText, scalar takes the first cell of that, and error turns an OraError
 * into its message and parse offset.
 */
#include "enginefixture.h"

#include "templatedb.h"
#include "values/oravalue.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// TMPDIR when it is set and non-empty, otherwise /tmp.
std::string tmpRoot()
{
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

} // namespace

void EngineTest::SetUp()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable NUL-terminated copy
    // rather than the string's own buffer.
    std::string pattern = tmpRoot() + "/vxsim-engine-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // On failure ASSERT_NE returns from SetUp with m_dir still empty; TearDown then removes
    // nothing.
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    m_dir = buf.data();
    m_dataDir = m_dir + "/data";
    fs::create_directories(m_dataDir);
    fs::create_directories(m_dir + "/tns");
    // Written by the engine linked into this binary, so each rebuild gets its own.
    testkit::TemplateRecipe recipe;
    recipe.flavour = "engine-demo";
    recipe.builtBy = "/proc/self/exe";
    // Exceptions from building the template become a false return carrying their text, which is
    // how the recipe reports failure.
    recipe.create = [](const std::string &dataDir, std::string &error) {
        try {
            vxsim::createDatabase(dataDir, "TEMPLATE", true);
            return true;
        } catch (const std::exception &e) {
            error = e.what();
            return false;
        }
    };
    // The template is copied under data/TESTDB, so each test changes only its own copy.
    testkit::withTemplate(recipe, [this](const std::string &tpl) {
        vxsim::copyDatabase(tpl, m_dataDir + "/TESTDB");
    });
    std::ofstream(m_dir + "/tns/tnsnames.ora")
        << "# test database\nTESTDB, TESTALIAS =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = "
           "TCP)(HOST = localhost)(PORT = 1521))\n"
           "    (CONNECT_DATA = (SERVICE_NAME = TESTDB))\n  )\n";
    ::setenv("VXSIM_DATA", m_dataDir.c_str(), 1);
    ::setenv("TNS_ADMIN", (m_dir + "/tns").c_str(), 1);
}

// The error_code overload keeps a failed removal from throwing; the environment variables stay set
// until the next SetUp overwrites them.
void EngineTest::TearDown()
{
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::unique_ptr<vxsim::Session> EngineTest::logon(const std::string &user,
                                                  const std::string &password)
{
    auto db = vxsim::attach("TESTDB");
    return db->logon(user, password, vxsim::LogonMode::Normal, nullptr);
}

// No rows are fetched, so this suits statements without a result set.
int64_t EngineTest::exec(vxsim::Session &s, const std::string &sql)
{
    auto st = s.prepare(sql);
    st->execute();
    return st->rowCount();
}

// Integers and reals go through the number formatter, decimals stored as text through
// formatDecimal, a LOB shows its data only when temporary, and every other kind is returned as its
// raw bytes.
std::string cellText(const vxsim::CellView &c)
{
    using vxsim::Value;
    switch (c.kind) {
    case Value::Null:
        return "<null>";
    case Value::Integer:
        return vxsim::ora::formatNumber(static_cast<int64_t>(c.i));
    case Value::Real:
        return vxsim::ora::formatNumber(c.d);
    case Value::Decimal:
        return vxsim::ora::formatDecimal(std::string_view(c.p, c.n));
    case Value::Lob:
        return c.lob->temporary ? c.lob->data : "<lob>";
    default:
        return std::string(c.p, c.n);
    }
}

std::vector<std::vector<std::string>> EngineTest::rows(vxsim::Session &s, const std::string &sql)
{
    auto st = s.prepare(sql);
    st->execute();
    std::vector<std::vector<std::string>> out;
    while (st->fetch()) {
        std::vector<std::string> row;
        for (int i = 0; i < st->columnCount(); ++i)
            row.push_back(cellText(st->cell(i)));
        out.push_back(std::move(row));
    }
    return out;
}

std::string EngineTest::scalar(vxsim::Session &s, const std::string &sql)
{
    auto r = rows(s, sql);
    // A query with no rows, or a first row without cells, gives "<no rows>" instead of failing.
    return r.empty() || r[0].empty() ? "<no rows>" : r[0][0];
}

std::string EngineTest::error(vxsim::Session &s, const std::string &sql, int *offset)
{
    // Queries are fetched to the end because some errors only arise while rows are produced;
    // exceptions other than OraError propagate.
    try {
        auto st = s.prepare(sql);
        st->execute();
        if (st->kind() == vxsim::StmtKind::Select)
            while (st->fetch()) {
            }
    } catch (const vxsim::OraError &e) {
        // The offset is written only when an error is caught; an empty return means none was
        // raised.
        if (offset)
            *offset = e.parseOffset;
        return e.message();
    }
    return {};
}
