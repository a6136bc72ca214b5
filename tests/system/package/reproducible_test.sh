#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Debian package is reproducible: the last commit, checked out twice and built
# twice, gives byte-identical .deb files.  The two builds differ in everything that must
# not matter:
#   - where the sources and the build tree sit (different folders, different lengths);
#   - the dates of the source files (as in two clones made at different times);
#   - the umask, the time zone and the locale of the build.
# The second build configures a fresh tree and builds only what the package holds.  The
# first is the build under test when one is given and the checkout has no uncommitted
# changes (then it is a build of the last commit, made elsewhere and at another time),
# otherwise a fresh tree too.  No SOURCE_DATE_EPOCH is given unless the caller set one:
# the package takes its dates from the commit, as `cmake --build <dir> --target package`
# does.
#
# usage: reproducible_test.sh <source dir> <work dir> <build type> [<build under test>]
# Exit 77 (skipped) when the sources are not a git checkout.
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
build_type=${3:-RelWithDebInfo}
under_test=${4:-}
skip=77

say() { printf '== %s\n' "$*"; }
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

for tool in git cmake cpack ninja dpkg-deb dpkg-shlibdeps cmp; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing: run scripts/setup scripts/packages-test/package.txt"
done
if [ ! -e "$src/.git" ]; then
    echo "SKIP: $src is not a git checkout; the test builds the last commit twice"
    exit $skip
fi
rev=$(git -C "$src" rev-parse --verify HEAD 2>&1) || fail "git cannot read the last commit of $src: $rev"
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "note: uncommitted changes in $src are not part of this test; it builds $rev twice"
    under_test=
fi
# Each tree's build sits where the build under test sits beside its sources: the paths
# moc writes into what it generates run from the build to the sources.
build_in=../build
if [ -n "$under_test" ]; then
    build_in=$(realpath -m --relative-to="$src" "$under_test")
    case $build_in in
        ../../* | .. | .) under_test= build_in=../build ;; # outside a tree of this test's
    esac
fi

rm -rf "$work"
mkdir -p "$work"
trees=("$work/a" "$work/second-tree")

# Checkouts of the same commit (one, when the build under test is the first); the
# second one's files all dated 2001.
for tree in "${trees[@]}"; do
    [ "$tree" = "${trees[0]}" ] && [ -n "$under_test" ] && continue
    git clone -q --shared --no-checkout "$src" "$tree/src"
    git -C "$tree/src" -c advice.detachedHead=false checkout -q --detach "$rev"
done
find "${trees[1]}/src" -path '*/.git' -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +

# Builds what the package holds in build folder BUILD and packs it into TREE/package,
# with the logs in TREE.
pack() { # <tree> <build>
    local tree=$1 build=$2
    cmake --build "$build" --target varelto_package_contents >"$tree/build.log" 2>&1 ||
        { cat "$tree/build.log" >&2; fail "building $build failed"; }
    timeout 180 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tree/package" \
        >"$tree/cpack.log" 2>&1 ||
        { cat "$tree/cpack.log" >&2; fail "cpack failed for $build"; }
}
build() { # <tree> <umask> <TZ> <LC_ALL>
    local tree=$1
    say "building the package in $tree (umask $2, TZ=$3, LC_ALL=$4)"
    (
        umask "$2"
        export TZ=$3 LC_ALL=$4
        cmake -S "$tree/src" -B "$tree/src/$build_in" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
            -DBUILD_TESTING=OFF >"$tree/configure.log" 2>&1 ||
            { cat "$tree/configure.log" >&2; fail "configuring $tree failed"; }
        pack "$tree" "$tree/src/$build_in"
    )
}
if [ -n "$under_test" ]; then
    say "packaging the build under test, $under_test"
    mkdir -p "${trees[0]}"
    pack "${trees[0]}" "$under_test"
else
    build "${trees[0]}" 0022 UTC C.UTF-8
fi
build "${trees[1]}" 0077 Pacific/Auckland C

debs=()
for tree in "${trees[@]}"; do
    found=("$tree"/package/varelto_*.deb)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one varelto_*.deb in $tree/package"
    debs+=("${found[0]}")
done
ls -l "${debs[@]}"
sha256sum "${debs[@]}"

if ! cmp "${debs[0]}" "${debs[1]}"; then
    # Say where they part: the ar members, then the files inside.
    for deb in "${debs[@]}"; do
        ar tv "$deb"
        dpkg-deb -c "$deb" >"$deb.contents"
        mkdir -p "$deb.d" && dpkg-deb -R "$deb" "$deb.d"
    done
    diff "${debs[0]}.contents" "${debs[1]}.contents" || true
    diff -r "${debs[0]}.d" "${debs[1]}.d" || true
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "${debs[0]}" "${debs[1]}" || true
    else
        echo "diffoscope (Debian package diffoscope) explains the difference in detail"
    fi
    fail "the two builds of $rev gave different packages"
fi
echo "1 passed, 0 failed: two builds of $rev in different places gave the same package${under_test:+ (the first: $under_test)}"
