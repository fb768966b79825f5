// Child process of the fault rule tests: the client library is loaded here with
// VXSIM_FAULTS already set. Logs on and prints one outcome line per statement.
// Usage: faultprobe ALIAS USER PASSWORD STATEMENT...
#include "faultrun.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    testkit::OciSession s;
    if (s.logon(argv[1], argv[2], argv[3]) != OCI_SUCCESS) {
        std::fprintf(stderr, "logon: %s\n", s.errorText().c_str());
        return 1;
    }
    for (int i = 4; i < argc; ++i)
        std::printf("%s\n", testkit::statementOutcome(s, argv[i]).c_str());
    return 0;
}
