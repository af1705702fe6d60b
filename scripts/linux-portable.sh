#!/usr/bin/env bash
# Proves the portable Linux archive that scripts/package.sh makes on systems without Qt: for each
# of Debian 13 (trixie) and Debian 12 (bookworm) it makes a fresh root with
# `debootstrap --variant=minbase`, installs into it only what a desktop has anyway (the list
# below: the X and Wayland client libraries, OpenGL, fontconfig with a font, GLib, D-Bus; no
# Qt), unpacks the archive there and, under chroot with /proc mounted,
#   1. checks with ldd that every library the programs, the bundled libraries and the plugins
#      load is found, either inside the archive or in a package of that list;
#   2. runs tambrix-cli scan and loadout on the example maps (the same bytes as outside the
#      root) and tambrix --check on the offscreen platform;
#   3. then installs Xvfb, starts the window program on it with the example map, and saves a
#      screenshot outside the root;
#   4. and does the same on Wayland, in Weston on a virtual screen, with Qt's Wayland plugin.
# Run it as root; it is not part of the test command.
#
#   sudo bash scripts/linux-portable.sh [ARCHIVE]
#
# ARCHIVE is by default the one in build/package. The screenshots go to build/package/roots
# (TAMBRIX_SHOTS=DIR puts them elsewhere), two per release: RELEASE-window.png (X11) and
# RELEASE-wayland.png.
# TAMBRIX_RELEASES names the releases (by default "trixie bookworm"), TAMBRIX_DEBIAN_MIRROR the
# Debian mirror (by default http://deb.debian.org/debian). The downloaded packages are kept in
# TAMBRIX_ROOT_CACHE (by default /var/cache/tambrix-roots), so that a second run downloads
# nothing again. The roots are made under ${TMPDIR:-/var/tmp} and removed at the end, whatever
# happens; TAMBRIX_KEEP_ROOT=1 keeps them for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [[ $(id -u) -ne 0 ]]; then
    echo "linux-portable.sh: run it as root (it makes roots with debootstrap and enters them with chroot)" >&2
    exit 1
fi
shopt -s nullglob
if (($# > 0)); then
    archive=$(realpath "$1")
else
    archives=(build/package/tambrix-*-linux-x86_64.tar.gz)
    if ((${#archives[@]} != 1)); then
        echo "linux-portable.sh: expected one portable archive in build/package; run scripts/package.sh" >&2
        exit 1
    fi
    archive=$(realpath "${archives[0]}")
fi
name=$(basename "$archive" .tar.gz)
releases=(${TAMBRIX_RELEASES:-trixie bookworm})
mirror=${TAMBRIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${TAMBRIX_ROOT_CACHE:-/var/cache/tambrix-roots}
shots=${TAMBRIX_SHOTS:-$repo/build/package/roots}
mkdir -p "$shots"
shots=$(realpath "$shots")

# What a desktop has anyway: the libraries of its X and Wayland sessions, OpenGL, its fonts, and
# what every desktop program of it uses. The names that Debian 13 changed with its move to a
# 64-bit time_t come per release.
desktop=(
    libc6 libstdc++6 libgcc-s1 libgomp1 zlib1g libzstd1 liblzma5
    libx11-6 libx11-xcb1 libxcb1 libxcb-render0 libxcb-shm0 libxcb-randr0 libxcb-xfixes0
    libxcb-sync1 libxcb-glx0 libxext6 libxrender1 libxcursor1 libxkbcommon0
    libwayland-client0 libwayland-cursor0 libwayland-egl1
    libgl1 libegl1 libglx0 libopengl0
    fontconfig libfontconfig1 fonts-dejavu-core libfreetype6 libharfbuzz0b
    libdbus-1-3 libsystemd0
)
declare -A per_release=(
    [bookworm]="libglib2.0-0 libpng16-16"
    [trixie]="libglib2.0-0t64 libpng16-16t64"
)
# For the screenshots only, installed after the checks: an X server and a Wayland compositor,
# each on a virtual screen, and how the compositor's release starts it without a display.
screen=(xvfb weston)
declare -A headless_weston=(
    [bookworm]="--backend=headless-backend.so --use-pixman"
    [trixie]="--backend=headless --renderer=pixman"
)

map_vmf=$repo/examples/quillmere_example.vmf
map_bsp=$repo/examples/quillmere_example.bsp
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tambrix-portable.XXXXXX")
chmod 755 "$work"
roots=()
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Processes left inside a root (the window program, Xvfb).
end_left_processes() { # ROOT
    local process round found
    for round in 1 2 3 4 5 6 7 8 9 10; do
        found=0
        for process in /proc/[0-9]*; do
            if [[ $(readlink "$process/root" 2>/dev/null) == "$1" ]]; then
                kill -KILL "${process#/proc/}" 2>/dev/null || true
                found=1
            fi
        done
        ((found)) || return 0
        sleep 0.5
    done
}
# Everything mounted below a root, deepest first.
unmount_all() { # ROOT
    local target
    while read -r target; do
        umount -R "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
    done < <(findmnt -rn -o TARGET | grep -F -- "$1/" | sort -r)
}
finish() {
    local status=$? root left=0
    for root in "${roots[@]}"; do
        end_left_processes "$root"
        unmount_all "$root"
        if findmnt -rn -o TARGET | grep -qF -- "$root/"; then
            echo "linux-portable.sh: still mounted below $root; left in place" >&2
            left=1
        fi
    done
    if ((left)); then
        :
    elif [[ ${TAMBRIX_KEEP_ROOT:-0} == 1 ]]; then
        echo "linux-portable.sh: the roots are kept in $work"
    else
        # --one-file-system: never into a mount that unmounting missed.
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The host's own bytes of the companion from the archive, to compare with those in each root.
mkdir -p "$work/host"
tar -xzf "$archive" -C "$work/host"
host_cli=$work/host/$name/tambrix-cli
"$host_cli" scan "$map_bsp" >"$work/host/scan.txt"
"$host_cli" loadout "$map_vmf" --color=never >"$work/host/loadout.txt"

seconds_since() { echo $(($(date +%s) - $1)); }

check_release() { # RELEASE
    local release=$1 root=$work/$1 started step
    roots+=("$root")
    mkdir -p "$root" "$cache/$release"
    started=$(date +%s)
    step=$started
    echo "== $release: debootstrap --variant=minbase into $root (mirror $mirror)"
    if ! debootstrap --variant=minbase --cache-dir="$cache/$release" "$release" "$root" "$mirror" \
        >"$work/$release-debootstrap.log" 2>&1; then
        tail -n 30 "$work/$release-debootstrap.log" >&2
        fail "$release: debootstrap failed"
        return
    fi
    echo "   root made in $(seconds_since "$step") s"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    # The packages downloaded once are kept outside the root for the next run.
    mount --bind "$cache/$release" "$root/var/cache/apt/archives"
    # A command in the root, with the environment of a login and nothing of this one.
    in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive XDG_RUNTIME_DIR=/tmp/runtime "$@"; }

    step=$(date +%s)
    local packages=("${desktop[@]}" ${per_release[$release]})
    echo "   installing what a desktop has: ${packages[*]}"
    if ! in_root apt-get update -qq >"$work/$release-apt.log" 2>&1 ||
        ! in_root apt-get install -y -qq --no-install-recommends "${packages[@]}" \
            >>"$work/$release-apt.log" 2>&1; then
        tail -n 30 "$work/$release-apt.log" >&2
        fail "$release: installing the desktop's packages failed"
        return
    fi
    echo "   $(in_root dpkg-query -W -f='.\n' | wc -l) packages installed in $(seconds_since "$step") s"
    if in_root dpkg-query -W -f='${Package}\n' | grep -i 'qt'; then
        fail "$release: the root holds a Qt package"
    fi
    echo "   glibc $(in_root ldd --version | sed -n '1s/.* //p')"

    mkdir -p "$root/opt" "$root/maps"
    tar -xzf "$archive" -C "$root/opt"
    cp "$map_vmf" "$map_bsp" "$root/maps/"
    local program=/opt/$name

    # 1. Every library found, inside the archive or in a package of the root.
    local file objects=() inside=0 outside=() missing=()
    while IFS= read -r file; do
        objects+=("${file#"$root"}")
    done < <(find "$root$program" -type f \( -name 'tambrix' -o -name 'tambrix-cli' -o -name '*.so*' \))
    local soname arrow path rest
    for file in "${objects[@]}"; do
        while read -r soname arrow path rest; do
            [[ $arrow == "=>" ]] || continue
            if [[ $path == not ]]; then
                missing+=("$soname (of ${file#"$program/"})")
            elif [[ $path == "$program/"* ]]; then
                inside=$((inside + 1))
            else
                outside+=("$path")
            fi
        done < <(in_root ldd "$file")
    done
    local owners
    owners=$(printf '%s\n' "${outside[@]}" | sort -u | while read -r path; do
        real=$(in_root realpath "$path")
        in_root dpkg-query -S "$path" 2>/dev/null || in_root dpkg-query -S "$real" 2>/dev/null ||
            in_root dpkg-query -S "/usr${real#/usr}" 2>/dev/null ||
            in_root dpkg-query -S "${real#/usr}" 2>/dev/null || echo "NONE: $path"
    done | sed 's/:.*//' | sort -u | tr '\n' ' ')
    if ((${#missing[@]})); then
        fail "$release: ldd finds no $(printf '%s, ' "${missing[@]}")"
    fi
    if [[ $owners == *NONE* ]]; then
        fail "$release: a library that no package holds: $owners"
    fi
    echo "   ldd on ${#objects[@]} programs, libraries and plugins: $inside links inside the archive," \
        "the rest from $owners"

    # 2. The companion and the window program's check, without a display.
    if in_root "$program/tambrix-cli" scan /maps/quillmere_example.bsp >"$work/$release-scan.txt" &&
        cmp -s "$work/$release-scan.txt" "$work/host/scan.txt"; then
        echo "   tambrix-cli scan: $(grep -c . "$work/$release-scan.txt") lines, as outside the root"
    else
        fail "$release: tambrix-cli scan differs from the host's: $(head -c 300 "$work/$release-scan.txt")"
    fi
    if in_root "$program/tambrix-cli" loadout /maps/quillmere_example.vmf --color=never \
        >"$work/$release-loadout.txt" && cmp -s "$work/$release-loadout.txt" "$work/host/loadout.txt"; then
        echo "   tambrix-cli loadout: the same bytes as outside the root"
    else
        fail "$release: tambrix-cli loadout differs from the host's"
    fi
    local out
    mkdir -p "$root/tmp/runtime"
    chmod 700 "$root/tmp/runtime"
    if out=$(in_root QT_QPA_PLATFORM=offscreen timeout 60 "$program/tambrix" --check \
        /maps/quillmere_example.vmf 2>&1) && grep -q '^WeaponSpawns - 3$' <<<"$out"; then
        echo "   tambrix --check (offscreen): $(tr '\n' ' ' <<<"$out" | head -c 200)"
    else
        fail "$release: tambrix --check failed: $out"
    fi

    # 3. The window on a virtual display, and its picture.
    step=$(date +%s)
    if ! in_root apt-get install -y -qq --no-install-recommends "${screen[@]}" \
        >>"$work/$release-apt.log" 2>&1; then
        tail -n 30 "$work/$release-apt.log" >&2
        fail "$release: installing Xvfb and Weston failed"
        return
    fi
    echo "   Xvfb and Weston installed in $(seconds_since "$step") s"
    mkdir -p "$root/tmp/fb"
    (exec chroot "$root" /usr/bin/env -i /usr/bin/Xvfb :7 -screen 0 1280x800x24 -fbdir /tmp/fb -nolisten tcp \
        >"$work/$release-xvfb.log" 2>&1) &
    local xvfb=$! tries
    for tries in $(seq 50); do
        [[ -S $root/tmp/.X11-unix/X7 ]] && break
        sleep 0.2
    done
    (exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 \
        XDG_RUNTIME_DIR=/tmp/runtime DISPLAY=:7 "$program/tambrix" /maps/quillmere_example.vmf \
        >"$work/$release-window.log" 2>&1) &
    local window=$!
    sleep 8
    # What the running program has loaded, the plugins Qt opened among it: the archive's own, and
    # the rest from the root's packages.
    local maps mine theirs
    maps=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$window/maps" 2>/dev/null | sort -u)
    mine=$(grep -c "^$root$program/" <<<"$maps" || true)
    theirs=$(grep -v "^$root$program/" <<<"$maps" | grep -vc "^$root/usr/lib/\|^$root/lib" || true)
    if ((theirs)) || ! grep -q "^$root$program/plugins/platforms/libqxcb.so$" <<<"$maps"; then
        fail "$release: the window program loaded libraries from outside the root or no xcb plugin"
    else
        echo "   the running window has $mine libraries of the archive loaded, among them the plugins" \
            "$(grep "^$root$program/plugins/" <<<"$maps" | sed "s|^$root$program/plugins/||" | tr '\n' ' ')"
    fi
    local shot=$shots/$release-window.png
    if ! kill -0 "$window" 2>/dev/null; then
        fail "$release: the window program ended at once: $(head -c 500 "$work/$release-window.log")"
    elif convert "xwd:$root/tmp/fb/Xvfb_screen0" "$shot" 2>/dev/null; then
        local colours
        colours=$(identify -format '%k' "$shot")
        if ((colours < 16)); then
            fail "$release: the screenshot shows no window ($colours colours)"
        else
            echo "   the window on Xvfb: $shot ($colours colours)"
        fi
    else
        fail "$release: no screenshot of the virtual display"
    fi
    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    if [[ -s $work/$release-window.log ]]; then
        echo "   the window program said: $(head -c 400 "$work/$release-window.log" | tr '\n' ' ')"
    fi
    # A portable copy: what the window program keeps between runs lies beside it, nothing in the
    # home folder.
    if [[ -s $root$program/tambrix.ini && ! -e $root/root/.config/tambrix ]]; then
        echo "   the recent maps went to tambrix.ini beside the program, nothing to ~/.config"
    else
        fail "$release: the archive's programs did not keep their settings beside themselves"
    fi

    # 4. The window on Wayland, with Qt's Wayland plugin, in Weston on a virtual screen.
    mkdir -p "$root/tmp/shots"
    (exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root XDG_RUNTIME_DIR=/tmp/runtime \
        /usr/bin/weston ${headless_weston[$release]} --socket=wayland-7 --width=1024 --height=700 \
        --debug >"$work/$release-weston.log" 2>&1) &
    local weston=$!
    for tries in $(seq 50); do
        [[ -S $root/tmp/runtime/wayland-7 ]] && break
        sleep 0.2
    done
    (exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 \
        XDG_RUNTIME_DIR=/tmp/runtime WAYLAND_DISPLAY=wayland-7 QT_QPA_PLATFORM=wayland \
        "$program/tambrix" /maps/quillmere_example.vmf >"$work/$release-wayland.log" 2>&1) &
    window=$!
    sleep 8
    maps=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$window/maps" 2>/dev/null | sort -u)
    if ! kill -0 "$window" 2>/dev/null; then
        fail "$release: the window program ended at once on Wayland: $(head -c 500 "$work/$release-wayland.log")"
    elif ! grep -q "^$root$program/plugins/platforms/libqwayland-generic.so$" <<<"$maps" ||
        ! grep -q "^$root$program/plugins/wayland-shell-integration/libxdg-shell.so$" <<<"$maps"; then
        fail "$release: the window on Wayland loaded not the archive's Wayland plugins"
    else
        echo "   the running window on Wayland has the plugins" \
            "$(grep "^$root$program/plugins/" <<<"$maps" | sed "s|^$root$program/plugins/||" | tr '\n' ' ')"
        shot=$shots/$release-wayland.png
        rm -f "$root"/tmp/shots/*.png
        in_root WAYLAND_DISPLAY=wayland-7 sh -c 'cd /tmp/shots && weston-screenshooter' \
            >>"$work/$release-weston.log" 2>&1 || true
        local taken=("$root"/tmp/shots/*.png)
        if ((${#taken[@]} == 1)) && cp "${taken[0]}" "$shot"; then
            echo "   the window on Weston: $shot"
        else
            fail "$release: no screenshot of the Wayland screen"
        fi
    fi
    kill "$window" "$weston" 2>/dev/null || true
    wait "$window" "$weston" 2>/dev/null || true

    end_left_processes "$root"
    unmount_all "$root"
    if ! findmnt -rn -o TARGET | grep -qF -- "$root/" && [[ ${TAMBRIX_KEEP_ROOT:-0} != 1 ]]; then
        rm -rf --one-file-system "$root"
    fi
    echo "   $release done in $(seconds_since "$started") s"
}

for release in "${releases[@]}"; do
    check_release "$release"
done

if ((failures)); then
    echo "linux-portable.sh: $failures failed" >&2
    exit 1
fi
echo "linux-portable.sh: $name runs in fresh ${releases[*]} roots"
