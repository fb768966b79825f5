// Control interface of the stand-in client library, for tests and tools only
// (the product never calls it): fresh databases, statement journal, faults.
#pragma once

extern "C" {
// 0 on success; otherwise the error text is written to errbuf.
typedef int (*PFN_vxsimctl_create_database)(const char *dataDir, const char *name, int demo,
                                            char *errbuf, int errlen);
typedef int (*PFN_vxsimctl_copy_database)(const char *fromDir, const char *toDir, char *errbuf,
                                          int errlen);
typedef void (*PFN_vxsimctl_journal_enable)(int on);
typedef void (*PFN_vxsimctl_journal_clear)();
typedef int (*PFN_vxsimctl_journal_count)();
// Entry i as "sid<TAB>user<TAB>text" followed by one "\n:NAME=value" per bind.
typedef const char *(*PFN_vxsimctl_journal_entry)(int i);
typedef void (*PFN_vxsimctl_inject_fault)(const char *pattern, int code);
// Replaces every fault rule ("PATTERN=CODE[@N][!fetch]", separated by ";;"; empty
// clears them), as VXSIM_FAULTS sets them when the library is loaded. Returns the
// number of malformed rules, each ignored and reported on standard error.
typedef int (*PFN_vxsimctl_set_faults)(const char *rules);
typedef void (*PFN_vxsimctl_break_sessions)(const char *user);
// Gives the database another server banner (and with it the version it reports);
// 0 on success.
typedef int (*PFN_vxsimctl_set_banner)(const char *dataDir, const char *name, const char *banner);
// Moves the server's clock (creation and DDL times) by seconds; 0 puts it back.
typedef void (*PFN_vxsimctl_set_clock_offset)(long long seconds);
}
