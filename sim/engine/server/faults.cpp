// Injected faults: process-wide rules that make chosen statements fail, set by tests
// through the control interface or for a whole process through VXSIM_FAULTS.
#include "server/session.h"

#include "syntax/tokenizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vxsim {

namespace {

struct FaultRule
{
    std::string pattern; // upper-cased
    int code = 0;
    int waitMs = 0; // a rule that delays the statement instead of failing it
    int nth = 1;
    bool atFetch = false;
    int seen = 0;
};

struct FaultState
{
    std::mutex mutex;
    std::vector<FaultRule> rules;
};

// Function-local, because the client library reads VXSIM_FAULTS while it is being
// loaded, possibly before this file's globals would be constructed.
FaultState &state()
{
    static FaultState s;
    return s;
}

std::string_view trimmed(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// A positive number of at most `maxDigits` digits, or 0.
int positive(std::string_view s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return 0;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<FaultRule> parseRule(std::string_view text)
{
    FaultRule r;
    static constexpr std::string_view kFetch = "!fetch";
    if (text.size() > kFetch.size() &&
        sql::upperAscii(text.substr(text.size() - kFetch.size())) == "!FETCH") {
        r.atFetch = true;
        text.remove_suffix(kFetch.size());
    }
    // The last "=", so that a pattern may hold one (WHERE A=1).
    const size_t eq = text.rfind('=');
    if (eq == std::string_view::npos || eq == 0)
        return std::nullopt;
    r.pattern = sql::upperAscii(text.substr(0, eq));
    std::string_view code = trimmed(text.substr(eq + 1));
    const size_t at = code.find('@');
    if (at != std::string_view::npos) {
        r.nth = positive(code.substr(at + 1), 9);
        if (r.nth == 0)
            return std::nullopt;
        code = code.substr(0, at);
    }
    if (code.size() > 4 && sql::upperAscii(code.substr(0, 4)) == "WAIT") {
        r.waitMs = positive(code.substr(4), 7);
        return r.waitMs && !r.atFetch ? std::optional<FaultRule>(r) : std::nullopt;
    }
    r.code = positive(code, 5);
    if (r.code == 0)
        return std::nullopt;
    return r;
}

std::string faultLine(int code, std::string_view statement)
{
    char number[16];
    std::snprintf(number, sizeof number, "%05d", code);
    return "FAULT ORA-" + std::string(number) + " for: " + std::string(statement);
}

} // namespace

std::vector<std::string> setFaultRules(std::string_view rules)
{
    std::vector<FaultRule> parsed;
    std::vector<std::string> malformed;
    size_t start = 0;
    while (start <= rules.size()) {
        size_t end = rules.find(";;", start);
        if (end == std::string_view::npos)
            end = rules.size();
        const std::string_view text = trimmed(rules.substr(start, end - start));
        start = end + 2;
        if (text.empty())
            continue;
        if (std::optional<FaultRule> r = parseRule(text)) {
            parsed.push_back(std::move(*r));
        } else {
            malformed.emplace_back(text);
            std::fprintf(stderr,
                         "vxsim: fault rule ignored, not PATTERN=CODE[@N][!fetch] or "
                         "PATTERN=WAIT<ms>[@N]: %.*s\n",
                         int(text.size()), text.data());
        }
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    state().rules = std::move(parsed);
    return malformed;
}

void injectFault(const std::string &pattern, int code)
{
    FaultRule r;
    r.pattern = sql::upperAscii(pattern);
    r.code = code;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().rules.push_back(std::move(r));
}

int SessionImpl::faultPoint(std::string_view text, bool query)
{
    int code = 0;
    int waitMs = 0;
    bool atFetch = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto &rules = state().rules;
        if (rules.empty())
            return 0;
        const std::string upper = sql::upperAscii(text);
        // Every rule counts the statements it matches; the first to reach its count
        // decides, and any other reaching it here is spent too, as a statement fails
        // only once.
        for (auto it = rules.begin(); it != rules.end();) {
            if ((query || !it->atFetch) && upper.find(it->pattern) != std::string::npos &&
                ++it->seen == it->nth) {
                if (it->waitMs) {
                    waitMs = std::max(waitMs, it->waitMs);
                } else if (!code) {
                    code = it->code;
                    atFetch = it->atFetch;
                }
                it = rules.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (waitMs) {
        journalStatement(
            *this, "FAULT WAIT" + std::to_string(waitMs) + " for: " + std::string(text), {}, {});
        // Outside every lock: the other sessions of the process go on meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
    if (!code || atFetch)
        return code;
    raiseFault(code, text);
}

void SessionImpl::raiseFault(int code, std::string_view text)
{
    journalStatement(*this, faultLine(code, text), {}, {});
    // As a lost connection: this call gets ORA-03113, every later one ORA-03114.
    if (code == 3113)
        m_broken = 2;
    throw oraError(code);
}

} // namespace vxsim
