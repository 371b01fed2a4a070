#!/usr/bin/env bash
# The .deb as a user gets it: made with CPack from a built tree and checked by lintian (no error,
# no warning), its Depends (what the app needs to start and to translate English into Spanish
# offline) and Recommends (the other apertium pairs) read, installed, its programs checked for
# hardening (relocations read-only and bound at start, fortified calls, a stack protector, no
# library search path), its desktop entry and metainfo validated, the app started from the entry's
# Exec line under the test display, where it must show its window and translate English speech
# into Spanish offline with the installed files; then removed. Every shared object the running app
# and its local Space map must come from a package the .deb depends on (directly or through
# others), so a missing dependency shows here.
#
# Usage: package_test.sh BUILD_FOLDER [--system]
#   By default the package is unpacked into a scratch folder and its dependencies are checked with
#   a simulated apt-get install. --system installs it on this machine with apt-get (as root) and
#   removes it afterwards.
# Needs the test environment (scripts/test-env.sh): the display, the sound server and its devices.
set -euo pipefail
build=$(cd "$1" && pwd)
mode=${2:-scratch}
[[ $mode == scratch || $mode == --system ]] || { echo "usage: $0 BUILD_FOLDER [--system]" >&2; exit 2; }
app_id=app.zarnu.zarnu

work=$(mktemp -d /tmp/zarnu-package-test.XXXXXX)
pids=()
installed_on_system=""
finish() {
    set +e
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [[ -n $installed_on_system ]]; then
        apt-get -o DPkg::Lock::Timeout=600 remove -y -q zarnu >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "--- ${SECONDS}s: $*"; }

step "Making the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(find "$work/package" -maxdepth 1 -name 'zarnu_*.deb')
[[ -f $deb ]] || fail "cpack made no zarnu_*.deb"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Version), $(du -k "$deb" | cut -f1) kB"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
# The package names of a relation field, one a line, versions and alternatives dropped.
names() {
    sed -e 's/([^)]*)//g' -e 's/|/,/g' <<<"$1" | tr ',' '\n' | tr -d ' ' | grep -v '^$' || true
}
names "$depends" >"$work/depends"
names "$recommends" >"$work/recommends"
# dpkg-shlibdeps found the libraries the programs link; the speech model is read once at start,
# so the check of the files in use below cannot see it.
for needed in libqt6quick6 libpulse0 libpocketsphinx3 libespeak-ng1 pocketsphinx-en-us apertium \
    apertium-eng-spa; do
    grep -qx "$needed" "$work/depends" || fail "Depends does not name $needed"
done
# What only widens the app: the pairs to Catalan and through it to Portuguese, French and Italian
# (and the constraint grammar only they call). Installed by default, but not forced.
for wider in apertium-eng-cat apertium-por-cat apertium-fra-cat apertium-cat-ita cg3; do
    ! grep -qx "$wider" "$work/depends" || fail "Depends names $wider, which only widens the app"
done
for wider in apertium-eng-cat apertium-por-cat apertium-fra-cat apertium-cat-ita; do
    grep -qx "$wider" "$work/recommends" || fail "Recommends does not name $wider"
done

step "lintian"
# Fails on any error or warning; what it says is shown either way.
lintian_status=0
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
cat "$work/lintian.log"
[[ $lintian_status -eq 0 ]] || fail "lintian reports errors or warnings (status $lintian_status)"

step "Installing ($mode)"
if [[ $mode == --system ]]; then
    [[ $(id -u) -eq 0 ]] || fail "--system installs with apt-get and needs root"
    apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$deb" \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
    installed_on_system=yes
    prefix=/usr
else
    # Everything it depends on must already be here (the test machine has the runtime packages),
    # so a simulated install adds nothing but the package itself.
    apt-get install -s --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "the package's dependencies cannot be met"; }
    extra=$(sed -n 's/^Inst \([^ ]*\).*/\1/p' "$work/apt.log" | grep -vx zarnu || true)
    [[ -z $extra ]] || fail "installing would also install packages missing here: $extra"
    dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
fi
for program in zarnu zarnu-space zarnu-call; do
    [[ -x $prefix/bin/$program ]] || fail "$prefix/bin/$program is not installed"
done

step "Hardening of the installed programs"
# The sanitized build checks buffers and the stack itself and is built without fortified functions
# or a stack protector; the rest holds for every build.
sanitized=$(grep -q '^ZARNU_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" && echo yes || true)
for program in zarnu zarnu-space zarnu-call; do
    file=$prefix/bin/$program
    dynamic=$(readelf -dW "$file")
    search=$(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" || true)
    [[ -z $search ]] || fail "$program carries a library search path: $search"
    grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" ||
        fail "$program binds its symbols lazily (no BIND_NOW): $(grep -E 'FLAGS' <<<"$dynamic")"
    readelf -lW "$file" | grep -q GNU_RELRO || fail "$program has no read-only relocations (RELRO)"
    [[ -n $sanitized ]] && continue
    symbols=$(readelf --dyn-syms -W "$file")
    grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fail "$program calls no fortified function"
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
done
if [[ -n $sanitized ]]; then
    echo "zarnu, zarnu-space and zarnu-call: no RUNPATH, BIND_NOW, RELRO (sanitized build)"
else
    echo "zarnu, zarnu-space and zarnu-call: no RUNPATH, BIND_NOW, RELRO, fortified, stack protector"
fi

step "Manual pages"
# Each program's page names every option its --help prints (roff writes a hyphen as \-).
for program in zarnu zarnu-space zarnu-call; do
    page=$prefix/share/man/man1/$program.1.gz
    [[ -f $page ]] || fail "$program has no manual page"
    text=$(zcat "$page" | sed 's/\\-/-/g')
    for option in $("$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "$option" <<<"$text" || fail "the manual page of $program lacks $option"
    done
done

step "Desktop entry, metainfo and icons"
entry=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 48 64 128 256; do
    file=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
    [[ $(file -b "$file" 2>&1) == "PNG image data, $size x $size, "* ]] ||
        fail "$file is not a $size x $size PNG: $(file -b "$file" 2>&1)"
done

# No Space is named: the app starts the installed offline Space itself, as for a new user.
unset ZARNU_SPACE

step "Starting the app from the entry's Exec line"
# Stored choices of a user of its own: English to Spanish, played on the second playback device.
config=$work/config
mkdir -p "$config/$app_id"
cat >"$config/$app_id/preferences.conf" <<'INI'
[General]
fromlang="\"English\""
tolang="\"Spanish\""
outputdevice="\"zarnu_headphones\""
INI
exec_line=$(sed -n 's/^Exec=//p' "$entry")
# shellcheck disable=SC2086 # the Exec line is a command with its arguments
PATH=$prefix/bin:$PATH XDG_CONFIG_HOME=$config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    $exec_line >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
window=""
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the app ended at start"; }
    sleep 0.1
done
[[ -n $window ]] || fail "the app showed no window"
xwininfo -id "$window" >"$work/window"
grep -q "Map State: IsViewable" "$work/window" || fail "the window is not viewable"
grep -q "Width: 400" "$work/window" && grep -q "Height: 600" "$work/window" ||
    fail "the window is not 400 x 600: $(grep -E 'Width|Height' "$work/window" | tr -s ' \n' ' ')"
[[ $(xdotool getwindowname "$window") == Zarnu ]] || fail "the window's title is not Zarnu"
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ $wm_class == "$startup_class" ]] ||
    fail "the window's class \"$wm_class\" is not the entry's StartupWMClass \"$startup_class\""
icons=$(xprop -len 4000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 128 256; do
    grep -q "($size x $size)" <<<"$icons" || fail "the window icon has no $size x $size image: $icons"
done
echo "Window $window: 400 x 600, class $wm_class, icons $icons"

step "Translating English speech offline"
flite -voice slt -t "Where is the railway station?" -o "$work/speech.wav"
# A null sink renders in blocks until it has been played to once; this warms the microphone up.
paplay --latency-msec=20 --device=mic_feed "$work/speech.wav"
# The record button sits in the middle of the record screen.
sleep 1
xdotool mousemove --window "$window" 200 290 click 1
sleep 0.5
paplay --latency-msec=20 --device=mic_feed "$work/speech.wav"
sleep 0.3
# 15 s of what reaches the chosen playback device, from just before the second press.
parec --latency-msec=50 --device=zarnu_headphones.monitor --format=s16le --rate=16000 \
    --channels=1 2>/dev/null | head -c 480000 >"$work/played.raw" &
listener=$!
pids+=("$listener")
xdotool mousemove --window "$window" 200 290 click 1
# The app's own Space writes its log into the app's.
for _ in $(seq 600); do
    grep -q "offline job" "$work/app.log" && break
    sleep 0.1
done
grep "offline job" "$work/app.log" || { cat "$work/app.log" >&2; fail "the local Space ran no job"; }
grep -q "offline job, English to Spanish" "$work/app.log" || fail "the job was not English to Spanish"
space_pid=$(pgrep -P "$app_pid" -x zarnu-space || true)
[[ -n $space_pid ]] || fail "the app has no zarnu-space of its own running"
[[ $(readlink "/proc/$space_pid/exe") == "$(readlink -f "$prefix/bin/zarnu-space")" ]] ||
    fail "the app started $(readlink "/proc/$space_pid/exe"), not the installed zarnu-space"
# parec ends on the closed pipe once head has its bytes.
wait "$listener" || true
level=$(sox -t raw -e signed -b 16 -r 16000 -c 1 "$work/played.raw" -n stat 2>&1 |
    sed -n 's/^RMS *amplitude: *//p')
echo "Level heard on the chosen device: $level"
awk -v level="$level" 'BEGIN { exit !(level > 0.005) }' ||
    { cat "$work/app.log" >&2; fail "no translated speech was heard on zarnu_headphones"; }

step "Every file in use comes from the package's dependencies"
# The processes: the app, its Space and the translation pipelines the Space started. The files:
# what they map (programs, libraries, plugins) and the files their command lines name (the
# pipelines' dictionaries).
processes=("$app_pid")
for ((i = 0; i < ${#processes[@]}; i++)); do
    for child in $(ps -o pid= --ppid "${processes[$i]}"); do
        processes+=("$child")
    done
done
for pid in "${processes[@]}"; do
    awk '$6 ~ /^\// {print $6}' "/proc/$pid/maps" 2>/dev/null || true
    { tr '\0' '\n' <"/proc/$pid/cmdline" | grep '^/' || true; } 2>/dev/null | while read -r path; do
        [[ ! -f $path ]] || echo "$path"
    done
done | sort -u | grep -v "^$work/" >"$work/in_use"
# The packages reachable from the .deb's Depends (alternatives and virtual packages included), and
# the essential ones, which every Debian system has, and the package itself.
dpkg-query -W -f='${Package} ${Status}\t${Provides}\t${Depends}, ${Pre-Depends}\t${Essential}\n' |
    awk -F'\t' '$1 ~ / installed$/ { split($1, name, " "); print name[1] "\t" $2 "\t" $3 "\t" $4 }' \
        >"$work/installed"
awk -F'\t' -v roots="$depends" '
    function names(list, out,    parts, n, i) {
        gsub(/\([^)]*\)/, "", list); gsub(/:any/, "", list); gsub(/[|]/, ",", list)
        n = split(list, parts, ",")
        for (i = 1; i <= n; i++) { gsub(/ /, "", parts[i]); if (parts[i] != "") out[parts[i]] = 1 }
    }
    {
        deps[$1] = $3
        if ($4 == "yes") essential[$1] = 1
        split("", provided); names($2, provided)
        for (p in provided) providers[p] = providers[p] " " $1
    }
    END {
        split("", queue); names(roots, queue)
        for (p in essential) queue[p] = 1
        changed = 1
        while (changed) {
            changed = 0
            for (p in queue) {
                if (p in seen) continue
                seen[p] = 1; changed = 1
                split("", next_); names(deps[p], next_)
                n = split(providers[p], via, " ")
                for (i = 1; i <= n; i++) next_[via[i]] = 1
                for (q in next_) queue[q] = 1
            }
        }
        for (p in seen) print p
        print "zarnu"
    }' "$work/installed" | sort >"$work/reachable"
# The owner of each file, from dpkg's file lists in one pass; /lib is /usr/lib on this system.
# Fonts are left out: the program carries its own and uses an installed copy only when there is one.
grep -v '^/usr/share/fonts/' "$work/in_use" | sed 's|^/usr/|/|' | sort -u >"$work/wanted"
sed 's|^|/usr|' "$work/wanted" | cat - "$work/wanted" >"$work/candidates"
grep -F -x -f "$work/candidates" /var/lib/dpkg/info/*.list |
    sed -e 's|^/var/lib/dpkg/info/\([^:]*\)\(:[^:]*\)\?\.list:|\1 |' -e 's| /usr/| /|' |
    sort -u -k2,2 >"$work/owners"
unowned=$(cut -d' ' -f2 "$work/owners" | sort | comm -13 - "$work/wanted")
missing=$(awk 'NR == FNR { reachable[$1] = 1; next } !($1 in reachable) { print $1 " (" $2 ")" }' \
    "$work/reachable" "$work/owners")
echo "$(wc -l <"$work/wanted") files in use; owned by no package: $(echo $unowned)"
[[ -z $missing ]] || fail "in use but not among the package's dependencies: $(echo $missing)"

step "Removing"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
for _ in $(seq 50); do
    kill -0 "$space_pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$space_pid" 2>/dev/null || fail "the app's Space outlived the app"
if [[ -n $installed_on_system ]]; then
    apt-get -o DPkg::Lock::Timeout=600 remove -y -q zarnu >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt-get could not remove the package"; }
    installed_on_system=""
    for file in /usr/bin/zarnu /usr/bin/zarnu-space "$entry"; do
        [[ ! -e $file ]] || fail "$file is still there after removal"
    done
fi
echo "The package installs, runs and translates offline."
