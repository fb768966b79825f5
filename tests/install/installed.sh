#!/usr/bin/env bash
# Installs Vexilo into a scratch root and starts the installed program offscreen against
# the installed demo server: it must log on and run its first query.
#   installed.sh prefix BUILD   cmake --install into a scratch prefix
#   installed.sh deb BUILD      the Debian packages, unpacked with dpkg -x
# Exit 77 (skipped) when a tool the check needs is missing.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-installed.XXXXXX")
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
need() {
    command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed ($2)"; exit 77; }
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$scratch/root
case $mode in
prefix)
    cmake --install "$build" --prefix "$root/usr" >/dev/null
    ;;
deb)
    need dpkg-deb "package dpkg"
    need dpkg-shlibdeps "package dpkg-dev"
    (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/debs" \
        -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$scratch/cpack.log" 2>&1) ||
        { cat "$scratch/cpack.log"; fail "cpack could not build the packages"; }
    main=$(ls "$scratch"/debs/vexilo_*.deb)
    demo=$(ls "$scratch"/debs/vexilo-demo-server_*.deb)
    dpkg-deb -f "$main" Suggests | grep -qw vexilo-demo-server ||
        fail "the program's package does not suggest the demo server"
    dpkg-deb -f "$main" Depends | grep -q libqt6widgets6 ||
        fail "the program's package has no dependencies on the Qt libraries"
    # The demo server is a package of its own: the program's package holds none of it.
    if dpkg-deb -c "$main" | grep -q 'vxsim\|libclntsh'; then
        fail "the program's package carries the demo server"
    fi
    dpkg -x "$main" "$root"
    dpkg -x "$demo" "$root"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

usr=$root/usr
exe=$usr/bin/vexilo
[ -x "$exe" ] || fail "no installed program under $root"
for f in share/vexilo/plantable.sql share/applications/org.vexilo.Vexilo.desktop \
    share/metainfo/org.vexilo.Vexilo.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.vexilo.Vexilo.svg \
    share/icons/hicolor/48x48/apps/org.vexilo.Vexilo.png bin/vxsim \
    "share/vexilo/xlsdef/テーブル定義書.def" share/vexilo/9i.tpl; do
    [ -f "$usr/$f" ] || fail "$f is not installed"
done
home=$usr/lib/vexilo/simhome
[ -f "$home/lib/libclntsh.so" ] && [ -f "$home/network/admin/tnsnames.ora" ] ||
    fail "the demo server's home is incomplete"

if [ "$mode" = prefix ]; then
    need desktop-file-validate "package desktop-file-utils"
    need appstreamcli "package appstream"
    desktop-file-validate "$usr/share/applications/org.vexilo.Vexilo.desktop"
    appstreamcli validate --no-net "$usr/share/metainfo/org.vexilo.Vexilo.metainfo.xml" >/dev/null ||
        fail "appstreamcli refuses the metainfo file"
fi

# Nothing of the build folder may be reached: no ORACLE_HOME for the tool, which finds
# its installed home by itself; the program gets the installed home as a user sets it.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export VXSIM_DATA=$scratch/oradata QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$VXSIM_DATA"
(unset ORACLE_HOME TNS_ADMIN; "$usr/bin/vxsim" create DEMO --demo >/dev/null)
export ORACLE_HOME=$home TNS_ADMIN=$home/network/admin VXSIM_JOURNAL=$scratch/journal
VEXILO_PASSWORD=tiger "$exe" /U=scott@demo >"$scratch/out.log" 2>&1 &
pid=$!
# The browser's first list: the users of the database, read once the logon succeeded.
query='^sid=[0-9]* user=SCOTT sql=SELECT .*USERS'
for _ in $(seq 1 300); do
    if grep -q "$query" "$scratch/journal" 2>/dev/null; then
        echo "installed program logged on and queried:"
        grep -m1 "$query" "$scratch/journal"
        # The shipped sample report definitions reached the user's data folder: the
        # program found its installed data.
        [ -f "$XDG_DATA_HOME/Vexilo/xlsdef/テーブル定義書.def" ] ||
            fail "the sample report definitions were not found beside the installed program"
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/out.log"; fail "the installed program ended"; }
    sleep 0.2
done
cat "$scratch/out.log"
fail "the installed program ran no query within 60 s"
