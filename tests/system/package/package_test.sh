#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Debian package end to end, as a user meets it:
#   1. CPack builds the .deb from the build tree; its control data and contents are right
#      (dependencies, no maintainer scripts, exactly the expected files).
#   2. Debian's rules: lintian finds nothing at any level, errors and warnings down to
#      pedantic notes; the manual page formats without a warning and names the package's
#      version; the copyright file is machine-readable and names GPL-3.0-or-later and
#      exactly the licences in LICENSES/; the changelog's newest entry is this version.
#   3. desktop-file-validate and appstreamcli accept its desktop entry and metadata, and
#      the entry's program and icon are in the package.
#   4. apt installs it; the installed /usr/bin/varelto says the package's version, and its
#      manual page names every option its --help lists; it starts on a private X server
#      and shows its window; the window manager's close request ends it with status 0.
#   5. apt removes it (a plain remove, not purge: the package keeps no configuration);
#      nothing it installed is left, not even dpkg's record of it, and no package was
#      added or removed.
#
# usage: package_test.sh <build dir> <work dir>
# Installs a package on this machine, so it runs as root only (exit 77 = skipped
# otherwise).  Whatever happens, the exit trap puts the machine back as it was.  Runs of
# this test from several build trees take turns through a lock.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
pkg=varelto
skip=77
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
lock=$lock_dir/varelto-package-test.lock
# Present while this test has the package installed: lets a later run tell its own
# leftover (after a power cut, say) from a copy the user installed.
marker=$lock_dir/varelto-package-test.installed

say() { printf '== %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
is_installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }
installed_packages() {
    dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture}\n' |
        awk '$1 == "installed" { print $2 }' | sort
}
# The packages an apt-get install log says it newly installed, the asked-for one aside.
new_packages() {
    [ -f "$1" ] || return 0
    sed -n '/^The following NEW packages will be installed:/,/^[^ ]/{ /^ /p }' "$1" |
        tr -s ' ' '\n' | sed '/^$/d' | grep -vx "$pkg" || true
}
# An X client call, bounded so a wedged server cannot hold the test.
xcall() { timeout 10 "$@"; }
apt() {
    # Other apt users on this machine get two minutes before we give up on the lock.
    DEBIAN_FRONTEND=noninteractive timeout 240 \
        apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"
}

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: this test installs a Debian package; run it as root"
    exit $skip
fi
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf lintian man lexgrog groff gzip \
            desktop-file-validate appstreamcli apt-get \
            Xvfb openbox wmctrl xdotool xprop xwininfo flock timeout; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing: run scripts/setup scripts/packages-test/package.txt"
done

exec 9>"$lock"
flock -w 200 9 || fail "another run of this test holds $lock"

app_pid=
xvfb_pid=
wm_pid=
we_installed=
cleanup() {
    local status=$?
    set +e
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid"; wait "$app_pid" 2>/dev/null
    fi
    if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then
        kill -TERM "$wm_pid"; wait "$wm_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill -TERM "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null
    fi
    if [ -n "$we_installed" ]; then
        echo "cleanup: purging $pkg" >&2
        apt purge "$pkg" >&2
        # Whatever the install pulled in goes too (read from apt's own account, so a
        # package someone else installs meanwhile stays).
        local pulled_in
        pulled_in=$(new_packages "$work/apt-install.log")
        [ -z "$pulled_in" ] || apt purge $pulled_in >&2
        is_installed "$pkg" || rm -f "$marker"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if is_installed "$pkg"; then
    if [ -e "$marker" ]; then
        say "purging $pkg left installed by an interrupted earlier run"
        apt purge "$pkg"
        rm -f "$marker"
    else
        echo "SKIP: $pkg is installed on this machine and this test would remove it;" \
             "remove it first (apt-get purge $pkg)"
        exit $skip
    fi
fi

# --- 1. build the package --------------------------------------------------------------
rm -rf "$work"
mkdir -p "$work"
say "building the package with CPack in $work"
timeout 180 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$work"/${pkg}_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one ${pkg}_*.deb in $work"
deb=${debs[0]}
echo "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(field Package)" = "$pkg" ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)', project $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "architecture '$(field Architecture)'"
depends=$(field Depends)
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
# The dependencies as a list of package names, alternatives and versions dropped.
depends_names=$(printf '%s\n' "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' | sort -u)
for needed in libqt6widgets6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins; do
    grep -qx "$needed" <<<"$depends_names" || fail "Depends lacks $needed"
done
# The port layer talks to the kernel's ppdev itself.
! grep -q ieee1284 <<<"$depends_names" || fail "Depends names libieee1284"
grep -qx 'fonts-wine' <<<"$(field Recommends | tr ',' '\n' | tr -d ' ')" ||
    fail "fonts-wine is not recommended"

# Maintainer-free: joining group lp is the user's step, not the package's.
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort | tr '\n' ' ')
[ "$control_files" = "control md5sums " ] ||
    fail "control archive holds more than control and md5sums: $control_files"

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop_files=("$root"/usr/share/applications/*.desktop)
[ ${#desktop_files[@]} -eq 1 ] && [ -f "${desktop_files[0]}" ] ||
    fail "expected one desktop entry in usr/share/applications"
app_id=$(basename "${desktop_files[0]}" .desktop)
expected_files=$(printf '%s\n' \
    ./usr/bin/varelto \
    ./usr/share/doc/varelto/changelog.gz \
    ./usr/share/doc/varelto/copyright \
    ./usr/share/man/man1/varelto.1.gz \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/16x16/apps/$app_id.png" \
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png" | sort)
actual_files=$(cd "$root" && find . ! -type d | sort)
[ "$actual_files" = "$expected_files" ] ||
    fail "package contents differ from the expected files:
$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"
file -b "$root/usr/bin/varelto" | grep -q '^ELF .*executable' ||
    fail "usr/bin/varelto is not an ELF program: $(file -b "$root/usr/bin/varelto")"
[ -x "$root/usr/bin/varelto" ] || fail "usr/bin/varelto is not executable"
# Every library it needs is the system's: a search path of its own (an empty entry is the
# working directory) would let a library beside it, or in the user's current directory,
# stand in for Qt's.  The build tree's program, which scripts/open-panel runs, likewise.
for program in "$root/usr/bin/varelto" "$build/app/varelto"; do
    search_path=$(readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
    [ -z "$search_path" ] || fail "$program carries a library search path: $search_path"
done

# --- 2. Debian's rules ------------------------------------------------------------------
say "lintian $(basename "$deb")"
# Every finding shown, down to pedantic notes, and every one fails the test: a finding
# is either fixed or overridden with its reason (see docs/packaging.md).
lintian_status=0
lintian --pedantic --info --fail-on error,warning,info,pedantic "$deb" \
    >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian finds fault with the package (status $lintian_status)"

say "manual page"
manual=$root/usr/share/man/man1/varelto.1.gz
gzip -t "$manual" || fail "varelto.1.gz is not a sound gzip file"
# man as lintian runs it; groff's own stricter warnings on the source.
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
               man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null) ||
    fail "man cannot format varelto.1: $man_warnings"
[ -z "$man_warnings" ] || fail "man warns about varelto.1:
$man_warnings"
groff_warnings=$(gzip -dc "$manual" | groff -man -ww -z 2>&1) ||
    fail "groff cannot format varelto.1: $groff_warnings"
[ -z "$groff_warnings" ] || fail "groff warns about varelto.1:
$groff_warnings"
whatis=$(lexgrog "$manual") || fail "lexgrog finds no NAME line in varelto.1: $whatis"
echo "$whatis"
grep -q '"varelto - ' <<<"$whatis" || fail "varelto.1's NAME line is not about varelto: $whatis"
th=$(gzip -dc "$manual" | grep -m1 '^\.TH ') || fail "varelto.1 has no .TH line"
grep -qF "\"varelto $version\"" <<<"$th" || fail "varelto.1 does not name version $version: $th"
# Each section a reader looks for is there.
for section in SYNOPSIS OPTIONS 'EXIT STATUS' ENVIRONMENT FILES; do
    gzip -dc "$manual" | grep -qx "\.SH \"\?$section\"\?" || fail "varelto.1 has no $section section"
done

say "copyright and changelog"
copyright=$root/usr/share/doc/varelto/copyright
head -n1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format: $(head -n1 "$copyright")"
# The stanza for every file not named otherwise.
files_star_licence=$(awk '/^Files: \*$/ { stanza = 1; next }
                          stanza && /^License: / { print $2; exit }
                          /^$/ { stanza = 0 }' "$copyright")
[ "$files_star_licence" = GPL-3.0-or-later ] ||
    fail "the copyright file licenses Files: * under '$files_star_licence', not GPL-3.0-or-later"
# The licences it names are those the sources carry: LICENSES/ holds exactly the
# licences used (reuse lint checks that side).
named=$(sed -n 's/^License: \([^ ]*\)$/\1/p' "$copyright" | sort -u | tr '\n' ' ')
in_sources=$(cd "$source_dir/LICENSES" && ls -- *.txt | sed 's/\.txt$//' | sort -u | tr '\n' ' ')
[ "$named" = "$in_sources" ] ||
    fail "the copyright file names the licences '$named', LICENSES/ holds '$in_sources'"
changelog_head=$(gzip -dc "$root/usr/share/doc/varelto/changelog.gz" | head -n1)
echo "$changelog_head"
[[ $changelog_head == "$pkg ($version) "* ]] ||
    fail "the changelog's newest entry is not $version: $changelog_head"

# --- 3. desktop entry, icons, AppStream metadata ---------------------------------------
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
say "validating $app_id.desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
# Warnings and hints do not fail desktop-file-validate; here they do.
[ -z "$report" ] || fail "desktop-file-validate: $report"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = Varelto ] || fail "desktop entry Name is '$(key Name)'"
[ -n "$(key Comment)" ] && [ -n "$(key 'Comment\[es\]')" ] ||
    fail "desktop entry lacks an English or a Spanish Comment"
[ "$(key Exec)" = varelto ] || fail "desktop entry Exec is '$(key Exec)'"
[ "$(key Icon)" = "$app_id" ] || fail "desktop entry Icon is '$(key Icon)', not $app_id"
for size in 16 32; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," ||
        fail "${size}x${size} icon is $(file -b "$png")"
done

say "validating $app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metadata"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $app_id.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metadata names no screenshot"

# --- 4. install with apt, start the installed program ----------------------------------
# Which of the package's paths exist before it is installed: afterwards exactly these
# may remain.
paths=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | grep -v '^\.$' | sort -u)
existed_before=$(while read -r p; do [ ! -e "$p" ] || echo "$p"; done <<<"$paths")
packages_before=$(installed_packages)

say "installing with apt-get install $deb"
touch "$marker"
we_installed=yes
apt install "$deb" >"$work/apt-install.log" 2>&1 ||
    { cat "$work/apt-install.log" >&2; fail "apt-get install of the package failed"; }
is_installed "$pkg" || fail "$pkg is not installed after apt-get install"
for p in $(dpkg -L "$pkg"); do [ -e "$p" ] || fail "dpkg lists $p, which is not on disk"; done
[ "$(command -v varelto)" = /usr/bin/varelto ] || fail "varelto on PATH is '$(command -v varelto)'"

say "varelto --version and --help against the package and the manual page"
# Both end before any display or port is touched.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 /usr/bin/varelto "$@"; }
program_version=$(no_display --version) || fail "varelto --version ended with status $?"
echo "$program_version"
[ "$program_version" = "varelto $version" ] ||
    fail "varelto --version says '$program_version', the package is $version"
help=$(no_display --help) || fail "varelto --help ended with status $?"
# The page as a reader sees it, on lines long enough that no option is broken.
manual_text=$(gzip -dc /usr/share/man/man1/varelto.1.gz | groff -man -Tascii -rLL=300n -P-cbou 2>/dev/null)
help_options=$(grep -oE -- '(^|[^a-z-])--[a-z][a-z-]*' <<<"$help" | grep -oE -- '--[a-z-]+' | sort -u)
[ -n "$help_options" ] || fail "varelto --help lists no long option: $help"
for option in $help_options; do
    grep -qF -- "$option" <<<"$manual_text" || fail "varelto --help lists $option, the manual page does not"
done
echo "options in --help and in the manual page:" $help_options

say "starting /usr/bin/varelto on a private X server"
# -displayfd: the server picks a free display and writes its number once it is ready.
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp 8>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number in 20 s"
export DISPLAY=":$(head -n1 "$work/display")"
echo "DISPLAY=$DISPLAY"

# The program as the menu starts it: no test platform, no arguments.  Its home and
# runtime folders are the test's own, so Qt and fontconfig leave nothing on the machine.
session=$work/session
mkdir -p -m 0700 "$session/home" "$session/runtime"
# A window manager, as on a desktop: without one, Qt's X11 platform now and then lets a
# close request sent straight to the window go unanswered.
HOME="$session/home" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xcall wmctrl -m >/dev/null 2>&1 && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; fail "openbox did not start"; }
    sleep 0.1
done
xcall wmctrl -m >/dev/null 2>&1 || fail "openbox did not take the display in 10 s"
# One panel per port on a machine: the panel names its port in an abstract socket, which
# belongs to the network namespace.  Any other panel on 0x378 here (the user's, another
# test's) would make this one give way, so it gets a namespace of its own where the
# machine allows; it uses no network, and reaches the X server through its socket file.
isolate=()
if unshare --net true 2>/dev/null; then isolate=(unshare --net); fi
env -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
    HOME="$session/home" XDG_RUNTIME_DIR="$session/runtime" \
    "${isolate[@]}" /usr/bin/varelto >"$work/varelto.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 300); do
    window=$(xcall xdotool search --onlyvisible --name '^Varelto' 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null ||
        { cat "$work/varelto.log" >&2; fail "the installed program ended before showing a window"; }
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/varelto.log" >&2; fail "no window named Varelto appeared in 30 s"; }
title=$(xcall xdotool getwindowname "$window")
echo "window $window: $title"
xcall xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is not viewable"
[ "$(xcall xdotool getwindowpid "$window")" = "$app_pid" ] ||
    fail "the window does not belong to the started program"
# The desktop entry ties itself to the window through its WM_CLASS.
wm_class=$(xcall xprop -id "$window" WM_CLASS)
echo "$wm_class"
wm_class_key=$(key StartupWMClass)
if [ -n "$wm_class_key" ]; then
    grep -q "\"$wm_class_key\"" <<<"$wm_class" ||
        fail "StartupWMClass=$wm_class_key does not match the window's $wm_class"
fi

say "closing the window"
# wmctrl asks the window manager, which sends the window WM_DELETE_WINDOW as its close
# box does.
xcall wmctrl -i -c "$window" || fail "could not ask the window manager to close the window"
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program still runs 10 s after its window was closed"
app_status=0
wait "$app_pid" || app_status=$?
app_pid=
[ "$app_status" -eq 0 ] || { cat "$work/varelto.log" >&2; fail "the program ended with status $app_status"; }
kill -TERM "$wm_pid"; wait "$wm_pid" 2>/dev/null || true
wm_pid=
kill -TERM "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

# --- 5. remove, and nothing left -------------------------------------------------------
say "removing with apt-get remove $pkg"
apt remove "$pkg" >"$work/apt-remove.log" 2>&1 ||
    { cat "$work/apt-remove.log" >&2; fail "apt-get remove failed"; }
is_installed "$pkg" && fail "$pkg is still installed after apt-get remove"
# "config-files" here would mean a remove leaves something that only purge takes away.
case $(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true) in
    ''|not-installed) ;;
    *) fail "dpkg still keeps $pkg: $(dpkg-query -W -f='${db:Status-Status}' "$pkg")" ;;
esac
dpkg_records=$(find /var/lib/dpkg/info -maxdepth 1 -name "$pkg.*" -o -name "$pkg:*" | sort)
[ -z "$dpkg_records" ] || fail "dpkg keeps files of $pkg: $dpkg_records"
left=$(while read -r p; do
           [ -e "$p" ] || [ -L "$p" ] || continue
           grep -qxF "$p" <<<"$existed_before" || echo "$p"
       done <<<"$paths")
[ -z "$left" ] || fail "left behind after remove:
$left"
removed=$(comm -23 <(printf '%s\n' "$packages_before") <(installed_packages))
[ -z "$removed" ] || fail "packages gone after install and remove: $removed"
pulled_in=$(new_packages "$work/apt-install.log")
if [ -n "$pulled_in" ]; then
    say "removing what the install pulled in: $pulled_in"
    apt purge $pulled_in >>"$work/apt-remove.log" 2>&1 ||
        { cat "$work/apt-remove.log" >&2; fail "could not purge $pulled_in"; }
fi
we_installed=
rm -f "$marker"

echo "1 passed, 0 failed: the package builds, validates, installs, runs and removes cleanly"
