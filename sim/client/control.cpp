/*
 * Exposes engine controls with C linkage and default visibility: creating and copying databases,
 * reading the statement journal, injecting faults, shifting the clock, breaking sessions and
 * setting the server banner. Create and copy catch std::exception, return 1 and copy the message
 * into the caller's buffer when one is given; success returns 0.
 */
#include "vxsimctl.h"

#include "engine.h"

#include <cstdlib>
#include <cstring>
#include <string>

#define VXSIMCTL extern "C" __attribute__((visibility("default")))

namespace {

int report(const std::exception &e, char *errbuf, int errlen)
{
    if (errbuf && errlen > 0) {
        // At most errlen - 1 characters are copied and the buffer is always terminated, so errlen
        // 1 yields an empty string.
        std::strncpy(errbuf, e.what(), size_t(errlen) - 1);
        errbuf[errlen - 1] = 0;
    }
    return 1;
}

} // namespace

VXSIMCTL int vxsimctl_create_database(const char *dataDir, const char *name, int demo, char *errbuf,
                                      int errlen)
{
    try {
        vxsim::createDatabase(dataDir, name, demo != 0);
        return 0;
    } catch (const std::exception &e) {
        return report(e, errbuf, errlen);
    }
}

VXSIMCTL int vxsimctl_copy_database(const char *fromDir, const char *toDir, char *errbuf,
                                    int errlen)
{
    try {
        vxsim::copyDatabase(fromDir, toDir);
        return 0;
    } catch (const std::exception &e) {
        return report(e, errbuf, errlen);
    }
}

VXSIMCTL void vxsimctl_journal_enable(int on)
{
    vxsim::setJournalEnabled(on != 0);
}
VXSIMCTL void vxsimctl_journal_clear()
{
    vxsim::clearJournal();
}
VXSIMCTL int vxsimctl_journal_count()
{
    return int(vxsim::journal().size());
}

VXSIMCTL const char *vxsimctl_journal_entry(int i)
{
    // Because the string is thread_local, the returned pointer stays valid until the next call on
    // the same thread. The result holds sid, user and text separated by tabs, then one
    // ":name=value" line per bind. An out-of-range index gives nullptr.
    thread_local std::string text;
    const auto entries = vxsim::journal();
    if (i < 0 || size_t(i) >= entries.size())
        return nullptr;
    const auto &e = entries[size_t(i)];
    text = std::to_string(e.sid) + "\t" + e.user + "\t" + e.text;
    for (const auto &[name, value] : e.binds)
        text += "\n:" + name + "=" + value;
    return text.c_str();
}

VXSIMCTL void vxsimctl_inject_fault(const char *pattern, int code)
{
    vxsim::injectFault(pattern, code);
}
VXSIMCTL int vxsimctl_set_faults(const char *rules)
{
    // A null rules string counts as empty. The return value is the size of the list that
    // setFaultRules gives back.
    return int(vxsim::setFaultRules(rules ? rules : "").size());
}

// Faults for a whole process, so that checks running the real program can reach them.
__attribute__((constructor)) static void loadFaultRules()
{
    if (const char *rules = std::getenv("VXSIM_FAULTS"))
        vxsim::setFaultRules(rules);
}

VXSIMCTL void vxsimctl_set_clock_offset(long long seconds)
{
    vxsim::setClockOffset(seconds);
}

VXSIMCTL void vxsimctl_break_sessions(const char *user)
{
    vxsim::breakSessions(user ? user : "");
}

VXSIMCTL int vxsimctl_set_banner(const char *dataDir, const char *name, const char *banner)
{
    // Null arguments return 1 without calling the engine. A thrown exception also returns 1, with
    // no message.
    if (!dataDir || !name || !banner)
        return 1;
    try {
        vxsim::setServerBanner(dataDir, name, banner);
        return 0;
    } catch (const std::exception &) {
        return 1;
    }
}
