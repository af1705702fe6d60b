#!/usr/bin/env bash
# Runs the whole test command (.ci/run) on a fresh minimal Debian 12, as a new machine has it:
# makes a root with `debootstrap --variant=minbase bookworm`, which leaves the classic one-line
# /etc/apt/sources.list and nothing in sources.list.d, clones the repository's main branch into
# it with the shared folder (../shared beside the repository) beside the clone, and runs
# `bash .ci/run` there under chroot, with no standard input, as CI does. Run it as root before a
# change that touches the set-up scripts lands; it is not part of the test command.
#
#   sudo bash scripts/fresh-root.sh [REF]      REF: what to clone, by default main
#
# The root is made in a new folder under ${TMPDIR:-/var/tmp} and removed at the end;
# TAMBRIX_FRESH_ROOT=DIR makes it there instead (DIR must not exist yet), and TAMBRIX_KEEP_ROOT=1
# keeps it for a look afterwards. TAMBRIX_DEBIAN_MIRROR names the Debian mirror (by default
# http://deb.debian.org/debian).
# CMAKE_BUILD_PARALLEL_LEVEL, CTEST_PARALLEL_LEVEL, TAMBRIX_JOBS and TAMBRIX_FUZZ_SECONDS are
# handed on to the run when set. Exits with the status of .ci/run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
    echo "fresh-root.sh: run it as root (it makes a root with debootstrap and enters it with chroot)" >&2
    exit 1
fi

ref=${1:-main}
repo=$PWD
shared=$(cd .. && pwd)/shared
mirror=${TAMBRIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}

if ! git -C "$repo" rev-parse --verify --quiet "$ref^{commit}" >/dev/null; then
    echo "fresh-root.sh: no commit $ref in $repo" >&2
    exit 1
fi
if [[ ! -d $shared ]]; then
    echo "fresh-root.sh: no shared folder at $shared" >&2
    exit 1
fi

# debootstrap is a tool of this script alone, so it is installed here, not by install-deps.sh.
if ! command -v debootstrap >/dev/null; then
    echo "== installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

if [[ -n ${TAMBRIX_FRESH_ROOT:-} ]]; then
    root=$TAMBRIX_FRESH_ROOT
    if [[ -e $root ]]; then
        echo "fresh-root.sh: $root exists already; name a folder that does not" >&2
        exit 1
    fi
    mkdir -p "$root"
else
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/tambrix-fresh.XXXXXX")
fi
root=$(cd "$root" && pwd)
# mktemp makes its folder for its owner alone; the root folder of a machine is open to all, and
# tests that run as another user must reach their files through it.
chmod 755 "$root"

# Processes the run left inside the root (a Wine server waits a minute after its last program).
end_left_processes() {
    local process round found
    for round in 1 2 3 4 5 6 7 8 9 10; do
        found=0
        for process in /proc/[0-9]*; do
            if [[ $(readlink "$process/root" 2>/dev/null) == "$root" ]]; then
                kill -KILL "${process#/proc/}" 2>/dev/null || true
                found=1
            fi
        done
        ((found)) || return 0
        sleep 0.5
    done
}
# Everything mounted below the root, deepest first.
unmount_all() {
    local target
    while read -r target; do
        umount -R "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
    done < <(findmnt -rn -o TARGET | grep -F -- "$root/" | sort -r)
}
finish() {
    local status=$?
    end_left_processes
    unmount_all
    if findmnt -rn -o TARGET | grep -qF -- "$root/"; then
        echo "fresh-root.sh: still mounted below $root; left in place" >&2
    elif [[ ${TAMBRIX_KEEP_ROOT:-0} == 1 ]]; then
        echo "fresh-root.sh: the root is kept in $root"
    else
        # --one-file-system: never into a mount that unmounting missed.
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$(date +%s)
echo "== debootstrap --variant=minbase bookworm into $root (mirror $mirror)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 30 "$root.debootstrap.log" >&2
    rm -f "$root.debootstrap.log"
    exit 1
}
rm -f "$root.debootstrap.log"

# debootstrap writes the classic one-line sources.list: the release alone, without its security
# and update suites, so that the packages (and the source packages the Windows libraries are
# built from) are those of the release's last point version.
if ! grep -q '^deb ' "$root/etc/apt/sources.list"; then
    echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
fi
rm -f "$root/etc/apt/sources.list.d/"*
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== cloning $ref ($(git -C "$repo" rev-parse --short "$ref")) with shared/ beside it"
mkdir -p "$root/work"
git clone -q --no-hardlinks "$repo" "$root/work/tambrix"
git -C "$root/work/tambrix" checkout -q -B main "$(git -C "$repo" rev-parse "$ref")"
cp -r "$shared" "$root/work/shared"
# CI's copy of the shared folder cannot be written.
chmod -R a-w "$root/work/shared"

mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    LANG=C.UTF-8 CI=true)
for name in CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL TAMBRIX_JOBS TAMBRIX_FUZZ_SECONDS; do
    if [[ -n ${!name:-} ]]; then
        environment+=("$name=${!name}")
    fi
done

echo "== bash .ci/run in the fresh root"
status=0
# In the background, so that a signal to this script ends the run at once (see finish).
chroot "$root" /usr/bin/env -i "${environment[@]}" \
    bash -c 'cd /work/tambrix && bash .ci/run' </dev/null &
wait $! || status=$?
elapsed=$(($(date +%s) - started))
printf '== fresh root: .ci/run exited %d after %dm%02ds (root made, packages installed, whole run)\n' \
    "$status" $((elapsed / 60)) $((elapsed % 60))
exit "$status"
